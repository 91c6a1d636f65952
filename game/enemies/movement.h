#pragma once
// An enemy's legs: it walks back and forth along its patrol path, stands, or pursues a target with the
// navigation agent on its object. The enemy kinds choose the state; Movement carries it out once per
// frame and reports every SetState through onStateChanged (the kinds pick animations from it).
//
// Patrol (OnPath): the node is placed on the path directly, `pathSpeed` units per second along it,
// turning back 0.1 before either end. With delayToMove > 0 the enemy stands that many seconds at each
// end first. A stand is armed again only once the enemy left the 0.1 radius of the end it stood at, so
// a slow step that stays inside it does not start a second stand. Any SetState made while a stand is
// pending (a pursuit, a hit) cancels the stand: its end never overrides a later state.
//
// Pursuit (Following): every agentDestinationDelay seconds the agent's destination is renewed to a
// point short of the target (enemyStopDistance, or 0.1 for a station), at `followSpeed`; the catch is
// checked on those frames only. A turning-only pursuer (onlyLookAt) turns toward the target instead,
// does not walk, and checks the catch every frame. Directions, stops and the catch distance are
// measured on the ground plane, since the agent walks on the mesh below the target's origin (the
// robot's centre is higher than an enemy's feet). Arriving at a station snaps the node to the station's
// exact pose and holds it there while Following. A target that is gone is replaced by the robot.
//
// Outside Following the agent neither walks nor moves the node: it is stopped, and only follows the
// node (warped to it after each patrol step), so a standing enemy keeps the path's height instead of
// the mesh's and is not walked on. A walking pursuit takes the agent up again from wherever the node
// is then.
//
// Speeds and delays come from Config::StaticData() (game/config/config.h). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/helpers/spline.h"
#include "framework/ui/base.h"
#include "game/enemies/session_point.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"
#include "platform/navigation/nav_mesh_agent.h"

namespace Orra {

enum class MovementState : std::int32_t { Standing = 0, OnPath = 1, Following = 2 };

// The patrol of one node along one path.
class PathMovement {
public:
    static constexpr float kEndMargin = 0.1f; // units before an end where the walk turns back

    // Takes the path's markers as they are now; the walk starts at distance 0, direction not chosen.
    PathMovement(eng::Transform& node, Torvik::Spline& path);

    int direction = 0;                    // +1 forward, -1 backward, 0 before the first step
    Torvik::Spline::Section::Point point; // the last point sampled, in world space
    eng::Ref<Torvik::Spline> path;
    std::vector<eng::Ref<Torvik::SplinePoint>> splinePoints;
    bool standing = false; // the node is within kEndMargin of the first or the last marker

    float PathPosition() const { return pathPosition_; }
    void SetPathPosition(float distance) { pathPosition_ = distance; }
    // Distance per frame: pathSpeed times this frame's duration.
    static float Speed();

    // One step: turn at the ends, advance, place and turn the node along the path.
    void Move();

private:
    bool NearEnd(eng::Vector3 position) const;

    eng::Ref<eng::SceneObject> node_;
    float pathPosition_ = 0;
};

// The pursuit of one target by one node, walking with its agent or only turning.
class Following {
public:
    static constexpr float kCatchDistance = 0.05f; // units from the destination that count as caught
    static constexpr float kStationStop = 0.1f;    // units short of a station
    static constexpr float kTurnRate = 5;          // share of the remaining turn per second
    static constexpr float kAgentAcceleration = 5; // units per second squared

    Following() = default;
    // For `node`, walking with `agent` (may be null: the node can then only turn); sets the agent's
    // acceleration and a stopping distance of 0 (the agent must reach the destination for a catch).
    Following(eng::SceneObject& node, eng::NavMeshAgent* agent);

    bool onlyLookAt = false;
    bool targetIsSessionPoint = false;
    eng::Ref<eng::SceneObject> target;
    eng::Ref<eng::NavMeshAgent> agent;
    std::function<void()> onCatchTarget;
    bool targetCaught = false;
    float timer = 0; // seconds since the destination was renewed

    // A pose followed when `target` is gone (a station whose spawn point was destroyed).
    void SetTargetPose(eng::Vector3 position, eng::Quaternion rotation);
    void ClearTargetPose() { hasPose_ = false; }
    // A live target object, or a kept pose.
    bool HasTarget() const { return target.Alive() || hasPose_; }

    void SetAction(std::function<void()> onTargetCaught) { onCatchTarget = std::move(onTargetCaught); }
    // One frame of the pursuit.
    void Follow();

private:
    eng::Vector3 TargetPosition() const;
    // Arrived at a station: the node on the station's exact pose, the agent stopped there.
    void HoldAtStation(eng::Transform& self, eng::NavMeshAgent* walker) const;
    eng::Quaternion TargetRotation() const;

    eng::Ref<eng::SceneObject> node_;
    bool hasPose_ = false;
    eng::Vector3 posePosition_;
    eng::Quaternion poseRotation_ = eng::Quaternion::Identity();
};

class Movement : public Torvik::Base {
public:
    float delayToMove = 0; // seconds to stand at each end of the path; 0: never stands
    ENG_FIELDS(delayToMove)

    eng::Event<MovementState> onStateChanged; // raised on every SetState, changed or not

    MovementState State() const { return state_; }
    // Takes the agent of its object, starts a new pursuit record, then SetPath(path).
    Movement& Setup(Torvik::Spline* path);
    // None: no patrol and Standing; else a new patrol on `path` and OnPath.
    void SetPath(Torvik::Spline* path);
    // OnPath without a patrol becomes Standing. Cancels a pending stand.
    void SetState(MovementState state);
    // A new target; the state is not changed. A null target is replaced by the robot on the next frame.
    void SetTargetToFollow(eng::SceneObject* target, bool onlyLookAt, std::function<void()> onTargetCaught,
                           bool isSessionPoint);
    void FollowPlayer(bool onlyLookAt, std::function<void()> onTargetCaught, bool isSessionPoint);
    // Takes the station's path, then walks to the station (to its kept pose once its object is gone).
    void SetPointToMove(const SessionPoint& point, std::function<void()> onTargetCaught);
    void ResetFollowing() { following_.targetCaught = false; }
    bool IsLookAt() const { return following_.onlyLookAt; }
    PathMovement* GetPathMovement() { return pathMovement_.get(); }
    Following& GetFollowing() { return following_; }
    // A stand at a path end is under way.
    bool StandingInPath() const { return standingInPath_; }

    void Awake() override;
    void Update() override;

private:
    // Once per frame: the work of the current state.
    void CheckState();
    void ApplyState(MovementState state);
    void CancelStand();

    std::unique_ptr<PathMovement> pathMovement_;
    Following following_;
    eng::Ref<eng::NavMeshAgent> agent_;
    MovementState state_ = MovementState::Standing;
    bool standingInPath_ = false;
    bool standArmed_ = true; // cleared by a stand, set again once the walk leaves the end
    eng::RoutineHandle stand_;
};

} // namespace Orra
