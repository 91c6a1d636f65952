#include "platform/animation/animation_assets.h"

#include <gtest/gtest.h>

#include "platform/animation/animator.h"
#include "platform/animation/legacy_animation.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"
#include "platform/storage/files.h"
#include "tests/platform/animation/animation_test_helpers.h"

namespace eng::testing {
namespace {

class AnimationAssetsTest : public WorldTest {
protected:
    AnimationAssetsTest() {
        root_ = Headless().DataDir() / "resources";
        Write("Animations/Robot/Walk.json", R"({"name": "Walk", "length": 1, "wrapMode": 2,
            "curves": [{"path": "Arm", "property": "localPosition.x", "curve": {"keys": [{"time": 0, "value": 3}]}}]})");
        Write("Animations/Robot.json",
              R"({"name": "Robot", "states": [{"name": "Walk", "clip": "Animations/Robot/Walk"}]})");
        Resources::SetRoot(root_);
        animation::Register(ComponentRegistry::Global());
    }
    void Write(const std::string& path, std::string_view text) {
        EXPECT_TRUE(CreateDirectories((root_ / path).parent_path()).IsOk());
        EXPECT_TRUE(WriteAllText(root_ / path, text).IsOk());
    }
    std::filesystem::path root_;
};

TEST_F(AnimationAssetsTest, TemplatesNameControllersAndClipsByResourcePath) {
    Write("Robot.json", R"({"root": {"name": "Robot",
        "components": [{"type": "Animator", "fields": {"speed": 2, "controller": {"asset": "Animations/Robot"}}},
                       {"type": "LegacyAnimation", "fields": {"clips": [{"asset": "Animations/Robot/Walk"}]}}],
        "children": [{"name": "Arm"}]}})");
    SceneObject* robot = Resources::Instantiate("Robot");
    ASSERT_NE(robot, nullptr);
    auto* animator = robot->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(animator->Controller(), nullptr);
    EXPECT_FLOAT_EQ(animator->Speed(), 2.0f);
    EXPECT_TRUE(animator->IsInState("Walk"));
    Step();
    EXPECT_FLOAT_EQ(robot->Transform().Find("Arm")->LocalPosition().x, 3.0f);
    auto* legacy = robot->GetComponent<LegacyAnimation>();
    ASSERT_NE(legacy, nullptr);
    EXPECT_EQ(legacy->DefaultClip(), "Walk");
    EXPECT_TRUE(legacy->IsPlaying("Walk")); // played automatically on Start
}

TEST_F(AnimationAssetsTest, ControllerWithAMissingClipFailsToLoad) {
    Write("Animations/Broken.json", R"({"states": [{"name": "A", "clip": "Animations/Nope"}]})");
    EXPECT_FALSE(Resources::TryLoad<AnimatorController>("Animations/Broken").IsOk());
}

} // namespace
} // namespace eng::testing
