// Enemy bursts: the explosion setting an enemy's name or kind selects, the shattered copy that takes
// its place and bursts 0.1 s of unscaled time later with a force (not an impulse) falling off to the
// radius, and the shipped cracked bodies, whose pieces are plain dirt bodies for the vacuum.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/modules.h"
#include "framework/http/resource_files.h"
#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/enemies/enemy.h"
#include "game/play/crackable.h"
#include "game/play/human_crack_system.h"
#include "platform/base/log.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/renderer.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"
#include "platform/resources/template.h"
#include "tests/game/play/weightless_fixture.h"

namespace Orra {
namespace {

using Explosion = Model::EnemyExplosion;
// Five steps of this length make up the 0.1 s burst delay.
constexpr double kDt = 0.02;

class HumanCrackTest : public testing::WeightlessTest {
protected:
    // Registration happens in the constructor, so the component types are known before a test
    // parses a template or creates an enemy.
    HumanCrackTest() { orra::app::RegisterModules(eng::ComponentRegistry::Global()); }

    template <class T = MeleeEnemy>
    T* NewEnemy(const std::string& name, eng::Vector3 at = {}) {
        // The parent is read at the time of the call: a test that wants the enemy inside a level
        // must set `level_` first, otherwise the enemy is created without a parent.
        eng::SceneObject* o = World().CreateObject(name, level_ != nullptr ? &level_->Transform() : nullptr);
        // The quarter turn makes the rotation differ from the default, so a copy that ignored the
        // enemy's rotation would be noticed.
        o->Transform().SetPositionAndRotation(at, eng::Quaternion::Euler(0, 90, 0));
        auto* enemy = o->AddComponent<T>();
        enemy->Setup();
        return enemy;
    }

    // Null until a test creates a level; the world owns the object.
    eng::SceneObject* level_ = nullptr;
};

TEST_F(HumanCrackTest, TheSettingIsTheLastEntryOfTheTemplateElseTheLastFallbackAndAlwaysTheBossOne) {
    // The boss setting also has the id -1 but other numbers, so it cannot be mistaken for the
    // fallback entry {-1, 300, 5}.
    const Explosion boss{-1, 900, 9};
    const struct {
        const char* what;
        std::vector<Explosion> entries;
        const char* name;
        bool isBoss;
        std::optional<Explosion> expected;
    } cases[] = {
        {"own entry", {{-1, 300, 5}, {4, 500, 3}}, "4_Melee", false, Explosion{4, 500, 3}},
        {"fallback", {{-1, 300, 5}, {4, 500, 3}}, "7_Ranged", false, Explosion{-1, 300, 5}},
        {"the later of two", {{-1, 300, 5}, {4, 500, 3}, {4, 600, 2}}, "4_Melee", false, Explosion{4, 600, 2}},
        {"the later fallback", {{-1, 300, 5}, {-1, 100, 1}}, "7_Ranged", false, Explosion{-1, 100, 1}},
        {"number only", {{-1, 300, 5}, {12, 50, 2}}, "12", false, Explosion{12, 50, 2}},
        {"boss by kind", {{-1, 300, 5}, {4, 500, 3}}, "4_Boss", true, boss},
        {"boss without a number", {}, "Boss", true, boss},
        {"no fallback", {{4, 500, 3}}, "7_Ranged", false, std::nullopt},
        {"no number", {{-1, 300, 5}}, "Melee_4", false, std::nullopt},
    };
    // Set once for all cases, while the list of entries is replaced in each. The case "4_Boss" has
    // an entry for 4 and must still get 900 and 9 from here.
    Config::StaticData().bossfightExplosionConfig = boss;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Config::StaticData().enemyExplosionConfigs = c.entries;
        // The cast gives both branches a common type; BossFight and MeleeEnemy pointers would not
        // convert to each other.
        Enemy* enemy = c.isBoss ? static_cast<Enemy*>(NewEnemy<BossFight>(c.name)) : NewEnemy(c.name);
        // Opened after the enemy is set up and anew in each case, so only errors from this one
        // lookup are counted.
        eng::LogCapture log;
        const std::optional<Explosion> setting = HumanCrackSystem::SettingFor(*enemy);
        // Fatal, so that `expected` is known to hold a value when the fields are compared below.
        ASSERT_EQ(setting.has_value(), c.expected.has_value());
        EXPECT_EQ(log.Count(eng::LogLevel::Error), c.expected ? 0u : 1u) << "a failed lookup is an error";
        if (setting) {
            EXPECT_EQ(setting->prefabID, c.expected->prefabID);
            EXPECT_EQ(setting->explosionForce, c.expected->explosionForce);
            EXPECT_EQ(setting->explosionRadius, c.expected->explosionRadius);
        }
        World().Destroy(&enemy->SceneObject());
    }
}

// A body of two pieces of 2 kg, one at the centre's height 1 m to the side, one 3 m away.
constexpr const char* kBody = R"({"format": 1, "root": {"id": 1, "name": "Cracked",
  "components": [{"type": "Crackable"}],
  "children": [
    {"id": 2, "name": "Near", "layer": "Shredded", "transform": {"position": [1, 0, 0]},
     "components": [{"type": "Rigidbody", "fields": {"mass": 2}},
                    {"type": "SphereCollider", "fields": {"radius": 0.1}}]},
    {"id": 3, "name": "Far", "layer": "Shredded", "transform": {"position": [0, 0, 3]},
     "components": [{"type": "Rigidbody", "fields": {"mass": 2}},
                    {"type": "SphereCollider", "fields": {"radius": 0.1}}]}]}})";

// Follows one burst from the call to the moving pieces: the copy's place first, then silence
// during the delay, then the speeds after the force has acted.
TEST_F(HumanCrackTest, TheCopyTakesTheEnemysPlaceAndBurstsAfterATenthOfASecondOfUnscaledTime) {
    level_ = World().CreateObject("Level");
    // The level is moved off the origin so that world and local positions differ. The enemy stands
    // at z = 12 in the world, which is z = 2 in the level, and the copy must match the world
    // value.
    level_->Transform().SetPosition({0, 0, 10});
    // The two entries lead to different speeds. For the near piece the fallback would give 300 *
    // (1 - 1/5) / 2 * 0.02 = 2.4 m/s, against 3.75 for the enemy's own entry, so picking the wrong
    // one fails the check.
    Config::StaticData().enemyExplosionConfigs = {{-1, 300, 5}, {4, 500, 4}};
    auto parsed = eng::Template::Parse(kBody, {.path = "Cracked"});
    ASSERT_TRUE(parsed) << parsed.Message();
    MeleeEnemy* enemy = NewEnemy("4_Melee", {2, 0, 12});
    enemy->crackedObject = eng::AssetRef<eng::Template>("Cracked", *parsed);
    // A visible child for the enemy, since the test needs a renderer that the burst has to switch
    // off.
    World().CreateObject("Look", &enemy->Transform())->AddComponent<eng::MeshRenderer>();
    eng::SceneObject* robot = World().CreateObject("Robot");

    Crackable* cracked = HumanCrackSystem::Of(*robot).CrackHuman(*enemy);
    ASSERT_NE(cracked, nullptr);
    // Of() has to return the component that the first call left on the robot, not add a second
    // one.
    EXPECT_EQ(&HumanCrackSystem::Of(*robot), robot->GetComponent<HumanCrackSystem>()) << "one per robot";
    EXPECT_EQ(cracked->Transform().Parent(), &level_->Transform()) << "under the enemy's parent";
    const eng::Vector3 at = cracked->Transform().Position();
    EXPECT_NEAR((at - eng::Vector3{2, 0, 12}).Magnitude(), 0, 1e-4);
    EXPECT_NEAR(eng::Quaternion::Angle(cracked->Transform().Rotation(), enemy->Transform().Rotation()), 0, 1e-2);
    EXPECT_FALSE(enemy->SceneObject().GetComponentInChildren<eng::MeshRenderer>(true)->Enabled())
        << "only the pieces show";
    // Fatal, as the next lines index both pieces. They are expected in the template's order: Near,
    // then Far.
    ASSERT_EQ(cracked->crackedRigidBodyComponents.size(), 2u);
    eng::Rigidbody* near = cracked->crackedRigidBodyComponents[0].Get();
    eng::Rigidbody* far = cracked->crackedRigidBodyComponents[1].Get();

    // At half speed, 0.1 s of unscaled time is only 0.05 s of game time.
    eng::Time::SetTimeScale(0.5f);
    Step(4, kDt); // 0.08 s
    EXPECT_EQ(near->Velocity().Magnitude(), 0) << "not yet";
    // Seven steps in all. Only 0.07 s of game time has passed by now, so a delay counted in scaled
    // time would still be waiting and the speed would be 0.
    Step(3, kDt); // 0.14 s
    // The piece ran at most a step under the force: 500 N falling off over 4 m, on 2 kg for 0.02 s.
    const float nearSpeed = near->Velocity().Magnitude();
    // This is 500 * 0.75 = 375 N, or 187.5 m/s² on 2 kg, which gives 3.75 m/s after one step.
    // Applied as an impulse, the same number would give 187.5 m/s at once.
    EXPECT_NEAR(nearSpeed, 500 * (1 - 1.0f / 4) / 2 * 0.02f, 0.05f);
    const eng::Vector3 away = (near->Transform().Position() - at).Normalized();
    // For unit vectors, a dot product above 0.99 means less than about 8 degrees between them.
    EXPECT_GT(eng::Vector3::Dot(near->Velocity().Normalized(), away), 0.99f) << "pushed away from the centre";
    // At 3 m of the 4 m radius a quarter of the force is left: 125 N, so 1.25 m/s.
    EXPECT_NEAR(far->Velocity().Magnitude(), 500 * (1 - 3.0f / 4) / 2 * 0.02f, 0.05f) << "weaker farther out";
    // The time scale is global and would otherwise slow whatever runs later in the same process.
    eng::Time::SetTimeScale(1);
}

TEST_F(HumanCrackTest, AFailedLookupLeavesTheCopyUnburstAndATemplateWithoutCrackableIsRefused) {
    // With a single entry for 4, the name "7_Melee" matches neither a number of its own nor a -1
    // fallback.
    Config::StaticData().enemyExplosionConfigs = {{4, 500, 3}};
    auto parsed = eng::Template::Parse(kBody, {.path = "Cracked"});
    ASSERT_TRUE(parsed);
    MeleeEnemy* enemy = NewEnemy("7_Melee");
    enemy->crackedObject = eng::AssetRef<eng::Template>("Cracked", *parsed);
    eng::SceneObject* robot = World().CreateObject("Robot");
    eng::LogCapture log;
    Crackable* cracked = HumanCrackSystem::Of(*robot).CrackHuman(*enemy);
    ASSERT_NE(cracked, nullptr) << "the copy is made";
    // 0.4 s, four times the burst delay, so a burst that was merely late would show as well.
    Step(20, kDt);
    EXPECT_EQ(cracked->crackedRigidBodyComponents[0]->Velocity().Magnitude(), 0) << "but never burst";
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "no fallback"));

    auto bare = eng::Template::Parse(R"({"format": 1, "root": {"id": 1, "name": "Bare"}})", {.path = "Bare"});
    ASSERT_TRUE(bare);
    // Named "4_Melee" so that its setting is found; the refusal can then come only from the
    // template.
    MeleeEnemy* other = NewEnemy("4_Melee");
    other->crackedObject = eng::AssetRef<eng::Template>("Bare", *bare);
    EXPECT_EQ(HumanCrackSystem::Of(*robot).CrackHuman(*other), nullptr);
    // The removal is looked for one step after the refusal, not in the same frame.
    Step(1, kDt);
    EXPECT_EQ(World().FindObject("Bare"), nullptr) << "the copy without a Crackable is removed";
}

// Every component of `object` and below is one of `types`.
void ExpectOnly(const eng::SceneObject& object, const std::set<std::string>& types) {
    for (const std::unique_ptr<eng::Component>& c : object.Components()) {
        // typeid on a reference to a polymorphic object names the derived class. Applied to the
        // unique_ptr itself, it would name the pointer type.
        const eng::Component& component = *c;
        EXPECT_TRUE(types.contains(eng::ShortTypeName(typeid(component)))) << object.Name();
    }
    // Goes down through the children, so a stray component deep inside a piece is reported too,
    // under the name of the object that carries it.
    for (int i = 0; i < object.Transform().ChildCount(); ++i) {
        ExpectOnly(object.Transform().GetChild(i).SceneObject(), types);
    }
}

// The shipped enemies burst into pieces the vacuum can take: bodies on the Shredded layer, as many as
// the level counts per enemy, carrying nothing but their physics and their look.
class ShippedCrackTest : public HumanCrackTest {
protected:
    // The base constructor runs first, so the component types are registered before the resources
    // are configured. EXPECT is used because gtest's ASSERT macros return from the function, which
    // a constructor does not allow.
    ShippedCrackTest() {
        EXPECT_TRUE(eng::Resources::Configure());
        Torvik::ResourceFiles::ResetInstance();
    }
};

TEST_F(ShippedCrackTest, EveryEnemyKindBurstsIntoPlainDirtPieces) {
    const std::set<std::string> plain = {"Rigidbody", "BoxCollider", "MeshFilter", "MeshRenderer"};
    std::vector<Enemy*> enemies = {Factory::Enemies::CreateEnemy<Enemy>(0, nullptr),
                                   Factory::Enemies::CreateEnemy<Enemy>(1, nullptr),
                                   Factory::Enemies::CreateBossFight<Enemy>(0, nullptr)};
    eng::SceneObject* robot = World().CreateObject("Robot");
    float x = 0;
    for (Enemy* enemy : enemies) {
        SCOPED_TRACE(enemy->SceneObject().Name());
        enemy->Setup();
        // x grows before it is used, so the enemies stand at 6, 12 and 18, apart from one another.
        enemy->Transform().SetPosition({x += 6, 0, 0});
        ASSERT_TRUE(enemy->crackedObject) << "the template names its cracked body";
        // One capture per enemy, so a warning is reported under the trace of the kind that caused
        // it.
        eng::LogCapture log;
        Crackable* cracked = HumanCrackSystem::Of(*robot).CrackHuman(*enemy);
        ASSERT_NE(cracked, nullptr);
        EXPECT_EQ(log.Count(eng::LogLevel::Warning) + log.Count(eng::LogLevel::Error), 0u);
        ASSERT_EQ(cracked->crackedRigidBodyComponents.size(), 5u) << "the level counts 5 pieces per enemy";
        for (const eng::Ref<eng::Rigidbody>& piece : cracked->crackedRigidBodyComponents) {
            eng::SceneObject& o = piece->SceneObject();
            EXPECT_EQ(o.Layer(), PhysicsLayer::Shredded()) << o.Name();
            EXPECT_NE(o.GetComponent<eng::Collider>(), nullptr) << o.Name();
            // The set lists what is allowed, not what is required, which is why the collider is
            // asked for separately above.
            ExpectOnly(o, plain);
        }
    }
    // One run of 0.6 s after the loop covers the 0.1 s delay of all the copies together.
    Step(30, kDt);
    for (const Crackable* cracked : World().FindObjectsOfType<Crackable>()) {
        // The shipped force and radius are free to change, so this asks only for clear movement
        // and not for a computed speed.
        EXPECT_GT(cracked->crackedRigidBodyComponents[0]->Velocity().Magnitude(), 0.1f) << "burst";
    }
}

} // namespace
} // namespace Orra
