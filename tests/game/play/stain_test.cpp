// Blood stains and their eraser: a stain grows before it can be wiped, the eraser's ray wipes it to
// clean through the hit's texture coordinate, erasing at the texture's edges stays inside it, every
// stain paints its own copy of the blood on its own material, and an enemy's death leaves one under
// the playground through the shipped template.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/modules.h"
#include "framework/http/resource_files.h"
#include "game/enemies/enemy.h"
#include "game/enemies/enemy_world.h"
#include "game/play/playground.h"
#include "game/play/stain.h"
#include "platform/base/log.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"
#include "tests/game/play/weightless_fixture.h"

namespace Orra {
namespace {

// Seconds per step. The step counts below depend on it: 30 steps are 0.6 s and 40 are 0.8 s, both
// longer than the half second a stain grows.
constexpr double kDt = 0.02;
// Alpha is 255, so each pixel of a fresh stain counts as opaque.
const eng::Color32 kBlood{120, 10, 16, 255};

// Counts a pixel with any alpha left, so 0 means that every pixel was cleared completely and not
// merely faded.
int OpaquePixels(const eng::Texture2D& texture) {
    int count = 0;
    for (int y = 0; y < texture.Height(); ++y) {
        for (int x = 0; x < texture.Width(); ++x) {
            count += texture.GetPixel(x, y).a > 0 ? 1 : 0;
        }
    }
    return count;
}

// All stains of a test share blood_ and shared_. That is what lets the tests show that erasing
// works on copies: these two must stay as they were made. A full 16 x 16 texture counts 256 opaque
// pixels.
class StainTest : public testing::WeightlessTest {
protected:
    StainTest()
        : blood_(std::make_shared<eng::Texture2D>(16, 16, kBlood)),
          shared_(std::make_shared<eng::Material>(eng::ShaderKind::Transparent)) {}

    // A stain lying flat at `at` like the template's: a unit quad turned face up, trigger collider.
    Stain* NewStain(eng::Vector3 at) {
        eng::SceneObject* root = World().CreateObject("Stain");
        // 90 degrees about x lay the quad flat. The 30 about y turn its sides away from the world
        // axes, so a hit's texture coordinate cannot be read off its world position directly.
        root->Transform().SetPositionAndRotation(at, eng::Quaternion::Euler(90, 30, 0));
        eng::SceneObject* splat = World().CreateObject("Splat", &root->Transform());
        splat->AddComponent<eng::MeshFilter>()->SetPrimitive(eng::PrimitiveType::Quad);
        auto* renderer = splat->AddComponent<eng::MeshRenderer>();
        renderer->SetSharedMaterial(shared_);
        auto* collider = splat->AddComponent<eng::MeshCollider>(eng::MeshDataPtr{}, eng::MeshCollider::Settings{},
                                                                eng::ColliderSettings{.isTrigger = true});
        auto* stain = root->AddComponent<Stain>();
        // Set before the first Step, by the end of which the stain has made its texture from
        // bloodTextures. Tests must step once before they use stain->texture.
        stain->_renderer = renderer;
        stain->meshCollider = collider;
        // With a single entry, whichever texture the stain picks is blood_.
        stain->bloodTextures = {eng::AssetRef<eng::Texture2D>("Blood", blood_)};
        return stain;
    }
    DrawOnMesh* NewEraser(int radius) {
        auto* eraser = World().CreateObject("Vacuum")->AddComponent<DrawOnMesh>();
        // The radius is in pixels of the stain's texture, not in world units, so the same eraser
        // wipes a wider patch on a larger stain.
        eraser->pixedSize = radius;
        return eraser;
    }

    std::shared_ptr<eng::Texture2D> blood_;
    std::shared_ptr<eng::Material> shared_;
};

TEST_F(StainTest, AStainCannotBeErasedWhileItGrowsAndIsThenWipedToCleanOnItsOwnCopy) {
    Stain* stain = NewStain({0, 0.02f, 0});
    stain->Expand();
    Step(1, kDt);
    ASSERT_NE(stain->texture, nullptr);
    EXPECT_NE(stain->texture, blood_) << "a copy of its own";
    DrawOnMesh* eraser = NewEraser(3);
    eraser->Erase();
    EXPECT_TRUE(eraser->hits.empty()) << "the collider is off while the stain grows";
    EXPECT_EQ(OpaquePixels(*stain->texture), 256);
    EXPECT_FALSE(stain->Expanded());
    // Growth starts below kMinScale, so a scale under it means the stain is still growing.
    EXPECT_LT(stain->Transform().LocalScale().x, Stain::kMinScale);

    Step(30, kDt); // half a second of growth and a little more
    ASSERT_TRUE(stain->Expanded());
    // The final scale is not one fixed number: anything from kMinScale up to, but not including,
    // kMinScale + 1 is accepted. The sweep below therefore uses the measured size.
    const float size = stain->Transform().LocalScale().x;
    EXPECT_GE(size, Stain::kMinScale);
    EXPECT_LT(size, Stain::kMinScale + 1);

    // Sweep the eraser over the whole stain, one ray per spot.
    const std::uint64_t before = stain->texture->Version();
    // The quad is 1 x 1 before scaling, so its corners are about 0.71 of size from the centre.
    // Going from -size to size covers it however it is turned; rays that miss the stain change
    // nothing. Erase works at once, without a Step.
    for (float x = -size; x <= size; x += 0.1f) {
        for (float z = -size; z <= size; z += 0.1f) {
            eraser->Transform().SetPosition({x, 0, z});
            eraser->Erase();
        }
    }
    EXPECT_EQ(OpaquePixels(*stain->texture), 0) << "wiped to clean";
    EXPECT_GT(stain->texture->Version(), before) << "marked for upload";
    EXPECT_EQ(OpaquePixels(*blood_), 256) << "the blood texture itself is untouched";
    const eng::Material* drawn = stain->_renderer->DrawMaterial(0);
    ASSERT_NE(drawn, shared_.get()) << "a material instance of the renderer's own";
    EXPECT_EQ(drawn->MainTexture(), stain->texture);
    // shared_ was never given a texture, so it must still report the default white one.
    EXPECT_EQ(shared_->MainTexture(), eng::Texture2D::White()) << "the shared material is untouched";
}

TEST_F(StainTest, TheEraserRunsOnItsIntervalAndOnlyStainsAreErased) {
    Stain* stain = NewStain({0, 0.02f, 0});
    stain->Expand();
    // The ray hits the floor as well, but it carries no stain, so the eraser has to pass over it
    // without effect.
    Box("Floor", {0, -0.5f, 0}, {10, 1, 10}, PhysicsLayer::Default());
    Step(40, kDt);
    ASSERT_TRUE(stain->Expanded());
    // Made only after the growth, so its timer starts now: 20 steps reach 0.4 s, short of the
    // interval, and 5 more bring it to 0.5 s.
    DrawOnMesh* eraser = NewEraser(4);
    eraser->interval = 0.5f;
    Step(20, kDt); // 0.4 s
    EXPECT_EQ(OpaquePixels(*stain->texture), 256);
    Step(5, kDt);
    EXPECT_EQ(eraser->hits.size(), 2u) << "the stain and the floor under it";
    const int left = OpaquePixels(*stain->texture);
    EXPECT_LT(left, 256);
    // A circle of radius 4 around a whole pixel covers 45 pixels, those at a squared distance
    // below 16. A second erasure on the same spot would clear nothing new, so the timer is checked
    // too.
    EXPECT_GT(left, 256 - 50) << "one circle of radius 4";
    EXPECT_LT(eraser->timer, 0.1f) << "reset by the erasure";
}

TEST_F(StainTest, ErasingAtTheTexturesEdgesClearsOnlyPixelsInsideIt) {
    // 8 x 8 pixels, radius 3: a coordinate of 1 lies on the outer edge of the last pixel.
    const struct {
        eng::Vector2 uv;
        int cleared;
        int x, y; // a pixel that must be cleared (-1: none)
    } cases[] = {
        {{1, 1}, 4, 7, 7}, {{0, 0}, 9, 0, 0}, {{1, 0}, 6, 7, 0}, {{0.5f, 1}, 10, 4, 7}, {{1.6f, -0.7f}, 0, -1, -1},
    };
    // The centre is uv times 8, and a pixel is cleared when its squared distance is below 9. For
    // (1, 1) the centre is (8, 8), one past the last pixel, which leaves x and y of 6 and 7: 4
    // pixels. For (0, 0) it is 0 to 2 on both axes, 9 pixels; counting a distance of exactly 3
    // would make it 11. For (0.5, 1) it is 5 columns by 2 rows, 10 pixels.
    for (const auto& c : cases) {
        // Replaced before NewStain, which hands blood_ to the stain. Each case thus starts from 64
        // opaque pixels.
        blood_ = std::make_shared<eng::Texture2D>(8, 8, kBlood);
        Stain* stain = NewStain({0, 0, 0});
        Step(1, kDt);
        ASSERT_NE(stain->texture, nullptr);
        // Goes straight to the texture, with no ray and no collider, so the stain does not have to
        // be expanded first.
        stain->UpdateTexture(c.uv, 3);
        EXPECT_EQ(64 - OpaquePixels(*stain->texture), c.cleared) << c.uv.x << ", " << c.uv.y;
        if (c.x >= 0) {
            EXPECT_EQ(stain->texture->GetPixel(c.x, c.y).a, 0) << c.uv.x << ", " << c.uv.y;
        }
        World().Destroy(&stain->SceneObject());
    }
}

TEST_F(StainTest, ErasingOneStainNeverShowsOnAnother) {
    Stain* first = NewStain({0, 0.02f, 0});
    Stain* second = NewStain({5, 0.02f, 0});
    Step(1, kDt);
    // Both stains were made from the same texture and material, so a missing copy of either would
    // show on the second one.
    first->UpdateTexture({0.5f, 0.5f}, 5);
    EXPECT_LT(OpaquePixels(*first->texture), 256);
    EXPECT_EQ(OpaquePixels(*second->texture), 256);
    EXPECT_NE(first->_renderer->DrawMaterial(0), second->_renderer->DrawMaterial(0));
}

// The shipped stain template through the enemies' hook, installed by the playground.
class ShippedStainTest : public testing::WeightlessTest {
protected:
    ShippedStainTest() {
        // The component types are registered and the resources configured before a test asks for
        // the playground, whose stain template is built from them.
        orra::app::RegisterModules(eng::ComponentRegistry::Global());
        EXPECT_TRUE(eng::Resources::Configure());
        Torvik::ResourceFiles::ResetInstance();
    }
};

TEST_F(ShippedStainTest, AnEnemysDeathLeavesAGrowingStainOfItsOwnUnderThePlayground) {
    // Comes before the enemy's death, because creating the playground is what sets
    // EnemyWorld::bloodStain.
    Playground& playground = Playground::Instance();
    ASSERT_TRUE(EnemyWorld::bloodStain) << "installed by the playground";
    eng::SceneObject* o = World().CreateObject("1_Melee");
    o->Transform().SetPosition({2, 0, 3});
    auto* enemy = o->AddComponent<MeleeEnemy>();
    enemy->Setup();
    enemy->damageValue = 100;
    // Starts before the killing blow, so the count further down covers the death, the new stain
    // and its whole growth.
    eng::LogCapture log;
    enemy->Damage(200, {});
    ASSERT_TRUE(enemy->isDead);
    std::vector<Stain*> stains = World().FindObjectsOfType<Stain>();
    ASSERT_EQ(stains.size(), 1u);
    Stain* stain = stains.front();
    EXPECT_EQ(stain->Transform().Parent(), &playground.Transform());
    const eng::Vector3 at = stain->Transform().Position();
    EXPECT_NEAR(at.x, 2, 1e-4);
    EXPECT_NEAR(at.y, Enemy::kStainLift, 1e-4);
    EXPECT_NEAR(at.z, 3, 1e-4);
    // The quad is seen from the side opposite its forward axis, so forward pointing down means the
    // visible face points up.
    EXPECT_NEAR(eng::Vector3::Dot(stain->Transform().Forward(), eng::Vector3::Down()), 1, 1e-4)
        << "lying flat, its face up";

    Step(1, kDt);
    ASSERT_NE(stain->texture, nullptr) << "a blood texture of the template, copied";
    EXPECT_GT(OpaquePixels(*stain->texture), 0);
    // Off during growth, as for the hand-built stain, and on again once the 40 steps below, 0.8 s,
    // have passed.
    EXPECT_FALSE(stain->meshCollider->Enabled());
    Step(40, kDt);
    EXPECT_TRUE(stain->meshCollider->Enabled());
    EXPECT_EQ(log.Count(eng::LogLevel::Warning) + log.Count(eng::LogLevel::Error), 0u);

    // The eraser over its centre finds it through the collider's texture coordinates.
    const int before = OpaquePixels(*stain->texture);
    auto* eraser = World().CreateObject("Vacuum")->AddComponent<DrawOnMesh>();
    eraser->Transform().SetPosition({2, 0, 3});
    eraser->Erase();
    ASSERT_FALSE(eraser->hits.empty());
    // The eraser stands where the enemy died, which is the stain's centre. That is (0.5, 0.5) in
    // texture coordinates whatever the stain's size or turn.
    EXPECT_NEAR(eraser->hits.front().textureCoord.x, 0.5f, 1e-3);
    EXPECT_NEAR(eraser->hits.front().textureCoord.y, 0.5f, 1e-3);
    EXPECT_LT(OpaquePixels(*stain->texture), before);
}

} // namespace
} // namespace Orra
