// Particles, lines and trails: simulation and the geometry they hand to the renderer.

#include "platform/render/line_renderer.h"
#include "platform/render/particle_system.h"
#include "tests/platform/render/render_fixture.h"

namespace eng::testing {
namespace {

class EffectsTest : public RenderTest {
protected:
    ParticleSystem* MakeParticles(ParticleSettings s) {
        s.playOnAwake = false;
        auto* ps = World().CreateObject("Particles")->AddComponent<ParticleSystem>();
        ps->settings = s;
        return ps;
    }
    const GeometryBatch* OnlyGeometry(const RenderFrame& f) {
        for (const DrawItem& d : f.passes.at(0).draws) {
            if (const auto* g = std::get_if<GeometryBatch>(&d);
                g != nullptr && !g->vertices.empty() && g->state.texture != RenderSystem::BlobTexture().get()) {
                return g;
            }
        }
        return nullptr;
    }
};

TEST_F(EffectsTest, EmitsByRateAndBurstsAndStopsWhenTold) {
    ParticleSettings s;
    s.rateOverTime = 20;
    s.startLifetime = MinMaxValue::FromConstant(10);
    s.bursts = {{0.5f, 7}};
    ParticleSystem* ps = MakeParticles(s);
    ps->Play();
    for (int i = 0; i < 10; ++i) {
        ps->Simulate(0.1f);
    }
    EXPECT_EQ(ps->ParticleCount(), 20 + 7);
    ps->Stop();
    ps->Simulate(1);
    EXPECT_EQ(ps->ParticleCount(), 27) << "stopping keeps the live particles";
    EXPECT_FALSE(ps->IsEmitting());
    ps->Stop(true);
    EXPECT_EQ(ps->ParticleCount(), 0);
}

TEST_F(EffectsTest, ParticlesDieAtTheEndOfTheirLifetimeAndRespectTheCap) {
    ParticleSettings s;
    s.rateOverTime = 0;
    s.startLifetime = MinMaxValue::FromConstant(0.5f);
    s.maxParticles = 5;
    ParticleSystem* ps = MakeParticles(s);
    ps->Emit(8);
    EXPECT_EQ(ps->ParticleCount(), 5);
    ps->Simulate(0.4f);
    EXPECT_EQ(ps->ParticleCount(), 5);
    ps->Simulate(0.2f);
    EXPECT_EQ(ps->ParticleCount(), 0);
}

TEST_F(EffectsTest, NonLoopingSystemEmitsForItsDurationOnly) {
    ParticleSettings s;
    s.duration = 1;
    s.looping = false;
    s.rateOverTime = 10;
    s.startLifetime = MinMaxValue::FromConstant(100);
    ParticleSystem* ps = MakeParticles(s);
    ps->Play();
    ps->Simulate(3);
    EXPECT_EQ(ps->ParticleCount(), 10);
    EXPECT_FALSE(ps->IsEmitting());
}

TEST_F(EffectsTest, GravityAndShapesSendParticlesWhereExpected) {
    struct Case {
        ParticleShape shape;
        float gravity;
    };
    for (Case c : {Case{ParticleShape::Cone, 0}, Case{ParticleShape::Sphere, 0}, Case{ParticleShape::Box, 1}}) {
        ParticleSettings s;
        s.rateOverTime = 0;
        s.shape = c.shape;
        s.angle = 10;
        s.radius = 0.5f;
        s.startSpeed = MinMaxValue::FromConstant(c.shape == ParticleShape::Box ? 0.0f : 2.0f);
        s.startLifetime = MinMaxValue::FromConstant(10);
        s.gravityModifier = c.gravity;
        ParticleSystem* ps = MakeParticles(s);
        ps->Emit(50);
        ps->Simulate(1);
        for (const auto& p : ps->Particles()) {
            if (c.shape == ParticleShape::Cone) {
                EXPECT_GT(p.position.z, 1.8f) << "cones emit along +Z within their half-angle";
            } else if (c.shape == ParticleShape::Sphere) {
                EXPECT_NEAR(p.velocity.Magnitude(), 2, 1e-3);
            } else {
                EXPECT_NEAR(p.velocity.y, -9.81f, 1e-3);
            }
        }
        World().Destroy(&ps->SceneObject());
        Step();
    }
}

TEST_F(EffectsTest, LocalSpaceParticlesMoveWithTheirObjectAndWorldSpaceOnesDoNot) {
    AddCamera({0, 0, -10});
    for (SimulationSpace space : {SimulationSpace::Local, SimulationSpace::World}) {
        ParticleSettings s;
        s.rateOverTime = 0;
        s.shape = ParticleShape::Box;
        s.boxSize = Vector3::Zero();
        s.startSpeed = MinMaxValue::FromConstant(0);
        s.startLifetime = MinMaxValue::FromConstant(10);
        s.simulationSpace = space;
        ParticleSystem* ps = MakeParticles(s);
        ps->Emit(1);
        ps->Transform().SetPosition({3, 0, 0});
        RenderFrame frame = Renderer().BuildFrame({100, 100});
        const GeometryBatch* g = OnlyGeometry(frame);
        ASSERT_NE(g, nullptr);
        Vector3 c = (g->vertices[0].position + g->vertices[2].position) * 0.5f;
        EXPECT_NEAR(c.x, space == SimulationSpace::Local ? 3 : 0, 1e-4);
        World().Destroy(&ps->SceneObject());
        Step();
    }
}

TEST_F(EffectsTest, LineRibbonFacesTheCameraAndTapersBetweenItsWidths) {
    AddCamera({0, 0, -10});
    auto* line = World().CreateObject("Beam")->AddComponent<LineRenderer>();
    line->positions = {{-2, 0, 0}, {0, 0, 0}, {2, 0, 0}};
    line->startWidth = 0.4f;
    line->endWidth = 0.1f;
    RenderFrame frame = Renderer().BuildFrame({100, 100});
    const GeometryBatch* g = OnlyGeometry(frame);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->vertices.size(), 6u);
    EXPECT_EQ(g->indices.size(), 12u);
    EXPECT_NEAR(Vector3::Distance(g->vertices[0].position, g->vertices[1].position), 0.4f, 1e-4);
    EXPECT_NEAR(Vector3::Distance(g->vertices[4].position, g->vertices[5].position), 0.1f, 1e-4);
    EXPECT_NEAR(g->vertices[0].position.z, 0, 1e-5) << "the ribbon opens across the view, not towards it";
}

TEST_F(EffectsTest, TrailRecordsMovementAndForgetsOldPoints) {
    AddCamera({0, 0, -10});
    SceneObject* o = World().CreateObject("Mover");
    auto* trail = o->AddComponent<TrailRenderer>();
    trail->time = 0.5f;
    for (int i = 0; i < 10; ++i) {
        o->Transform().SetPosition({static_cast<float>(i) * 0.5f, 0, 0});
        Step(1, 0.05);
    }
    EXPECT_EQ(trail->PositionCount(), 10);
    trail->emitting = false;
    RunFor(1.0);
    EXPECT_EQ(trail->PositionCount(), 0);
}

} // namespace
} // namespace eng::testing
