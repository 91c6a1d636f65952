#pragma once
// A small robot hierarchy and clip builders for the animation tests.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/animation/animation_clip.h"
#include "platform/animation/animation_events.h"
#include "platform/core/scene_object.h"
#include "platform/testing/world_fixture.h"

namespace eng::testing {

// Counts the events it handles, by name; ignores names it was not told about.
class EventRecorder final : public Behaviour, public AnimationEventReceiver {
public:
    std::vector<std::string> handles = {"Kick", "WeaponShoot"};
    std::vector<std::string> calls;
    std::vector<AnimationEventArgs> args;
    bool OnAnimationEvent(std::string_view function, const AnimationEventArgs& a) override {
        for (const auto& h : handles) {
            if (h == function) {
                calls.emplace_back(function);
                args.push_back(a);
                return true;
            }
        }
        return false;
    }
    int Count(std::string_view name) const {
        int n = 0;
        for (const auto& c : calls) {
            n += c == name ? 1 : 0;
        }
        return n;
    }
};

// A clip holding `property` of `path` at `value` for `length` seconds.
inline AnimationClipPtr HoldClip(const std::string& name, const std::string& path, const std::string& property,
                                 float value, float length = 1.0f, WrapMode wrap = WrapMode::Loop) {
    AnimationClipDesc d;
    d.name = name;
    d.length = length;
    d.wrapMode = wrap;
    d.curves.push_back({path, property, false, AnimationCurve::Constant(0, length, value)});
    auto clip = AnimationClip::Create(d);
    EXPECT_TRUE(clip.IsOk()) << clip.Message();
    return *clip;
}

class RobotTest : public WorldTest {
protected:
    RobotTest() {
        robot = CreateObject("Robot");
        body = CreateObject("Body", &robot->Transform());
        arm = CreateObject("Arm", &body->Transform());
        legs = CreateObject("Legs", &robot->Transform());
        arm->Transform().SetLocalPosition({1, 2, 3});
    }
    SceneObject* robot;
    SceneObject* body;
    SceneObject* arm;
    SceneObject* legs;
};

} // namespace eng::testing
