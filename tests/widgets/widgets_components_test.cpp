// The widgets' registration: every component found by its template name, and authored fields
// (the graphic's and the particle graphic's included) reaching what the components draw.

#include <gtest/gtest.h>

#include "platform/resources/component_registry.h"
#include "platform/testing/world_fixture.h"
#include "widgets/ui_particle_system.h"
#include "widgets/ui_particles.h"
#include "widgets/ui_simple_particle.h"
#include "widgets/widgets_components.h"

namespace Torvik {
namespace {

class WidgetsComponentsTest : public eng::testing::WorldTest {
protected:
    // The test looks the types up in the global registry, so registration has to come before its
    // body.
    void SetUp() override { widgets::Register(eng::ComponentRegistry::Global()); }
};

TEST_F(WidgetsComponentsTest, RegisteredUnderTheirNamesAndReadWithTheirBaseFields) {
    for (const char* name :
         {"UiParticleRenderer", "UiParticleEmitter", "UiSimpleParticle", "UiParticle", "UIParticleSystem"}) {
        const eng::ComponentType* type = eng::ComponentRegistry::Global().Find(name);
        // An assertion rather than an expectation: a missing name ends the test here, before the
        // null pointer is used.
        ASSERT_NE(type, nullptr) << name;
        EXPECT_TRUE(type->HasFields()) << name;
    }
    // One JSON object sets fields of several levels at once: the graphic's colour, the sprite size
    // shared by the particle graphics, and the component's own emission values.
    auto* particle = World().CreateObject("Confetti")->AddComponent<UiParticle>();
    ASSERT_TRUE(eng::FromJson(R"({"color": {"r": 0, "g": 1, "b": 0, "a": 1}, "spriteSize": {"x": 10, "y": 5},
                                  "startLife": {"x": 2, "y": 3}, "rateOverTime": 4, "emitFrom": 1,
                                  "bursts": [{"x": 0.5, "y": 1, "z": 2}]})",
                              *particle)
                    .IsOk());
    EXPECT_EQ(particle->Color(), eng::Color::Green());
    // Half of the 400 x 200 rectangle would be (200, 100); the authored size wins because neither
    // of its axes is 0.
    EXPECT_EQ(particle->HalfExtents({0, 0, 400, 200}), (eng::Vector2{10, 5})) << "the shared sprite size";
    EXPECT_EQ(particle->startLife, (eng::Vector2{2, 3}));
    EXPECT_EQ(particle->rateOverTime, 4);
    // Enums are authored as numbers, so the order of their values is part of the data format: 1
    // has to stay the edge here and the circle below.
    EXPECT_EQ(particle->emitFrom, EmitFrom::Eadge);
    ASSERT_EQ(particle->bursts.size(), 1U);

    auto* emitter = World().CreateObject("Sparks")->AddComponent<UiParticleEmitter>();
    ASSERT_TRUE(eng::FromJson(R"({"loop": false, "emitShape": 1, "emitShapeCircle": {"x": 0, "y": 0, "z": 0.3},
                                  "overrideDirection": {"active": true}})",
                              *emitter)
                    .IsOk());
    EXPECT_FALSE(emitter->loop);
    EXPECT_EQ(emitter->emitShape, EmitShape::Circle);
    EXPECT_TRUE(emitter->overrideDirection.active);
    // The JSON names just "active" inside the nested object. Reading it must merge into the
    // existing value, not replace it, or the axes would lose their default mode.
    EXPECT_EQ(emitter->overrideDirection.x.mode, eng::MinMaxMode::TwoConstants) << "unauthored parts keep defaults";
}

} // namespace
} // namespace Torvik
