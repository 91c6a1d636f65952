#pragma once
// A headless world with its own resources root (test presets, test templates) and helpers that build
// show/hide elements with authored fields and read their pose back.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "framework/motion/ui_show_hide.h"
#include "platform/core/scene_object.h"
#include "platform/resources/resources.h"
#include "platform/testing/world_fixture.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform.h"

namespace motion_test {

// Frames of 1/8 s add up exactly, so "one second" is exactly eight frames.
inline constexpr double kFrame = 0.125;

// The repository's resources folder (the ctest environment names it; a direct run finds it from here).
inline std::filesystem::path RepositoryResources() {
    if (const char* env = std::getenv("ORRA_RESOURCES"); env != nullptr && *env != '\0') {
        return env;
    }
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "resources";
}

// Presets of the test root: 1 adds 0.3 s and its own motion, 2 adds nothing.
inline constexpr std::string_view kTestPresets = R"({"configs":[
  {"id":1,"name":"late slide","delay":0.3,"direction":{"x":1,"y":0,"z":0},"scale":{"x":0.5,"y":0.5,"z":1},"alpha":0.25,
   "curve":{"keys":[{"time":0,"value":0},{"time":1,"value":2}]}},
  {"id":2,"name":"quick fade","delay":0,"alpha":0}
]})";

struct Pose {
    eng::Vector3 position;
    eng::Vector3 scale;
    float alpha = 1;
};

// The element's anchored position, local scale and canvas-group alpha.
inline Pose PoseOf(const Torvik::UiShowHide& element) {
    const eng::SceneObject& object = element.SceneObject();
    const eng::Vector2 p = object.GetComponent<eng::RectTransform>()->AnchoredPosition();
    return Pose{{p.x, p.y, 0}, object.Transform().LocalScale(), element.CanvasGroup()->Alpha()};
}

class MotionTest : public eng::testing::WorldTest {
protected:
    MotionTest() {
        root_ = Headless().DataDir().parent_path() / "resources";
        WriteResource("Configs/UiShowHideConfig.json", kTestPresets);
        eng::Resources::SetRoot(root_);
    }

    void WriteResource(std::string_view path, std::string_view text) {
        const std::filesystem::path file = root_ / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }

    // An element at `anchored`, authored by `author` before it is created (its object starts inactive,
    // so creation runs when it is switched on).
    Torvik::UiShowHide* MakeElement(const std::string& name, eng::Transform* parent,
                                    const std::function<void(Torvik::UiShowHide&)>& author = {},
                                    eng::Vector2 anchored = {0, 0}) {
        eng::SceneObject* object = World().CreateObject(name, parent);
        object->SetActive(false);
        object->AddComponent<eng::RectTransform>()->SetAnchoredPosition(anchored);
        object->AddComponent<eng::CanvasGroup>();
        auto* element = object->AddComponent<Torvik::UiShowHide>();
        if (author) {
            author(*element);
        }
        object->SetActive(true);
        return element;
    }

    eng::SceneObject* MakeParent(const std::string& name) { return World().CreateObject(name); }

    void Frames(int count) { Step(count, kFrame); }

private:
    std::filesystem::path root_;
};

inline void ExpectNear(eng::Vector3 actual, eng::Vector3 expected, const char* what) {
    constexpr float kTolerance = 1e-3f;
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what << ".x";
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what << ".y";
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what << ".z";
}

inline void ExpectPose(const Torvik::UiShowHide& element, const Pose& expected) {
    const Pose actual = PoseOf(element);
    ExpectNear(actual.position, expected.position, "position");
    ExpectNear(actual.scale, expected.scale, "scale");
    EXPECT_NEAR(actual.alpha, expected.alpha, 1e-3f) << "alpha";
}

} // namespace motion_test
