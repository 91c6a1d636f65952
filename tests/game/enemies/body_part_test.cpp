// Loose body parts: hidden at their enemy's spawn point under the level root, thrown from there when
// the enemy dies wherever it walked meanwhile, by a force over one physics step rather than an
// impulse, and only once.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "game/enemies/body_part.h"
#include "game/enemies/enemy.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/testing/world_fixture.h"

namespace Orra {
namespace {

constexpr double kDt = 0.02; // one fixed step per frame
constexpr float kMass = 0.5f;

class BodyPartTest : public eng::testing::WorldTest {
protected:
    BodyPartTest() {
        eng::PhysicsSettings weightless;
        weightless.gravity = eng::Vector3::Zero();
        physics_ = std::make_unique<eng::PhysicsWorld>(World(), weightless);
    }
    ~BodyPartTest() override { physics_.reset(); }

    std::unique_ptr<eng::PhysicsWorld> physics_;
};

TEST_F(BodyPartTest, AnEnemysThreePartsAreThrownFromItsSpawnPointWhenItDiesAnywhere) {
    eng::SceneObject* playground = World().CreateObject("Playground");
    eng::SceneObject* level = World().CreateObject("Level", &playground->Transform());
    eng::SceneObject* markers = World().CreateObject("Markers", &level->Transform());
    eng::SceneObject* o = World().CreateObject("1_Melee", &markers->Transform());
    auto* enemy = o->AddComponent<MeleeEnemy>();
    std::vector<BodyPart*> parts;
    for (const char* name : {"Hat", "Club", "Shield"}) {
        eng::SceneObject* part = World().CreateObject(name, &o->Transform());
        part->Transform().SetLocalPosition({0, 1.5f, 0});
        eng::Rigidbody::SettingsType body;
        body.mass = kMass;
        body.isKinematic = true;
        part->AddComponent<eng::Rigidbody>(body); // no collider: the parts meet at one point
        parts.push_back(part->AddComponent<BodyPart>());
    }
    const eng::Vector3 spawn{2, 0, 3};
    enemy->Setup(1, SessionPoint{.position = spawn}, false, 0);
    Step(1, kDt);
    for (BodyPart* part : parts) {
        SCOPED_TRACE(part->Name());
        EXPECT_FALSE(part->SceneObject().ActiveSelf()) << "hidden while the enemy lives";
        EXPECT_EQ(part->Transform().Parent(), &level->Transform()) << "under the level's root";
        EXPECT_NEAR((part->Transform().Position() - spawn).Magnitude(), 0, 1e-4);
        EXPECT_NE(part->rigid.Get(), nullptr);
    }

    enemy->Transform().SetPosition({-6, 0, 8}); // it walked off
    Step(1, kDt);
    enemy->damageValue = 100;
    enemy->Damage(200, {});
    ASSERT_TRUE(enemy->isDead);
    enemy->SetHP(0); // a second death report, in the frame of the death (the enemy goes at its end)
    Step(1, kDt);
    // 12 N on 0.5 kg for one 0.02 s step: 0.48 m/s (an impulse of 12 would give 24 m/s).
    const float speed = BodyPart::kForce / kMass * static_cast<float>(kDt);
    for (BodyPart* part : parts) {
        SCOPED_TRACE(part->Name());
        EXPECT_TRUE(part->SceneObject().ActiveSelf());
        EXPECT_TRUE(part->Thrown());
        EXPECT_FALSE(part->rigid->IsKinematic());
        const eng::Vector3 v = part->rigid->Velocity();
        EXPECT_NEAR(v.Magnitude(), speed, 1e-3f);
        EXPECT_GE(v.y / v.Magnitude(), 1 / std::sqrt(3.0f) - 1e-3f) << "upwards: y in [0.5, 1], doubled";
        EXPECT_LT((part->Transform().Position() - spawn).Magnitude(), 0.05f) << "from the spawn point";
    }

    Step(1, kDt);
    for (BodyPart* part : parts) {
        EXPECT_NEAR(part->rigid->Velocity().Magnitude(), speed, 1e-3f) << "thrown once";
    }
    EXPECT_EQ(World().FindObject("1_Melee"), nullptr) << "the dead enemy was destroyed";
    Step(30, kDt);
    for (BodyPart* part : parts) {
        EXPECT_TRUE(part->Alive()) << "the parts stay with the level, not the enemy";
    }
}

TEST_F(BodyPartTest, APartAtTheSceneRootOrWithoutABodyStillHidesAndShows) {
    eng::SceneObject* loose = World().CreateObject("Loose");
    loose->Transform().SetPosition({1, 1, 1});
    auto* part = loose->AddComponent<BodyPart>();
    Step(1, kDt);
    EXPECT_FALSE(loose->ActiveSelf());
    EXPECT_EQ(loose->Transform().Parent(), nullptr);
    EXPECT_EQ(part->rigid.Get(), nullptr);
    part->Force();
    EXPECT_TRUE(loose->ActiveSelf());
}

} // namespace
} // namespace Orra
