// UI particles on a manual clock: ageing on unscaled time, the removal pass and its events, emitter
// timing, and the CPU-side mesh as numbers.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/math/mathf.h"
#include "platform/testing/world_fixture.h"
#include "platform/ui/rect_transform.h"
#include "widgets/ui_particles.h"

namespace Torvik {
namespace {

using eng::Vector2;
using eng::Vector3;

// Frames of an eighth of a second: sums of it are exact, so timings land on their frame.
constexpr double kFrame = 0.125;

// Tests step the world frame by frame. The events of every renderer made here land in one shared
// list, in the order they were raised, so a single comparison checks both count and order.
class UiParticlesTest : public eng::testing::WorldTest {
protected:
    // Puts a new renderer on an object of its own and subscribes both recorders before returning
    // it, so no event of its first frame is missed. The size matters to the numbers below: the
    // emitter's shape and the default sprite size are measured against this rectangle.
    UiParticleRenderer* MakeRenderer(Vector2 size = {100, 100}) {
        eng::SceneObject* o = World().CreateObject("Particles");
        auto* r = o->AddComponent<UiParticleRenderer>();
        r->RectTransform()->SetSizeDelta(size);
        r->OnParticleDead.SubscribeForever([this] { events.push_back("dead"); });
        r->OnFinished.SubscribeForever([this] { events.push_back("finished"); });
        return r;
    }
    // An emitter on the renderer's object (found there on its first frame) that lets nothing die.
    UiParticleEmitter* MakeEmitter(UiParticleRenderer* r) {
        auto* e = r->SceneObject().AddComponent<UiParticleEmitter>();
        // The longest count below takes 12 frames, 1.5 s of a 100 s life, so the number of
        // particles equals the number emitted.
        e->startLifetime = eng::MinMaxValue::FromConstant(100);
        return e;
    }
    // Stops at the first NaN or infinity it meets; an empty list counts as finite.
    static bool Finite(const std::vector<eng::UiVertex>& quads) {
        for (const eng::UiVertex& v : quads) {
            if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) || !std::isfinite(v.position.z) ||
                !std::isfinite(v.color.r) || !std::isfinite(v.color.a)) {
                return false;
            }
        }
        return true;
    }
    // The mean of a quad's four corners, which is the particle's position whatever its size and
    // rotation. Quad n owns vertices 4n to 4n + 3, so quad 1 reads 4 to 7; the list must reach
    // that far.
    static Vector2 Center(const std::vector<eng::UiVertex>& quads, std::size_t quad) {
        Vector2 sum;
        for (std::size_t i = 0; i < 4; ++i) {
            sum += Vector2{quads[quad * 4 + i].position.x, quads[quad * 4 + i].position.y};
        }
        return sum * 0.25f;
    }

    std::vector<std::string> events;
};

TEST_F(UiParticlesTest, ParticleAgesOnUnscaledTimeAndTheLastDeathFinishes) {
    // Scaled time stands still from here on, so whatever ages below does so on unscaled time.
    eng::Time::SetTimeScale(0);
    UiParticleRenderer* r = MakeRenderer();
    r->Add(0.5f, 1, 0, eng::Color::White(), {}, {});
    Step(4, kFrame);
    ASSERT_EQ(r->particles.size(), 1U) << "alive at exactly half a second, though the game is paused";
    // Age is the fraction of the life that has passed: 4 frames of 0.125 s over a life of 0.5 s
    // give exactly 1. Death needs an age beyond 1, which comes one frame later at 0.625 s.
    EXPECT_FLOAT_EQ(r->particles[0].age, 1);
    EXPECT_TRUE(events.empty());
    Step(1, kFrame);
    EXPECT_TRUE(r->particles.empty());
    EXPECT_EQ(events, (std::vector<std::string>{"dead", "finished"}));
}

TEST_F(UiParticlesTest, EveryParticleDyingInOneFrameIsRemovedAndReportedEvenWhenHandlersAdd) {
    UiParticleRenderer* r = MakeRenderer();
    // One frame of 0.125 s outlasts three of these lives. The dying ones stand on both sides of
    // the survivor, two of them next to each other, so a pass that skipped the element after a
    // removal would leave one behind.
    for (float life : {0.1f, 5.0f, 0.05f, 0.1f}) {
        // The size repeats the lifetime, which lets the survivor be recognized by its size of 5
        // and the replacements by 7.
        r->Add(life, life, 0, eng::Color::White(), {}, {});
    }
    // A handler that replaces each dead particle, as a presenter topping up its effect would.
    r->OnParticleDead.SubscribeForever([r] { r->Add(7, 7, 0, eng::Color::White(), {}, {}); });
    Step(1, kFrame);
    EXPECT_EQ(events, (std::vector<std::string>(3, "dead"))) << "not finished: particles are left";
    ASSERT_EQ(r->particles.size(), 4U);
    EXPECT_FLOAT_EQ(r->particles[0].size, 5) << "the survivor keeps its place";
    // One replacement for each of the three deaths, lined up behind the survivor in places 1 to 3.
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_FLOAT_EQ(r->particles[i].size, 7);
        EXPECT_FLOAT_EQ(r->particles[i].age, 0) << "added during the pass, not aged in it";
    }
}

TEST_F(UiParticlesTest, ClearingFromADeathHandlerFinishesOnce) {
    UiParticleRenderer* r = MakeRenderer();
    r->Add(0.1f, 1, 0, eng::Color::White(), {}, {});
    r->Add(0.1f, 1, 0, eng::Color::White(), {}, {});
    r->Add(9, 1, 0, eng::Color::White(), {}, {});
    // The first death empties the list while the removal pass is still reporting, and takes the 9
    // s particle with it.
    r->OnParticleDead.SubscribeForever([r] { r->Clear(); });
    Step(1, kFrame);
    EXPECT_TRUE(r->particles.empty());
    // The second death of the frame is still reported after the list was emptied, and the one
    // transition to empty gives one "finished".
    EXPECT_EQ(events, (std::vector<std::string>{"dead", "dead", "finished"}));
}

TEST_F(UiParticlesTest, LifetimeAtOrBelowZeroDiesOnTheNextFrame) {
    for (float life : {0.0f, -1.0f}) {
        // Both passes share the list. The renderer of the first pass stays in the world, so the
        // exact comparison in the second pass also shows that an empty renderer raises nothing
        // more.
        events.clear();
        UiParticleRenderer* r = MakeRenderer();
        r->Add(life, 1, 0, eng::Color::White(), {}, {});
        // Age is a fraction of the lifetime, so the stored value has to be above zero for the
        // division to make sense.
        EXPECT_GT(r->particles[0].lifetime, 0) << life;
        Step(1, kFrame);
        EXPECT_TRUE(r->particles.empty()) << life;
        EXPECT_EQ(events, (std::vector<std::string>{"dead", "finished"})) << life;
    }
}

TEST_F(UiParticlesTest, StopWithClearRemovesEverythingWithoutEvents) {
    UiParticleRenderer* r = MakeRenderer();
    UiParticleEmitter* e = MakeEmitter(r);
    // Short enough to run out in the 8 frames after the stop: particles that were merely left
    // alone would die there and show up as events.
    e->startLifetime = eng::MinMaxValue::FromConstant(0.5f);
    Step(3, kFrame);
    ASSERT_EQ(r->particles.size(), 3U);
    e->Stop(true);
    EXPECT_TRUE(r->particles.empty());
    EXPECT_FALSE(e->IsPlaying());
    Step(8, kFrame);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(r->particles.empty()) << "stopped: no more emission";
}

TEST_F(UiParticlesTest, EmitterCountsOnAManualClock) {
    struct Case {
        const char* name;
        // Particles per second, with at most one such emission in a frame: rate 10 has an interval
        // of 0.1 s, yet frames 1, 2 and 3 bring one particle each. The interval must be exceeded,
        // not just reached: at rate 4, frame 3 is exactly 0.25 s after the first emission and
        // stays empty, frame 4 emits.
        float rate;
        // The time in x, the bounds of the drawn count in y and z: {0.5, 2, 2} gives 2 particles
        // at 0.5 s. Two bursts due at the same time go out on successive frames, as the last case
        // shows with 1 and then 4 particles.
        std::vector<Vector3> bursts;
        bool loop;
        // The end is also passed rather than reached: with 0.5 s, frame 5 still belongs to the run
        // and frame 6, at 0.625 s, closes it. A loop then starts again from 0 without carrying
        // over the extra 0.125 s, so its bursts fall on frames 1, 6 and 11.
        float duration;
        std::vector<std::pair<int, std::size_t>> countAfterFrame; // frames since the first, particles
        bool playingAtEnd;
    };
    // Play happens on the first frame; frame k runs (k - 1) / 8 s after it.
    const Case cases[] = {
        {"rate 0 emits only its burst, at 0.5 s", 0, {{0.5f, 2, 2}}, true, 5, {{1, 0}, {4, 0}, {5, 2}, {12, 2}}, true},
        {"the first rate emission is immediate", 10, {}, true, 5, {{1, 1}, {2, 2}, {3, 3}}, true},
        {"an interval of 0.25 s emits on frames 1, 4, 7", 4, {}, true, 5, {{1, 1}, {3, 1}, {4, 2}, {7, 3}}, true},
        {"not looping: stops after its duration, still emitting that frame",
         10,
         {},
         false,
         0.5f,
         {{5, 5}, {6, 6}, {12, 6}},
         false},
        {"looping replays its bursts", 0, {{0, 1, 1}}, true, 0.5f, {{1, 1}, {5, 1}, {6, 2}, {10, 2}, {11, 3}}, true},
        {"one burst per frame, a draw of 0.2 emits one",
         0,
         {{0, 0.2f, 0.2f}, {0, 3, 3}},
         true,
         5,
         {{1, 1}, {2, 4}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiParticleRenderer* r = MakeRenderer();
        UiParticleEmitter* e = MakeEmitter(r);
        e->rateOverTime = c.rate;
        e->bursts = c.bursts;
        e->loop = c.loop;
        e->duration = c.duration;
        int frame = 0;
        for (auto [at, count] : c.countAfterFrame) {
            // The frames in the table are absolute, so the step is the difference: 1, 4, 5, 12
            // become steps of 1, 3, 1 and 7.
            Step(at - frame, kFrame);
            frame = at;
            EXPECT_EQ(r->particles.size(), count) << "after frame " << at;
        }
        EXPECT_EQ(e->IsPlaying(), c.playingAtEnd);
        for (const UiParticleRenderer::Particle& p : r->particles) {
            EXPECT_LT(p.age, 1) << "the particles live on";
        }
        // Otherwise this case's emitter would go on emitting during the frames of the next one.
        World().Destroy(&r->SceneObject());
        Step(1, kFrame);
    }
}

TEST_F(UiParticlesTest, EmitterAimsFromItsShapeOrAtItsEndPoint) {
    UiParticleRenderer* r = MakeRenderer();
    UiParticleEmitter* e = MakeEmitter(r);
    // Keeps the first frame empty, so the 20 particles counted below come from the explicit Play
    // alone.
    e->playOnAwake = false;
    e->rateOverTime = 0;
    // Equal bounds fix the count at 20, while the places on the circle remain random; the checks
    // therefore use lengths and angles instead of coordinates.
    e->bursts = {{0, 20, 20}};
    e->emitShape = EmitShape::Circle;
    e->emitFrom = EmitFrom::Eadge;
    e->emitShapeCircle = {0, 0, 0.5f}; // a radius of a quarter of the 100-unit emitter
    Step(1, kFrame);
    e->Play({300, 400, 0});
    Step(1, kFrame);
    ASSERT_EQ(r->particles.size(), 20U);
    for (const UiParticleRenderer::Particle& p : r->particles) {
        const Vector2 start{p.startPoint.x, p.startPoint.y};
        const Vector2 speed{p.startSpeed.x, p.startSpeed.y};
        EXPECT_NEAR(start.Magnitude(), 25, 1e-3f);
        // The test sets no speed, so the 50 rests on the emitter's defaults.
        EXPECT_NEAR(speed.Magnitude(), 50, 1e-3f);
        EXPECT_NEAR(Vector2::Dot(start.Normalized(), speed.Normalized()), 1, 1e-4f) << "outwards from the centre";
        EXPECT_EQ(p.movementMode, UiParticleRenderer::MovementMode::GotoEnd);
        EXPECT_EQ(p.endPoint, (Vector3{300, 400, 0}));
    }
    // Playing again restarts the burst at time 0. New particles go to the end of the list, so the
    // last one belongs to this run while the first 20 still head for their end point.
    e->Play();
    Step(1, kFrame);
    EXPECT_EQ(r->particles.back().movementMode, UiParticleRenderer::MovementMode::Free) << "Play() drops the end";
}

TEST_F(UiParticlesTest, RotatedQuadCornersAndTextureCoordinates) {
    struct Case {
        const char* name;
        Vector2 spriteSize;
        float size;
        float radians;
        float overLifeDegrees;
    };
    // The three rows reach the same corners by different routes: half extents of 10 x 5 times size
    // 2, or 20 x 10 times size 1, and a quarter turn from the start rotation, from the one over
    // life, or half from each (π/4 and 45 degrees).
    const Case cases[] = {
        {"start rotation in radians", {10, 5}, 2, eng::Mathf::PI / 2, 0},
        {"rotation over life in degrees", {10, 5}, 2, 0, 90},
        {"half the 40 x 20 rectangle when the sprite size is 0", {0, 0}, 1, eng::Mathf::PI / 4, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiParticleRenderer* r = MakeRenderer({40, 20});
        r->spriteSize = c.spriteSize;
        r->rotateOverLife = eng::MinMaxValue::FromConstant(c.overLifeDegrees);
        // The three colour factors halve different channels: this one green, the particle red and
        // alpha, the graphic blue. A factor left out would show as a 1 in its own channel.
        r->colorOverLife = eng::MinMaxColor::FromColor({1, 0.5f, 1, 1});
        r->Add(1, c.size, c.radians, {0.5f, 1, 1, 0.5f}, {100, 50, 3}, {});
        UiParticleRenderer::MeshFrame frame;
        frame.rect = {-20, -10, 40, 20};
        frame.textureRect = eng::Rect::MinMaxRect(0.25f, 0.5f, 0.75f, 0.75f);
        frame.color = {1, 1, 0.5f, 1};
        std::vector<eng::UiVertex> quads;
        r->BuildQuads(frame, quads);
        ASSERT_EQ(quads.size(), 4U);
        // (±20, ±10) turned a quarter to the left, around (100, 50).
        const Vector3 corners[4] = {{110, 30, 3}, {90, 30, 3}, {90, 70, 3}, {110, 70, 3}};
        // The order is lower left, upper left, upper right, lower right before turning. Corner 0
        // starts at (-20, -10), turns to (10, -20) and lands on (110, 30).
        const Vector2 uvs[4] = {{0.25f, 0.5f}, {0.25f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.5f}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(quads[i].position.x, corners[i].x, 1e-3f) << "corner " << i;
            EXPECT_NEAR(quads[i].position.y, corners[i].y, 1e-3f) << "corner " << i;
            EXPECT_FLOAT_EQ(quads[i].position.z, corners[i].z);
            EXPECT_EQ(quads[i].uv, uvs[i]) << "corner " << i;
        }
        EXPECT_EQ(quads[0].color, (eng::Color{0.5f, 0.5f, 0.5f, 0.5f})) << "over life × particle × graphic";
        World().Destroy(&r->SceneObject());
    }
}

TEST_F(UiParticlesTest, GotoEndParticleEndsExactlyAtItsEndPoint) {
    UiParticleRenderer* r = MakeRenderer();
    // The factor is the weight of the end point and rises with age from 0 to 1. The start speed
    // leads downwards, away from an end at y = 300, so arriving there shows that the free path has
    // no share left at age 1.
    r->destinationFactor = eng::MinMaxValue::FromCurve(1, eng::AnimationCurve::Linear(0, 0, 1, 1));
    r->Add(1, 1, 0, eng::Color::White(), {-50, 20, 0}, {120, -40, 0}, {200, 300, 0});
    std::vector<Vector2> centers;
    // Eight frames make exactly the 1 s life, the last moment at which the particle still has a
    // quad.
    for (int i = 0; i < 8; ++i) {
        Step(1, kFrame);
        r->SetVerticesDirty();
        centers.push_back(Center(r->OwnMesh(), 0));
    }
    EXPECT_FLOAT_EQ(r->particles[0].age, 1);
    EXPECT_NEAR(centers.back().x, 200, 1e-3f);
    EXPECT_NEAR(centers.back().y, 300, 1e-3f);
    EXPECT_GT(centers[3].x, -50) << "on its way";
    EXPECT_LT(centers[3].x, 200);
}

TEST_F(UiParticlesTest, FreeMotionAdvancesOncePerFrameHoweverOftenTheMeshIsBuilt) {
    UiParticleRenderer* r = MakeRenderer();
    r->gravityOverLife = eng::MinMaxValue::FromConstant(-2); // -20 units per second
    r->Add(10, 1, 0, eng::Color::White(), {}, {80, 0, 0});
    Step(1, kFrame);
    // Three builds within one frame: if building moved the particle each time, x would be 30
    // instead of 10.
    for (int build = 0; build < 3; ++build) {
        r->SetVerticesDirty();
        EXPECT_EQ(r->OwnMesh().size(), 4U);
    }
    EXPECT_NEAR(r->particles[0].position.x, 10, 1e-4f);
    // The pull is a speed rather than an acceleration: -20 units per second for 0.125 s give -2.5.
    EXPECT_NEAR(r->particles[0].position.y, -2.5f, 1e-4f);
    Step(1, kFrame);
    r->OwnMesh();
    EXPECT_NEAR(r->particles[0].position.x, 20, 1e-4f);
}

TEST_F(UiParticlesTest, ZeroVelocitiesAndDirectionsGiveFiniteVertices) {
    UiParticleRenderer* r = MakeRenderer();
    // Noise and a half-weighted end point stay switched on so that their terms are computed from
    // zero vectors too, where normalizing without a guard would divide 0 by 0.
    r->noiseAmplitude = eng::MinMaxValue::FromConstant(1);
    r->noiseFrequency = eng::MinMaxValue::FromConstant(3);
    r->destinationFactor = eng::MinMaxValue::FromConstant(0.5f);
    UiParticleEmitter* e = MakeEmitter(r);
    e->emitShape = EmitShape::Circle;
    e->emitShapeCircle = {0, 0, 0}; // every offset and so every direction is zero
    e->playOnAwake = false;
    e->Play({0, 0, 0});
    r->Add(1, 1, 0, eng::Color::White(), {5, 5, 0}, {}); // at rest
    for (int i = 0; i < 6; ++i) {
        Step(1, kFrame);
        r->SetVerticesDirty();
        EXPECT_TRUE(Finite(r->OwnMesh())) << "frame " << i;
    }
    // A zero offset gives no direction, and the start speed then stays zero instead of taking an
    // arbitrary one.
    for (const UiParticleRenderer::Particle& p : r->particles) {
        EXPECT_EQ(p.startSpeed, Vector3::Zero());
    }
}

} // namespace
} // namespace Torvik
