// The start-to-end UI particles: travel and drift on their two clocks, their mesh, and UiParticle's
// own emission from its rectangle.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/testing/world_fixture.h"
#include "platform/ui/rect_transform.h"
#include "widgets/ui_simple_particle.h"

namespace Torvik {
namespace {

using eng::Vector2;
using eng::Vector3;

// An eighth has an exact binary form, so 4 frames are exactly 0.5 s and positions can be compared
// for equality.
constexpr double kFrame = 0.125;

class UiSimpleParticleTest : public eng::testing::WorldTest {
protected:
    // The template lets the same recorders watch UiParticle, which raises the same two events:
    // "quad" for a quad that ends, "particle" once the last one is gone.
    template <class T = UiSimpleParticle>
    T* Make(Vector2 size = {40, 20}) {
        auto* p = World().CreateObject("Particle")->AddComponent<T>();
        p->RectTransform()->SetSizeDelta(size);
        p->OnQuadStop.SubscribeForever([this] { events.push_back("quad"); });
        p->OnParticleStop.SubscribeForever([this] { events.push_back("particle"); });
        return p;
    }
    std::vector<std::string> events;
};

// The end point moves with the game's clock and the quad's age with the real one. At half life the
// position is the middle between the start and the end as it is now: with time scale 1 the end has
// risen 100 x 0.5 = 50, so the quad is at y = 25; with 0 it has not moved.
TEST_F(UiSimpleParticleTest, QuadTravelsOnUnscaledTimeWhileItsEndDriftsOnScaledTime) {
    struct Case {
        float timeScale;
        Vector3 endAtHalfLife;
        Vector3 positionAtHalfLife;
    };
    // Gravity 1 moves the end 100 units per scaled second without a canvas (scale factor 1).
    for (const Case& c : {Case{0, {100, 0, 0}, {50, 0, 0}}, Case{1, {100, 50, 0}, {50, 25, 0}}}) {
        SCOPED_TRACE(c.timeScale);
        events.clear();
        eng::Time::SetTimeScale(c.timeScale);
        auto* p = Make();
        p->gravityOverLife = eng::AnimationCurve::Constant(0, 1, 1);
        // Without noise, gravity is the one thing that shifts the end, which makes the expected
        // vectors exact.
        p->noiseOverLife = eng::AnimationCurve::Constant(0, 1, 0);
        p->Add({0, 0, 0}, {100, 0, 0}, eng::Color::White(), 1);
        Step(4, kFrame);
        ASSERT_EQ(p->quads.size(), 1U);
        EXPECT_FLOAT_EQ(p->quads[0].age, 0.5f);
        EXPECT_EQ(p->quads[0].end, c.endAtHalfLife);
        EXPECT_EQ(p->quads[0].position, c.positionAtHalfLife);
        // Nine frames in total, 1.125 s, take the quad past its life of 1 s.
        Step(5, kFrame);
        EXPECT_TRUE(p->quads.empty());
        EXPECT_EQ(events, (std::vector<std::string>{"quad", "particle"}));
        World().Destroy(&p->SceneObject());
    }
}

TEST_F(UiSimpleParticleTest, MeshAtHalfLifeAndAQuadAddedAtTheOrigin) {
    auto* p = Make();
    p->colorOverLife = eng::Gradient::FromTwoColors({1, 0, 1, 1}, {1, 0, 1, 1});
    // The curve's value is multiplied by 360 and the product taken as radians, so π/2/360 comes
    // out as π/2.
    p->rotateOverLife = eng::AnimationCurve::Constant(0, 1, eng::Mathf::PI / 2 / 360); // a quarter turn
    p->Add({10, 10, 0}, {10, 10, 0}, {0.5f, 1, 1, 1}, 2);                              // a path of no length
    p->Add({0, 0, 0}); // towards the origin from the origin
    for (const UiSimpleParticle::Quad& q : p->quads) {
        // Without a length there is no direction to derive a sideways vector from; zero keeps the
        // drift finite.
        EXPECT_EQ(q.right, Vector3::Zero());
    }
    Step(4, kFrame);
    std::vector<eng::UiVertex> out;
    p->BuildQuads({-20, -10, 40, 20}, eng::Rect::MinMaxRect(0, 0, 1, 1), {1, 1, 1, 0.5f}, out);
    ASSERT_EQ(out.size(), 8U);
    // Size 2 at the peak of the size curve: (±40, ±20) turned a quarter to the left, around (10, 10).
    const Vector2 corners[4] = {{30, -30}, {-10, -30}, {-10, 50}, {30, 50}};
    // Corner 0 starts at (-40, -20), turns to (20, -40) and lands on (30, -30).
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(out[i].position.x, corners[i].x, 1e-3f) << i;
        EXPECT_NEAR(out[i].position.y, corners[i].y, 1e-3f) << i;
        EXPECT_TRUE(std::isfinite(out[4 + i].position.x) && std::isfinite(out[4 + i].position.y));
    }
    EXPECT_EQ(out[1].uv, (Vector2{0, 1}));
    EXPECT_EQ(out[0].color, (eng::Color{0.5f, 0, 1, 0.5f})) << "over life × quad × graphic";

    // The fallback to the rectangle works per axis: 5 is kept and the 0 becomes 10. Times size 2
    // that is (±10, ±20), so corner 0 turns from (-10, -20) to (20, -10) around (10, 10).
    p->spriteSize = {5, 0}; // 5 wide, half the rectangle's 20 high
    out.clear();
    p->BuildQuads({-20, -10, 40, 20}, eng::Rect::MinMaxRect(0, 0, 1, 1), eng::Color::White(), out);
    EXPECT_NEAR(out[0].position.x, 10 + 20, 1e-3f);
    EXPECT_NEAR(out[0].position.y, 10 - 10, 1e-3f);
}

TEST_F(UiSimpleParticleTest, UiParticleEmitsFromItsRectangleTowardsTheOutsideScale) {
    struct Case {
        EmitFrom from;
        bool onEdge;
    };
    for (const Case& c : {Case{EmitFrom::Volume, false}, Case{EmitFrom::Eadge, true}}) {
        SCOPED_TRACE(static_cast<int>(c.from));
        auto* p = Make<UiParticle>({200, 100});
        p->rateOverTime = 0;
        p->bursts = {{0, 12, 12}, {0.25f, 1, 1}};
        p->emitFrom = c.from;
        // A life of 5 s outlasts the 7 frames of a pass, so a quad can leave the list through Stop
        // alone.
        p->startLife = {5, 5};
        Step(1, kFrame);
        ASSERT_EQ(p->quads.size(), 12U);
        for (const UiSimpleParticle::Quad& q : p->quads) {
            // A quad starts at half of the drawn point P and ends at one and a half times P, so
            // dividing by 0.5 gets P back. P = (100, 20) would start at (50, 10) and end at (150,
            // 30).
            const Vector2 from{q.start.x / 0.5f, q.start.y / 0.5f}; // P
            EXPECT_NEAR(q.end.x, from.x * 1.5f, 1e-3f);
            EXPECT_NEAR(q.end.y, from.y * 1.5f, 1e-3f);
            EXPECT_LE(std::fabs(from.x), 100 + 1e-3f);
            EXPECT_LE(std::fabs(from.y), 50 + 1e-3f);
            if (c.onEdge) {
                // On the edge at least one coordinate sits at its limit, x at ±100 or y at ±50,
                // while the other is free.
                EXPECT_TRUE(std::fabs(std::fabs(from.x) - 100) < 1e-3f || std::fabs(std::fabs(from.y) - 50) < 1e-3f);
            }
        }
        // Frame 3 runs 0.25 s after the first, which is when the single-particle burst is due.
        Step(2, kFrame);
        EXPECT_EQ(p->quads.size(), 13U) << "the second burst at 0.25 s";
        p->Stop(true);
        EXPECT_TRUE(p->quads.empty());
        EXPECT_FALSE(p->IsPlaying());
        // The wait shows that a stopped component neither emits again nor reports the cleared
        // quads late.
        Step(4, kFrame);
        EXPECT_TRUE(p->quads.empty());
        EXPECT_TRUE(events.empty()) << "clearing raises nothing";
        World().Destroy(&p->SceneObject());
    }
}

} // namespace
} // namespace Torvik
