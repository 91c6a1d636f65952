#include "platform/animation/animator.h"

#include <gtest/gtest.h>

#include "platform/animation/animated_properties.h"
#include "platform/base/log.h"
#include "tests/platform/animation/animation_test_helpers.h"

namespace eng::testing {
namespace {

// Idle holds the arm at x 0, Walk at x 10; Attack kicks at 0.5 s; Death is reached from anywhere.
const char* kRobotController = R"({
  "name": "Robot",
  "parameters": [{"name": "Go", "type": "Trigger"}, {"name": "Other", "type": "Trigger"},
                 {"name": "state", "type": "Int"}, {"name": "killing", "type": "Bool"}],
  "defaultState": "Idle",
  "states": [
    {"name": "Idle", "clip": "Idle", "transitions": [
      {"to": "Walk", "duration": 0, "conditions": [{"parameter": "Go", "mode": "If"}]},
      {"to": "Attack", "duration": 0, "conditions": [{"parameter": "killing", "mode": "If"}]}]},
    {"name": "Walk", "clip": "Walk", "transitions": [
      {"to": "Idle", "hasExitTime": true, "exitTime": 1, "duration": 0.5}]},
    {"name": "Attack", "clip": "Attack", "transitions": [
      {"to": "Idle", "duration": 0, "conditions": [{"parameter": "killing", "mode": "IfNot"}]},
      {"to": "Walk", "duration": 1, "conditions": [{"parameter": "Go", "mode": "If"}]}]},
    {"name": "Death", "clip": "Idle"}
  ],
  "anyStateTransitions": [{"to": "Death", "duration": 0, "conditions": [{"parameter": "state", "mode": "Equals", "threshold": 4}]}],
  "clips": [
    {"name": "Idle", "length": 1, "wrapMode": 2,
     "curves": [{"path": "Body/Arm", "property": "localPosition.x", "curve": {"keys": [{"time": 0, "value": 0}]}}]},
    {"name": "Walk", "length": 1, "wrapMode": 2,
     "curves": [{"path": "Body/Arm", "property": "localPosition.x", "curve": {"keys": [{"time": 0, "value": 10}]}}]},
    {"name": "Attack", "length": 1, "wrapMode": 2,
     "curves": [{"path": "Body/Arm", "property": "localPosition.x", "curve": {"keys": [{"time": 0, "value": 0}]}}],
     "events": [{"time": 0.5, "function": "Kick", "floatParameter": 2.5}]}
  ]
})";

class AnimatorTest : public RobotTest {
protected:
    AnimatorTest() {
        auto controller = AnimatorController::FromJson(kRobotController);
        EXPECT_TRUE(controller.IsOk()) << controller.Message();
        animator = robot->AddComponent<Animator>();
        animator->SetController(*controller);
        recorder = robot->AddComponent<EventRecorder>();
    }
    float ArmX() const { return arm->Transform().LocalPosition().x; }
    Animator* animator;
    EventRecorder* recorder;
};

TEST_F(AnimatorTest, TransitionFiresOnItsTriggerAndConsumesIt) {
    animator->Advance(0.125f);
    EXPECT_TRUE(animator->IsInState("Idle"));
    animator->SetTrigger("Go");
    animator->SetTrigger("Other"); // no transition from Idle tests it
    EXPECT_TRUE(animator->GetBool("Go"));
    animator->Advance(0.125f);
    EXPECT_TRUE(animator->IsInState("Walk"));
    EXPECT_FLOAT_EQ(ArmX(), 10.0f);
    EXPECT_FALSE(animator->GetBool("Go"));
    EXPECT_TRUE(animator->GetBool("Other"));
}

TEST_F(AnimatorTest, ExitTimeAndCrossFadeGiveTheBlendedPoseAtTheMidpoint) {
    animator->Play("Walk");
    animator->Advance(0.5f);
    EXPECT_FALSE(animator->IsInTransition());
    animator->Advance(0.5f); // one full pass: the exit time is reached
    EXPECT_TRUE(animator->IsInTransition());
    EXPECT_EQ(animator->NextStateName(), "Idle");
    EXPECT_FLOAT_EQ(ArmX(), 10.0f);
    animator->Advance(0.25f); // half of the 0.5 s cross-fade
    EXPECT_FLOAT_EQ(ArmX(), 5.0f);
    animator->Advance(0.25f);
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_TRUE(animator->IsInState("Idle"));
    EXPECT_FLOAT_EQ(ArmX(), 0.0f);
}

TEST_F(AnimatorTest, EventCallsItsMethodOncePerLoop) {
    animator->SetBool("killing", true);
    animator->Advance(0.125f);
    ASSERT_TRUE(animator->IsInState("Attack"));
    for (int i = 0; i < 20; ++i) {
        animator->Advance(0.125f); // 2.5 s into Attack
    }
    EXPECT_EQ(recorder->Count("Kick"), 3);
    ASSERT_FALSE(recorder->args.empty());
    EXPECT_FLOAT_EQ(recorder->args[0].floatParameter, 2.5f);
}

TEST_F(AnimatorTest, EventDoesNotFireWhenTheClipIsCutBeforeIt) {
    struct Case {
        const char* how;
        void (*cut)(Animator&);
    };
    const Case cases[] = {
        {"instant transition", [](Animator& a) { a.SetBool("killing", false); }},
        {"cross-fade away", [](Animator& a) { a.SetTrigger("Go"); }},
        {"jump to another state",
         [](Animator& a) {
             a.SetBool("killing", false);
             a.Play("Walk");
         }},
    };
    for (const Case& c : cases) {
        animator->Play("Idle");
        animator->SetBool("killing", true);
        animator->Advance(0.125f);
        ASSERT_TRUE(animator->IsInState("Attack")) << c.how;
        animator->Advance(0.25f);
        c.cut(*animator);
        for (int i = 0; i < 6; ++i) {
            animator->Advance(0.125f);
        }
        EXPECT_EQ(recorder->Count("Kick"), 0) << c.how;
        animator->SetBool("killing", false);
        animator->ResetTrigger("Go");
    }
}

TEST_F(AnimatorTest, ClipOnAChildPathMovesOnlyThatChild) {
    body->Transform().SetLocalPosition({7, 0, 0});
    animator->Play("Walk");
    EXPECT_FLOAT_EQ(ArmX(), 10.0f);
    EXPECT_FLOAT_EQ(arm->Transform().LocalPosition().y, 2.0f); // other components are left alone
    EXPECT_FLOAT_EQ(body->Transform().LocalPosition().x, 7.0f);
    EXPECT_EQ(robot->Transform().LocalPosition(), Vector3::Zero());
    EXPECT_EQ(legs->Transform().LocalPosition(), Vector3::Zero());
}

TEST_F(AnimatorTest, AnyStateTransitionTakesPriorityButDoesNotRestartItself) {
    animator->SetInteger("state", 4);
    animator->SetTrigger("Go");
    animator->Advance(0.125f);
    EXPECT_TRUE(animator->IsInState("Death"));
    const float t = animator->NormalizedTime();
    animator->Advance(0.125f);
    EXPECT_TRUE(animator->IsInState("Death"));
    EXPECT_GT(animator->NormalizedTime(), t);
    EXPECT_TRUE(animator->GetBool("Go")); // never consumed
}

TEST_F(AnimatorTest, DisabledAnimatorNeitherAdvancesNorWrites) {
    animator->Play("Walk");
    Step(3);
    const float before = animator->NormalizedTime();
    EXPECT_GT(before, 0.0f);
    animator->SetEnabled(false);
    arm->Transform().SetLocalPosition({-1, 0, 0});
    Step(3);
    EXPECT_FLOAT_EQ(animator->NormalizedTime(), before);
    EXPECT_FLOAT_EQ(ArmX(), -1.0f);
    animator->SetEnabled(true);
    Step();
    EXPECT_GT(animator->NormalizedTime(), before);
    EXPECT_FLOAT_EQ(ArmX(), 10.0f);
}

TEST_F(AnimatorTest, UnknownParametersAndUnhandledEventsWarnOnce) {
    LogCapture log;
    animator->SetFloat("nope", 1);
    animator->SetFloat("nope", 2);
    animator->SetTrigger("state"); // an Int, not a trigger
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
    log.Clear();
    recorder->handles.clear();
    animator->SetBool("killing", true);
    for (int i = 0; i < 24; ++i) {
        animator->Advance(0.125f);
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains("Kick"));
}

TEST(AnimatorController, RefusesInconsistentMachines) {
    struct Case {
        const char* what;
        const char* json;
    };
    const Case cases[] = {
        {"no states", R"({})"},
        {"unknown clip", R"({"states":[{"name":"A","clip":"Missing"}]})"},
        {"unknown default", R"({"states":[{"name":"A"}],"defaultState":"B"})"},
        {"unknown destination", R"({"states":[{"name":"A","transitions":[{"to":"B","hasExitTime":true}]}]})"},
        {"nothing to wait for", R"({"states":[{"name":"A","transitions":[{"to":"A"}]}]})"},
        {"unknown parameter",
         R"({"states":[{"name":"A","transitions":[{"to":"A","conditions":[{"parameter":"x","mode":"If"}]}]}]})"},
        {"mode unfit for type", R"({"parameters":[{"name":"x","type":"Float"}],
            "states":[{"name":"A","transitions":[{"to":"A","conditions":[{"parameter":"x","mode":"Equals"}]}]}]})"},
        {"unknown type", R"({"parameters":[{"name":"x","type":"Vector"}],"states":[{"name":"A"}]})"},
        {"duplicate state", R"({"states":[{"name":"A"},{"name":"A"}]})"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(AnimatorController::FromJson(c.json).IsOk()) << c.what;
    }
}

TEST(AnimatorController, ResolvesClipsItDoesNotHoldThroughTheResolver) {
    auto walk = HoldClip("Robot/Walk", "", "localPosition.x", 1);
    int asked = 0;
    auto controller =
        AnimatorController::FromJson(R"({"states":[{"name":"Walk","clip":"Robot/Walk"}]})", [&](std::string_view name) {
            ++asked;
            return name == "Robot/Walk" ? walk : nullptr;
        });
    ASSERT_TRUE(controller.IsOk()) << controller.Message();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ((*controller)->States()[0].clip, walk);
}

class PoseTest : public RobotTest {};

TEST_F(PoseTest, EulerCurveOnOneAxisKeepsTheAuthoredOtherAxes) {
    legs->Transform().SetLocalEulerAngles({0, 90, 0});
    auto anim = legs->AddComponent<Animator>();
    auto controller = AnimatorController::FromJson(R"({"states":[{"name":"Swing","clip":"Swing"}],
        "clips":[{"name":"Swing","length":1,"wrapMode":2,
                  "curves":[{"path":"","property":"localEulerAngles.x","curve":{"keys":[{"time":0,"value":30}]}}]}]})");
    ASSERT_TRUE(controller.IsOk()) << controller.Message();
    anim->SetController(*controller);
    anim->Advance(0.1f);
    EXPECT_TRUE(Quaternion::ApproximatelyEqual(legs->Transform().LocalRotation(), Quaternion::Euler(30, 90, 0), 0.01f));
}

TEST_F(PoseTest, ActiveFlagAndRegisteredPropertiesFollowTheirCurves) {
    struct Gauge final : Component {
        float level = 0.25f;
    };
    auto* gauge = arm->AddComponent<Gauge>();
    AnimatedProperties::Register("test.gauge", {[](SceneObject& o, float& v) {
                                                    auto* g = o.GetComponent<Gauge>();
                                                    if (g != nullptr) {
                                                        v = g->level;
                                                    }
                                                    return g != nullptr;
                                                },
                                                [](SceneObject& o, float v) { o.GetComponent<Gauge>()->level = v; }});
    auto controller = AnimatorController::FromJson(R"({"states":[{"name":"S","clip":"S"}],
        "clips":[{"name":"S","length":1,
                  "curves":[{"path":"Legs","property":"active","curve":{"keys":[{"time":0,"value":0}]}},
                            {"path":"Body/Arm","property":"test.gauge","linear":true,
                             "curve":{"keys":[{"time":0,"value":0},{"time":1,"value":1}]}}]}]})");
    ASSERT_TRUE(controller.IsOk()) << controller.Message();
    auto anim = robot->AddComponent<Animator>();
    anim->SetController(*controller);
    anim->Advance(0.5f);
    EXPECT_FALSE(legs->ActiveSelf());
    EXPECT_FLOAT_EQ(gauge->level, 0.5f);
}

} // namespace
} // namespace eng::testing
