// The engine's particles drawn as UI quads: texture-sheet frames, local and world space, and the
// take-over of the engine component on unscaled time.

#include <vector>

#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/render/particle_system.h"
#include "platform/testing/world_fixture.h"
#include "widgets/ui_particle_system.h"

namespace Torvik {
namespace {

using eng::Rect;
using eng::Vector2;
using eng::Vector3;

// The first two tests call static functions with hand-made data and need no running effect; the
// last one runs the component over frames.
class UIParticleSystemTest : public eng::testing::WorldTest {};

TEST_F(UIParticleSystemTest, SheetFramesRunAlongTheBottomRowFirst) {
    // Here spent is the used share of the particle's life. The frame index is the fractional part
    // of cycles × spent, times the number of tiles, rounded down. On a 2 x 2 sheet 0.3 gives 1.2,
    // so frame 1, at the right of the bottom row; 0.6 gives 2.4, so frame 2, at the left of the
    // row above. Frame 3 inside the sprite that starts at 0.5 begins at 0.5 + 0.5 × 0.5 = 0.75.
    struct Case {
        int tilesX, tilesY;
        float cycles, spent;
        Rect uv, expected;
    };
    const Rect whole{0, 0, 1, 1};
    const Case cases[] = {
        {2, 2, 1, 0, whole, {0, 0, 0.5f, 0.5f}},
        {2, 2, 1, 0.3f, whole, {0.5f, 0, 0.5f, 0.5f}},
        {2, 2, 1, 0.6f, whole, {0, 0.5f, 0.5f, 0.5f}},
        {2, 2, 1, 1, whole, {0, 0, 0.5f, 0.5f}},      // a whole cycle wraps to the first frame
        {2, 2, 2, 0.6f, whole, {0, 0, 0.5f, 0.5f}},   // 1.2 cycles: the first frame again
        {4, 1, 1, 0.8f, whole, {0.75f, 0, 0.25f, 1}}, // one row
        {2, 2, 1, 0.9f, {0.5f, 0.5f, 0.5f, 0.5f}, {0.75f, 0.75f, 0.25f, 0.25f}}, // inside a sprite
        {1, 1, 3, 0.5f, {0.1f, 0.2f, 0.3f, 0.4f}, {0.1f, 0.2f, 0.3f, 0.4f}},
        {0, -2, 1, 0.5f, whole, whole}, // degenerate tile counts count as one
    };
    for (const Case& c : cases) {
        const Rect r = UIParticleSystem::SheetFrame(c.tilesX, c.tilesY, c.cycles, c.spent, c.uv);
        EXPECT_NEAR(r.x, c.expected.x, 1e-5f) << c.tilesX << "x" << c.tilesY << " at " << c.spent;
        EXPECT_NEAR(r.y, c.expected.y, 1e-5f) << c.tilesX << "x" << c.tilesY << " at " << c.spent;
        EXPECT_NEAR(r.width, c.expected.width, 1e-5f);
        EXPECT_NEAR(r.height, c.expected.height, 1e-5f);
    }
}

TEST_F(UIParticleSystemTest, WorldAndLocalParticlesLandInTheGraphicsSpace) {
    eng::SceneObject* o = World().CreateObject("Effect");
    // With this transform the world point (120, 40) becomes ((120 - 100) / 2, (40 - 50) / 2) =
    // (10, -5), the same as the local case.
    o->Transform().SetPosition({100, 50, 0});
    o->Transform().SetLocalScale({2, 2, 2});
    struct Case {
        eng::SimulationSpace space;
        Vector3 particle;
    };
    // The same place, (10, -5) in the graphic's space, in either simulation space.
    for (const Case& c :
         {Case{eng::SimulationSpace::Local, {10, -5, 0}}, Case{eng::SimulationSpace::World, {120, 40, 0}}}) {
        eng::ParticleSettings settings;
        settings.simulationSpace = c.space;
        settings.sizeOverLifetime = eng::AnimationCurve::Linear(0, 1, 1, 0);
        // The particle is 0.5 seconds into a life of 2, and the curve falls from 1 to 0, which
        // leaves 0.75 of its size.
        std::vector<eng::ParticleSystem::Particle> particles{{c.particle, {}, 0.5f, 2, 8, {1, 0.5f, 1, 1}}};
        std::vector<eng::UiVertex> quads;
        UIParticleSystem::BuildQuads(settings, particles, o->Transform().WorldToLocalMatrix(), {0, 0, 1, 1},
                                     {0.5f, 1, 1, 0.5f}, quads);
        ASSERT_EQ(quads.size(), 4U);
        // Size 8 × 0.75 at a quarter of the life: a square of side 6.
        const Vector2 corners[4] = {{7, -8}, {7, -2}, {13, -2}, {13, -8}};
        // The square reaches 3 to each side of (10, -5). Corners run from bottom left to top left,
        // top right and bottom right. The side is 6 in both spaces, so the object's scale of 2
        // does not shrink a world-space particle.
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(quads[i].position.x, corners[i].x, 1e-3f) << static_cast<int>(c.space) << " corner " << i;
            EXPECT_NEAR(quads[i].position.y, corners[i].y, 1e-3f) << static_cast<int>(c.space) << " corner " << i;
        }
        EXPECT_EQ(quads[2].uv, (Vector2{1, 1}));
        // The particle's colour is multiplied by the graphic's colour, channel by channel.
        EXPECT_EQ(quads[0].color, (eng::Color{0.5f, 0.5f, 1, 0.5f}));
    }
}

TEST_F(UIParticleSystemTest, TakesTheEngineSystemOverAndRunsItOnUnscaledTime) {
    eng::Time::SetTimeScale(0);
    eng::SceneObject* o = World().CreateObject("Effect");
    auto* system = o->AddComponent<eng::ParticleSystem>();
    // No steady emission and one burst of five at time zero, so the particle count is exact.
    system->settings.rateOverTime = 0;
    system->settings.bursts = {{0, 5}};
    system->settings.startLifetime = eng::MinMaxValue::FromConstant(1);
    auto* ui = o->AddComponent<UIParticleSystem>();
    // Four steps make 0.5 seconds, half of the particles' life. The six steps further down bring
    // the total to 1.25 seconds, past its end.
    Step(4, 0.125);
    EXPECT_FALSE(system->Enabled()) << "the engine neither draws nor simulates it any more";
    EXPECT_EQ(system->ParticleCount(), 5) << "paused game, running effect";
    // Five particles with four corners each.
    EXPECT_EQ(ui->OwnMesh().size(), 20U);
    Step(6, 0.125);
    EXPECT_EQ(system->ParticleCount(), 0) << "their one-second life ran out";

    // With no engine particle system on its object the component has nothing to take over, and it
    // switches itself off by the end of the first frame.
    auto* alone = World().CreateObject("Alone")->AddComponent<UIParticleSystem>();
    Step(1, 0.125);
    EXPECT_FALSE(alone->Enabled()) << "nothing to draw";
}

} // namespace
} // namespace Torvik
