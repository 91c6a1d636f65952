// The example controllers under content/ (enemy, robot, elevator) load, bind every curve to the
// model's child nodes and play the motions and events the gameplay code relies on.

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/animation/animator.h"
#include "platform/base/log.h"
#include "tests/platform/animation/animation_test_helpers.h"

namespace eng::testing {
namespace {

AnimatorControllerPtr LoadContent(const char* file) {
    const auto path = std::filesystem::path(__FILE__).parent_path() / "content" / file;
    auto controller = AnimatorController::Load(path.string());
    EXPECT_TRUE(controller.IsOk()) << controller.Message();
    return controller.IsOk() ? *controller : nullptr;
}

class ContentTest : public WorldTest {
protected:
    // A model with the named children; returns its root.
    SceneObject* Model(std::initializer_list<const char*> parts) {
        SceneObject* root = CreateObject("Model");
        for (const char* part : parts) {
            CreateObject(part, &root->Transform());
        }
        return root;
    }
    void Run(Animator& a, float seconds) {
        for (float t = 0; t < seconds; t += 0.0625f) {
            a.Advance(0.0625f);
        }
    }
};

TEST_F(ContentTest, EnemyStatesFollowTheIntegerAndFireKickAndWeaponShoot) {
    LogCapture log;
    SceneObject* enemy = Model({"Body", "Head", "ArmL", "ArmR", "LegL", "LegR"});
    auto* recorder = enemy->AddComponent<EventRecorder>();
    auto* animator = enemy->AddComponent<Animator>();
    animator->SetController(LoadContent("enemy_controller.json"));
    const char* states[] = {"Idle", "Walking", "Running", "Hitting", "Aiming", "Damaging"};
    for (int state = 5; state >= 0; --state) {
        animator->SetInteger("state", state);
        Run(*animator, 1.0f);
        EXPECT_TRUE(animator->IsInState(states[state])) << state;
    }
    EXPECT_EQ(recorder->Count("Kick"), 2);        // two strikes of 0.5 s in one second
    EXPECT_EQ(recorder->Count("WeaponShoot"), 1); // one shot of the 0.8 s aim
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(ContentTest, RobotSwitchesModesAndTogglesItsGun) {
    LogCapture log;
    SceneObject* robot = Model({"Body", "Blades", "Gun"});
    SceneObject* gun = robot->FindChild("Gun");
    gun->SetActive(false);
    auto* animator = robot->AddComponent<Animator>();
    animator->SetController(LoadContent("robot_controller.json"));
    Run(*animator, 0.5f);
    EXPECT_TRUE(animator->IsInState("Cleaner"));
    animator->SetBool("killing", true);
    Run(*animator, 0.5f);
    EXPECT_TRUE(animator->IsInState("Killer"));
    animator->SetTrigger("GunTrigger");
    Run(*animator, 0.5f);
    EXPECT_TRUE(animator->IsInState("GunOut"));
    EXPECT_TRUE(gun->ActiveSelf());
    EXPECT_NEAR(gun->Transform().LocalScale().x, 1.0f, 1e-4f);
    animator->SetBool("killing", false);
    animator->SetTrigger("GunTrigger");
    Run(*animator, 0.6f);
    EXPECT_FALSE(gun->ActiveSelf());
    EXPECT_TRUE(animator->IsInState("Cleaner")); // GunIn leaves at its end
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(ContentTest, ElevatorDoorsToggleOnTheirTrigger) {
    SceneObject* elevator = Model({"DoorL", "DoorR"});
    auto* animator = elevator->AddComponent<Animator>();
    animator->SetController(LoadContent("elevator_controller.json"));
    Run(*animator, 1.0f);
    const float closed = elevator->FindChild("DoorR")->Transform().LocalPosition().x;
    animator->SetTrigger("switch_door");
    Run(*animator, 1.0f);
    EXPECT_TRUE(animator->IsInState("Open"));
    EXPECT_GT(elevator->FindChild("DoorR")->Transform().LocalPosition().x, closed + 0.5f);
    animator->SetTrigger("switch_door");
    Run(*animator, 1.0f);
    EXPECT_FLOAT_EQ(elevator->FindChild("DoorR")->Transform().LocalPosition().x, closed);
}

} // namespace
} // namespace eng::testing
