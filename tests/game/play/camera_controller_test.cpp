// The camera rig: the opening flight from the elevator to the robot and what ends it, the blend of
// each state's setting (rage included), angles that never flip, and the shipped framing on a
// portrait phone screen.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ui/game_manager.h"
#include "framework/ui/game_state.h"
#include "game/config/config.h"
#include "game/config/play_info.h"
#include "game/play/camera_controller.h"
#include "game/play/level_config.h"
#include "game/play/level_objects.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "platform/core/time.h"
#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"
#include "platform/render/camera.h"
#include "platform/resources/component_registry.h"
#include "tests/game/play/level_fixture.h"

namespace Orra {
namespace {

// A level with the robot's spawn point and the elevator 10 m apart, and no enemies.
std::string FlightLevel(const std::string& name, const std::string& root) {
    // `root` is pasted in as raw JSON, so it must be one or more complete component objects
    // without the surrounding brackets. The spawn point and the elevator differ by 6 in x and 8 in
    // z, which gives the 10 m.
    return R"({"format": 1, "root": {"id": 1, "name": ")" + name + R"(", "components": [)" + root + R"(],
  "children": [
    {"id": 2, "name": "PlayerSpawn", "transform": {"position": [0, 0, -3]},
     "components": [{"type": "PlayerSpawnPoint"}]},
    {"id": 3, "name": "Elevator", "transform": {"position": [6, 0, 5]}, "components": [{"type": "Elevator"}]}]}})";
}

bool Finite(eng::Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The camera is a child of the rig: the flight tests follow the rig's position, while the setting
// tests read the camera's field of view and direction.
class CameraControllerTest : public testing::LevelTest {
protected:
    CameraControllerTest() {
        // Both levels are written before Index() runs; a test that adds content later has to call
        // Index() again.
        content_.Write("Levels/CampaignLevels/Fixture_1.json", FlightLevel("Flight_1", R"({"type": "LevelConfig"})"))
            .Write("Levels/BonusLevels/Bonus_1.json", FlightLevel("Bonus_1", R"({"type": "BonusLevelConfig"})"));
        Index();
        eng::SceneObject* rig = World().CreateObject("Camera Rig");
        controller_ = rig->AddComponent<CameraController>();
        eng::SceneObject* camera = World().CreateObject("Main Camera", &rig->Transform());
        camera->SetTag("MainCamera");
        camera_ = camera->AddComponent<eng::Camera>();
        camera_->SetAspect(1080.0f / 1920.0f);
    }

    // Builds the level of `mode`; the frame after the build is the first the camera sees.
    void BuildLevel(Info::Level::Mode mode) {
        // The level config appears some frames after the reset, so this steps until it exists and
        // returns right then. Callers can therefore read the clock straight afterwards as the
        // build time.
        ResetGame(mode);
        while (Playground::LevelConfig() == nullptr) {
            Step();
        }
    }
    // Dereferences without a null check, so use it only after BuildLevel().
    Player& Robot() { return *PlayInfo::PlayerObject().Get(); }
    eng::Vector3 Rig() const { return controller_->Transform().Position(); }

    CameraController* controller_ = nullptr;
    eng::Camera* camera_ = nullptr;
};

struct FlightCase {
    Info::Level::Mode mode;
    double flight; // seconds from leaving the elevator to reaching the robot
    double idle;   // seconds from the build to Idle
};

TEST_F(CameraControllerTest, TheOpeningFlightWaitsFliesRestsAndEndsInIdle) {
    for (const FlightCase& c :
         {FlightCase{Info::Level::Mode::Campaign, 1, 2.5}, FlightCase{Info::Level::Mode::Bonus, 2, 5.5}}) {
        SCOPED_TRACE(c.idle);
        // Starting from a turned rig makes the Identity check below meaningful: the turn has to be
        // cleared before the flight starts.
        controller_->Transform().SetRotation(eng::Quaternion::Euler(0, 120, 0)); // the front camera's turn
        BuildLevel(c.mode);
        const double built = eng::Time::GetTime();
        const eng::Vector3 elevator =
            Playground::LevelConfig()->SceneObject().GetComponentInChildren<Elevator>()->Transform().Position();
        const eng::Vector3 robot = Robot().Transform().Position();
        // -1 means "not seen yet"; real values are seconds since the build and so never negative.
        double left = -1, arrived = -1;
        // The 10 s limit is well past the longest expected run of 5.5 s, so a flight that never
        // ends fails the state check below instead of looping forever.
        while (Playground::State() == PlayingState::BeforeIdle && eng::Time::GetTime() - built < 10) {
            Step();
            const double now = eng::Time::GetTime() - built;
            if (left < 0 && (Rig() - elevator).Magnitude() > 1e-3f) {
                left = now;
            }
            if (arrived < 0 && (Rig() - robot).Magnitude() < 1e-3f) {
                arrived = now;
            }
            // Once arrived, the rig must hold at the robot; before leaving, it must stay on the
            // elevator, unturned. Between the two, nothing is asserted, as the path itself is
            // free.
            if (arrived >= 0) {
                ASSERT_LT((Rig() - robot).Magnitude(), 1e-3f) << "back at the elevator at " << now << " s";
            } else if (left < 0) {
                ASSERT_LT((Rig() - elevator).Magnitude(), 1e-3f);
                ASSERT_EQ(controller_->Transform().Rotation(), eng::Quaternion::Identity());
            }
        }
        EXPECT_EQ(Playground::State(), PlayingState::Idle);
        // Times are sampled once per step, so each can be a little late; the 0.05 s margin absorbs
        // that. In the campaign case, a 1 s flight within 2.5 s leaves 1.5 s for the wait and the
        // rest together.
        EXPECT_NEAR(left, Config::StaticData().beforeIdleDuration, 0.05);
        EXPECT_NEAR(arrived - left, c.flight, 0.05);
        EXPECT_NEAR(eng::Time::GetTime() - built, c.idle, 0.05);
        EXPECT_NEAR(camera_->fieldOfView, Config::StaticData().beforeIdleCamera.FOV, 1e-4f);
    }
}

// Stands in for the playing screen: the flight knows it by its class name.
class State_Playing : public Torvik::GameState {};

// Play that started during the flight, by the playground's state or by the playing screen being
// open, is left as it is when the flight ends.
TEST_F(CameraControllerTest, TheEndOfTheFlightLeavesAPlayStartedMeanwhile) {
    // The string registered here must match the template's "type", and the template's file name
    // matches the class name. The fixture indexed its content before this template existed, hence
    // the second Index().
    eng::ComponentRegistry::Global().RegisterWithoutFields<State_Playing>("CameraTestPlayingScreen");
    content_.Template("States/State_Playing", R"({"type": "CameraTestPlayingScreen"})");
    Index();
    struct Case {
        const char* name;
        std::function<void()> start;
        PlayingState after;
    };
    // Opening the screen does not move the playground's state, so BeforeIdle is the telling result
    // there: an undisturbed flight would have ended in Idle.
    const Case cases[] = {
        {"playground", [] { Playground::Instance().Play(); }, PlayingState::Playing},
        {"screen", [] { ASSERT_NE(Torvik::GameManager::OpenState<State_Playing>(), nullptr); },
         PlayingState::BeforeIdle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildLevel(Info::Level::Mode::Campaign);
        // 1.5 s falls inside the 2.5 s campaign opening, and the 2 s that follow carry the clock
        // to 3.5 s, past its end.
        RunFor(1.5);
        ASSERT_TRUE(controller_->CinematicRunning());
        c.start();
        RunFor(2);
        EXPECT_FALSE(controller_->CinematicRunning());
        EXPECT_EQ(Playground::State(), c.after);
    }
}

TEST_F(CameraControllerTest, ThePlayingCameraBlendsAtTheRageSpeedWhileRageIsActive) {
    const Model::CameraSettingPlaying& playing = Config::StaticData().playingCamera;
    // With equal speeds the two cases would expect the same number, and the test could not tell
    // which one was used.
    ASSERT_NE(playing.blendSpeed, playing.rageBlendSpeed);
    for (const bool rage : {false, true}) {
        SCOPED_TRACE(rage);
        BuildLevel(Info::Level::Mode::Campaign);
        Playground::Instance().Play();
        if (rage) {
            Robot().ActiveRage(2);
        }
        // Starts 20 degrees under the target, so a single CheckState() should close the fraction k
        // of that gap. With k = 0.1, for example, 18 degrees would remain.
        controller_->SetFieldOfView(playing.FOV - 20);
        controller_->CheckState();
        const float k = (rage ? playing.rageBlendSpeed : playing.blendSpeed) * eng::Time::FixedDeltaTime();
        EXPECT_NEAR(camera_->fieldOfView, playing.FOV - 20 * (1 - k), 1e-3f);
    }
}

TEST_F(CameraControllerTest, TheFrontCameraTurnsTheRigWithTheRobotWithoutEverBreakingOnOppositeDirections) {
    BuildLevel(Info::Level::Mode::Campaign);
    PlayInfo::player.frontCamera = true;
    Playground::Instance().Play();
    // Rig and robot face exactly opposite ways. Halfway between (0, 0, 1) and (0, 0, -1) lies the
    // zero vector, which has no direction, so a plain blend could yield NaN here.
    controller_->Transform().SetRotation(eng::Quaternion::Identity());
    Robot().Transform().SetRotation(eng::Quaternion::LookRotation({0, 0, -1}));
    for (int step = 0; step < 10; ++step) {
        controller_->CheckState();
        ASSERT_TRUE(Finite(controller_->Transform().Forward()));
        ASSERT_TRUE(Finite(camera_->Transform().Position()));
    }
    // A sideways target has a clear way to turn, so the rig must now really get there; a dot
    // product above 0.99 means within about 8 degrees.
    Robot().Transform().SetRotation(eng::Quaternion::LookRotation({1, 0, 0}));
    for (int step = 0; step < 200; ++step) {
        controller_->CheckState();
    }
    EXPECT_GT(eng::Vector3::Dot(controller_->Transform().Forward(), {1, 0, 0}), 0.99f);
}

TEST_F(CameraControllerTest, AnglesTurnTheShortWayAndAPitchNeverReachesTheFlip) {
    BuildLevel(Info::Level::Mode::Campaign);
    Model::CameraSetting setting;
    setting.blendSpeed = 0.5f / eng::Time::FixedDeltaTime(); // half way per step
    setting.position = {0, 10, -5};
    setting.FOV = 50;

    // From 350 to 10 the short way is 20 degrees, so half a step lands on 0. Averaging the raw
    // numbers would give 180.
    controller_->SetCameraPoint(setting.position, {40, 350, 0});
    setting.rotation = {40, 10, 0};
    controller_->SetSetting(setting);
    const eng::Vector3 forward = camera_->Transform().Forward();
    EXPECT_NEAR(forward.x, 0, 1e-4f) << "through 0°, not 180°";
    // forward.x is near 0 at a yaw of 180 as well, so only the sign of z tells the two apart.
    EXPECT_GT(forward.z, 0);

    // Each pitch lies beyond straight up or down: at 95 unclamped, forward.z would be cos 95°,
    // about -0.09. Thirty half steps leave almost nothing of the gap, so the limit is tested at
    // rest.
    for (const float pitch : {95.0f, 180.0f, -120.0f}) {
        SCOPED_TRACE(pitch);
        setting.rotation = {pitch, 0, 0};
        for (int step = 0; step < 30; ++step) {
            controller_->SetSetting(setting);
        }
        EXPECT_LE(std::abs(controller_->CameraAngles().x), CameraController::kMaxPitch);
        EXPECT_GT(camera_->Transform().Forward().z, 0) << "a flipped camera looks backward";
    }
}

// The shipped settings: pitches the controller keeps as written, and the playing view on a
// 1080 × 1920 screen with the robot (0.8 m across) about a twelfth of the width, low enough that the
// room ahead of it shows.
TEST_F(CameraControllerTest, TheShippedSettingsFrameTheRobotForAPortraitScreen) {
    const Model::StaticModel& data = Config::StaticData();
    // The cast is needed because a braced list must hold one pointer type, and the playing setting
    // has its own.
    for (const Model::CameraSetting* s :
         {&data.beforeIdleCamera, &data.idleCamera, static_cast<const Model::CameraSetting*>(&data.playingCamera),
          &data.frontPlayingCamera, &data.endCamera, &data.shopCamera}) {
        // DeltaAngle folds the written angle into the half turn either side of 0, so a pitch of
        // 350 counts as -10.
        EXPECT_LT(std::abs(eng::Mathf::DeltaAngle(0, s->rotation.x)), 90.0f);
        EXPECT_GT(s->blendSpeed, 0);
    }

    // With the rig at the origin and unturned, the camera's local setting is also its world
    // placement, and the points below are relative to a robot standing at the origin.
    controller_->Transform().SetPositionAndRotation(eng::Vector3::Zero(), eng::Quaternion::Identity());
    controller_->SetCameraPoint(data.playingCamera.position, data.playingCamera.rotation);
    controller_->SetFieldOfView(data.playingCamera.FOV);
    // Viewport coordinates run from 0 to 1, so the x distance between the robot's two sides is its
    // share of the screen width. A twelfth is about 0.083, inside the allowed 0.071 to 0.1.
    const eng::Vector3 left = camera_->WorldToViewportPoint({-0.4f, 0.3f, 0});
    const eng::Vector3 right = camera_->WorldToViewportPoint({0.4f, 0.3f, 0});
    const float share = right.x - left.x;
    EXPECT_GT(share, 1.0f / 14);
    EXPECT_LT(share, 1.0f / 10);
    EXPECT_LT(left.y, 0.45f) << "the robot sits below the middle";
    const eng::Vector3 ahead = camera_->WorldToViewportPoint({0, 0, 6});
    EXPECT_LT(ahead.y, 1) << "6 m of room ahead is on screen";
    const eng::Vector3 behind = camera_->WorldToViewportPoint({0, 0, -2});
    EXPECT_GT(behind.y, 0) << "and some behind";
}

} // namespace
} // namespace Orra
