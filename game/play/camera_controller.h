#pragma once
// The camera rig of the game scene: a rig object that follows the robot, with the scene's main
// camera as its child. Each playground state has its camera setting in the configuration
// (StaticData: beforeIdleCamera, idleCamera, playingCamera, frontPlayingCamera, endCamera,
// shopCamera: the camera's local pose in the rig, its field of view and a blend speed); every fixed
// step the camera eases toward the setting of the current state and the rig toward the robot.
//
// When a level has been built (the playground in BeforeIdle) the rig waits at the exit elevator,
// then flies to the robot (the opening flight, a routine of this component), and at its end puts
// the playground into Idle unless play already started and shows the current screen.
//
// The fixed steps put the rig back at the elevator while the flight waits to start; the flight
// moves it from the frame's routine pass, after the fixed steps and before rendering, so the
// flight is what is drawn. Once the flight moves, the rig is its own until the next level.
//
// The camera's angles are kept here, not read back from its rotation: a read-back decomposition
// wraps to [0, 360) and flips at a pitch of 90°, so the pitches of the settings are clamped into
// ±kMaxPitch.

#include "framework/ui/base.h"
#include "game/config/config.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/math/vector.h"
#include "platform/render/camera.h"

namespace Orra {

class LevelConfig;

class CameraController : public Torvik::Base {
public:
    static constexpr float kMaxPitch = 89; // degrees either way
    // The screen state during which the end of the flight leaves the playground alone.
    static constexpr const char* kPlayingStateName = "State_Playing";

    // The main camera, made a child of the rig on first use; null when the scene has none.
    eng::Camera* Camera();

    void FixedUpdate() override { CheckState(); }
    // One step of the current state's camera (see the header comment); nothing without a robot or
    // a camera. A state outside PlayingState throws std::out_of_range.
    void CheckState();
    // The camera's local position and Euler angles (degrees), at once.
    void SetCameraPoint(eng::Vector3 position, eng::Vector3 angles);
    void SetFieldOfView(float value);
    // Eases the field of view, the camera's local pose and the rig's position toward the setting
    // and the robot by k = speed × fixed step (clamped to [0, 1]), where the speed is
    // `rageBlendSpeed` with `applyRageSpeed`, else the setting's blendSpeed. Angles turn the short way.
    void SetSetting(const Model::CameraSetting& setting, bool applyRageSpeed = false, float rageBlendSpeed = 0);
    // The opening flight from the rig's position to `targetPosition`: beforeIdleDuration seconds of
    // waiting, 1 s of flight (campaign and challenge) or 2 s and 2 s of rest on the target (bonus),
    // half of beforeIdleDuration, then Idle and the screens.
    eng::Routine DoCinematic(eng::Vector3 targetPosition);

    bool CinematicRunning() const;
    // The camera's local angles as this controller keeps them.
    eng::Vector3 CameraAngles() const { return angles_; }

private:
    static eng::Vector3 ClampPitch(eng::Vector3 angles);

    eng::Ref<eng::Camera> mainCamera_;
    eng::Vector3 angles_;
    eng::Ref<Orra::LevelConfig> flownLevel_; // the level whose opening flight has started
    eng::RoutineHandle cinematic_;
    bool flightMoving_ = false;
};

} // namespace Orra
