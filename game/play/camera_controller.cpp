/*
 * Drives the camera rig from the playground's state, one fixed step at a time. CheckState snaps
 * the camera's local pose while the playground is in BeforeIdle and eases it through SetSetting in
 * the other states. The first BeforeIdle step of a level also starts DoCinematic, which moves the
 * rig from the routine pass; flownLevel_ keeps it to one flight per level, and flightMoving_ tells
 * CheckState when to stop holding the rig at the elevator. Pose changes go through Camera(), which
 * finds and adopts the camera when needed, and through angles_, the source of its rotation.
 */
#include "game/play/camera_controller.h"

#include <stdexcept>
#include <string>

#include "framework/motion/ui_show_hide.h"
#include "framework/ui/game_manager.h"
#include "game/config/play_info.h"
#include "game/play/level_config.h"
#include "game/play/level_objects.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"

namespace Orra {

namespace {

Player* LiveRobot() {
    // A robot that is still referenced but no longer alive counts as none, so callers need only a
    // null check.
    Player* robot = PlayInfo::PlayerObject().Get();
    return robot != nullptr && robot->Alive() ? robot : nullptr;
}

// On the ground plane: the front camera turns the rig about the vertical only.
eng::Vector3 Flat(eng::Vector3 v) {
    return {v.x, 0, v.z};
}

bool PlayingScreenOpen() {
    // Only the front entry counts: a playing state deeper in the stack, or an empty stack, gives
    // false.
    const auto& stack = Torvik::GameManager::TypeStack();
    return !stack.empty() && stack.front().name == CameraController::kPlayingStateName;
}

} // namespace

// A cached camera that has died is replaced by the current main one, which is parented and has its
// angles read afresh, so angles_ does not carry over from the old camera.
eng::Camera* CameraController::Camera() {
    if (eng::Camera* camera = mainCamera_.Get(); camera != nullptr && camera->Alive()) {
        return camera;
    }
    eng::Camera* camera = eng::Camera::Main();
    if (camera == nullptr) {
        return nullptr;
    }
    camera->Transform().SetParent(&Transform(), true);
    mainCamera_ = camera;
    // Read back once, as the shortest signed angles, then kept here.
    const eng::Vector3 read = camera->Transform().LocalEulerAngles();
    angles_ = ClampPitch(
        {eng::Mathf::DeltaAngle(0, read.x), eng::Mathf::DeltaAngle(0, read.y), eng::Mathf::DeltaAngle(0, read.z)});
    return camera;
}

// The angle is made signed before clamping: 350 becomes -10 and stays, where clamping it directly
// would give 89. A pitch of 100 becomes 89; yaw and roll pass unchanged.
eng::Vector3 CameraController::ClampPitch(eng::Vector3 angles) {
    angles.x = eng::Mathf::Clamp(eng::Mathf::DeltaAngle(0, angles.x), -kMaxPitch, kMaxPitch);
    return angles;
}

// The handle stays set after the flight ends, so the scheduler has to be asked as well.
bool CameraController::CinematicRunning() const {
    return cinematic_ && eng::World::Current().Scheduler().IsRunning(cinematic_);
}

void CameraController::CheckState() {
    Player* robot = LiveRobot();
    // Leaving here does not mark the level as flown, so its flight starts on a later step, once
    // both robot and camera exist.
    if (robot == nullptr || Camera() == nullptr) {
        return;
    }
    const Model::StaticModel& data = Config::StaticData();
    switch (Playground::State()) {
    case PlayingState::BeforeIdle: {
        Orra::LevelConfig* level = Playground::LevelConfig();
        const bool newLevel = level != nullptr && flownLevel_.Get() != level;
        // Must precede the elevator placement below: the flag is still true from the last level's
        // flight and would keep the rig where that flight left it.
        if (newLevel) {
            flightMoving_ = false;
        }
        // The front camera may have left the rig turned, and the other states do not turn it back.
        Transform().SetRotation(eng::Quaternion::Identity());
        if (!flightMoving_) {
            if (Orra::Elevator* elevator = Playground::Elevator()) {
                Transform().SetPosition(elevator->Transform().Position());
            }
        }
        SetCameraPoint(data.beforeIdleCamera.position, data.beforeIdleCamera.rotation);
        SetFieldOfView(data.beforeIdleCamera.FOV);
        if (newLevel) {
            flownLevel_ = level;
            // An earlier flight still running would move the rig along with the new one.
            if (cinematic_) {
                StopRoutine(cinematic_);
            }
            cinematic_ = StartRoutine(DoCinematic(robot->Transform().Position()));
        }
        return;
    }
    case PlayingState::Idle:
        SetSetting(data.idleCamera);
        return;
    case PlayingState::Playing:
        if (PlayInfo::player.frontCamera) {
            SetSetting(data.frontPlayingCamera);
            const float k = eng::Mathf::Clamp01(data.frontPlayingCamera.blendSpeed * eng::Time::FixedDeltaTime());
            // Opposite directions can meet at zero: SetForward then keeps the rig's rotation.
            Transform().SetForward(
                eng::Vector3::Lerp(Flat(Transform().Forward()), Flat(robot->Transform().Forward()), k));
        } else {
            SetSetting(data.playingCamera, robot->RageActive(), data.playingCamera.rageBlendSpeed);
        }
        return;
    case PlayingState::End:
        SetSetting(data.endCamera);
        return;
    case PlayingState::Shop:
        SetSetting(data.shopCamera);
        return;
    }
    // Each case returns, so only a value outside the enumeration gets here.
    throw std::out_of_range("CameraController: playground state " +
                            std::to_string(static_cast<int>(Playground::State())));
}

void CameraController::SetCameraPoint(eng::Vector3 position, eng::Vector3 angles) {
    eng::Camera* camera = Camera();
    if (camera == nullptr) {
        return;
    }
    // Stored as well as applied, so that the next SetSetting eases on from this pose.
    angles_ = ClampPitch(angles);
    camera->Transform().SetLocalPositionAndRotation(position, eng::Quaternion::Euler(angles_));
}

void CameraController::SetFieldOfView(float value) {
    if (eng::Camera* camera = Camera()) {
        camera->fieldOfView = value;
    }
}

void CameraController::SetSetting(const Model::CameraSetting& setting, bool applyRageSpeed, float rageBlendSpeed) {
    eng::Camera* camera = Camera();
    if (camera == nullptr) {
        return;
    }
    const float speed = applyRageSpeed ? rageBlendSpeed : setting.blendSpeed;
    // A speed of 5 with a step of 0.02 s gives 0.1, a tenth of the remaining way per step; the
    // clamp stops a large product from overshooting the target.
    const float k = eng::Mathf::Clamp01(speed * eng::Time::FixedDeltaTime());
    camera->fieldOfView = eng::Mathf::Lerp(camera->fieldOfView, setting.FOV, k);
    const eng::Vector3 target = ClampPitch(setting.rotation);
    // From 170 toward -170 with k = 0.5 this gives 180, not 0.
    angles_ = {eng::Mathf::LerpAngle(angles_.x, target.x, k), eng::Mathf::LerpAngle(angles_.y, target.y, k),
               eng::Mathf::LerpAngle(angles_.z, target.z, k)};
    camera->Transform().SetLocalPositionAndRotation(
        eng::Vector3::Lerp(camera->Transform().LocalPosition(), setting.position, k), eng::Quaternion::Euler(angles_));
    if (Player* robot = LiveRobot()) {
        Transform().SetPosition(eng::Vector3::Lerp(Transform().Position(), robot->Transform().Position(), k));
    }
}

eng::Routine CameraController::DoCinematic(eng::Vector3 targetPosition) {
    // Kept in a local because the closing pause uses half of it again.
    const float wait = Config::StaticData().beforeIdleDuration;
    co_await eng::WaitForSeconds{wait};
    // Set before the first move, or the next fixed step would put the rig back at the elevator.
    flightMoving_ = true;
    const eng::Vector3 start = Transform().Position();
    // A bonus level's flight runs at half speed and rests on the robot as long again.
    const bool bonus = PlayInfo::level.IsBonus();
    const float end = bonus ? 2.0f : 1.0f;
    const float rate = bonus ? 0.5f : 1.0f;
    float t = 0;
    while (t <= end) {
        t += rate * eng::Time::DeltaTime();
        Transform().SetPosition(eng::Vector3::Lerp(start, targetPosition, t));
        co_await eng::NextFrame{};
    }
    co_await eng::WaitForSeconds{wait * 0.5f};
    // Tested after the last wait, since the screen may have changed during any of the pauses.
    if (!PlayingScreenOpen()) {
        Playground::Instance().Idle();
    }
    if (Torvik::GameState* state = Torvik::GameManager::CurrentState()) {
        Torvik::UiShowHide::ShowAll(state->SceneObject());
    }
    if (Torvik::GameState* popup = Torvik::GameManager::CurrentPopup()) {
        Torvik::UiShowHide::ShowAll(popup->SceneObject());
    }
}

} // namespace Orra
