// Animation clips driving a renderer's colour through the properties the app registers.

#include <gtest/gtest.h>

#include "app/animated_render_properties.h"
#include "platform/animation/legacy_animation.h"
#include "platform/render/renderer.h"
#include "platform/testing/world_fixture.h"

namespace orra::app {
namespace {

using AnimatedRenderProperties = eng::testing::WorldTest;

TEST_F(AnimatedRenderProperties, AClipFadesTheRendererAndSkipsAnObjectWithoutOne) {
    RegisterAnimatedRenderProperties();
    auto clip = eng::AnimationClip::FromJson(R"({"name":"Fade",
        "curves":[{"path":"","property":"material.color.a","linear":true,
                   "curve":{"keys":[{"time":0,"value":1},{"time":1,"value":0}]}}]})");
    ASSERT_TRUE(clip) << clip.Message();

    eng::SceneObject* faded = World().CreateObject("faded");
    auto* renderer = faded->AddComponent<eng::MeshRenderer>();
    auto* anim = faded->AddComponent<eng::LegacyAnimation>();
    anim->AddClip(*clip);
    ASSERT_TRUE(anim->Play("Fade"));

    eng::SceneObject* bare = World().CreateObject("bare");
    auto* bareAnim = bare->AddComponent<eng::LegacyAnimation>();
    bareAnim->AddClip(*clip);
    ASSERT_TRUE(bareAnim->Play("Fade"));

    RunFor(0.5, 0.05);
    EXPECT_NEAR(renderer->Material(0)->Color().a, 0.5f, 0.06f);
    RunFor(0.6, 0.05);
    EXPECT_NEAR(renderer->Material(0)->Color().a, 0.0f, 1e-3f);
    EXPECT_EQ(renderer->Material(0)->Color().r, 1.0f) << "other channels are left alone";
}

} // namespace
} // namespace orra::app
