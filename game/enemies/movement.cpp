#include "game/enemies/movement.h"

#include <utility>

#include "framework/helpers/transform_ex.h"
#include "game/config/config.h"
#include "game/enemies/enemy_world.h"
#include "platform/base/log.h"
#include "platform/core/time.h"

namespace Orra {

// --- PathMovement ---

PathMovement::PathMovement(eng::Transform& node, Torvik::Spline& spline) : path(&spline), node_(&node.SceneObject()) {
    for (Torvik::SplinePoint* p : spline.Points()) {
        splinePoints.emplace_back(p);
    }
}

float PathMovement::Speed() {
    return Config::StaticData().enemySpeeds.pathSpeed * eng::Time::DeltaTime();
}

bool PathMovement::NearEnd(eng::Vector3 position) const {
    // A path without markers has no ends to stand at.
    if (splinePoints.empty()) {
        return false;
    }
    for (const eng::Ref<Torvik::SplinePoint>* end : {&splinePoints.front(), &splinePoints.back()}) {
        if (const Torvik::SplinePoint* p = end->Get();
            p != nullptr && eng::Vector3::Distance(position, p->Transform().Position()) < kEndMargin) {
            return true;
        }
    }
    return false;
}

void PathMovement::Move() {
    Torvik::Spline* spline = path.Get();
    eng::SceneObject* node = node_.Get();
    if (spline == nullptr || node == nullptr) {
        return;
    }
    if (pathPosition_ > spline->Length() - kEndMargin) {
        direction = -1;
    } else if (pathPosition_ < kEndMargin) {
        direction = 1;
    }
    pathPosition_ += Speed() * static_cast<float>(direction);
    point = spline->GetPoint(pathPosition_);
    eng::Transform& t = node->Transform();
    // Looking along a zero direction (a path without sections) keeps the current rotation.
    Torvik::TransformEx::LookDirection(&t, point.forward * static_cast<float>(direction), point.upward);
    t.SetPosition(point.position);
    standing = NearEnd(t.Position());
}

// --- Following ---

namespace {
eng::Vector3 Flat(eng::Vector3 v) {
    return {v.x, 0, v.z};
}
} // namespace

Following::Following(eng::SceneObject& node, eng::NavMeshAgent* navAgent)
    : agent(navAgent), timer(Config::StaticData().agentDestinationDelay), node_(&node) {
    if (navAgent != nullptr) {
        navAgent->SetAcceleration(kAgentAcceleration);
        // The catch needs the agent on its destination: the stop short of the target is ours.
        navAgent->SetStoppingDistance(0);
    }
}

void Following::SetTargetPose(eng::Vector3 position, eng::Quaternion rotation) {
    hasPose_ = true;
    posePosition_ = position;
    poseRotation_ = rotation;
}

eng::Vector3 Following::TargetPosition() const {
    const eng::SceneObject* t = target.Get();
    return t != nullptr ? t->Transform().Position() : posePosition_;
}

eng::Quaternion Following::TargetRotation() const {
    const eng::SceneObject* t = target.Get();
    return t != nullptr ? t->Transform().Rotation() : poseRotation_;
}

void Following::HoldAtStation(eng::Transform& self, eng::NavMeshAgent* walker) const {
    self.SetPositionAndRotation(TargetPosition(), TargetRotation());
    if (walker != nullptr && walker->UpdatePosition()) {
        // The agent stops where the node stands instead of pulling it down onto the mesh.
        walker->ResetPath();
        walker->SetUpdatePosition(false);
        walker->Warp(self.Position());
    }
}

void Following::Follow() {
    eng::SceneObject* node = node_.Get();
    if (node == nullptr || !HasTarget()) {
        return;
    }
    eng::Transform& self = node->Transform();
    eng::NavMeshAgent* walker = agent.Get();
    if (targetCaught && targetIsSessionPoint) {
        HoldAtStation(self, walker);
        return;
    }
    const Model::StaticModel& config = Config::StaticData();
    const eng::Vector3 goal = TargetPosition();
    // On the ground plane: the agent walks on the mesh whatever the height of the target's origin.
    const eng::Vector3 toGoal = Flat(goal - self.Position());
    const float stop = targetIsSessionPoint ? kStationStop : config.enemyStopDistance;
    // Normalized() of a zero vector is zero: a pursuer right below its target aims at the target itself.
    const eng::Vector3 destination = goal - toGoal.Normalized() * stop;

    if (onlyLookAt) {
        if (toGoal.SqrMagnitude() > 0) {
            const eng::Quaternion look = eng::Quaternion::LookRotation(toGoal, eng::Vector3::Up());
            self.SetRotation(eng::Quaternion::Slerp(self.Rotation(), look, eng::Time::DeltaTime() * kTurnRate));
        }
        if (walker != nullptr) {
            walker->SetSpeed(0);
            walker->SetUpdateRotation(false); // the turn is this pursuit's, not the braking agent's
        }
    } else if (timer < config.agentDestinationDelay) {
        timer += eng::Time::DeltaTime();
        return;
    } else {
        timer = 0;
        if (walker != nullptr) {
            if (!walker->UpdatePosition()) {
                // It stood or patrolled: the walk starts wherever the node is now.
                walker->Warp(self.Position());
                walker->SetUpdatePosition(true);
            }
            walker->SetDestination(destination);
            walker->SetUpdateRotation(true);
            walker->SetSpeed(config.enemySpeeds.followSpeed);
        }
    }

    if (!targetCaught) {
        if (Flat(destination - self.Position()).Magnitude() >= kCatchDistance) {
            return;
        }
        eng::Log::Info("OnCatchTarget");
        targetCaught = true;
        if (onCatchTarget) {
            // The action may replace itself (SetAction): call a copy.
            const std::function<void()> action = onCatchTarget;
            action();
        }
    }
    if (targetCaught && targetIsSessionPoint) {
        HoldAtStation(self, walker);
    }
}

// --- Movement ---

void Movement::Awake() {
    // Placed enemies may never get a Setup: they still have a pursuit record.
    agent_ = SceneObject().GetComponent<eng::NavMeshAgent>();
    following_ = Following(SceneObject(), agent_.Get());
}

Movement& Movement::Setup(Torvik::Spline* path) {
    agent_ = SceneObject().GetComponent<eng::NavMeshAgent>();
    following_ = Following(SceneObject(), agent_.Get());
    SetPath(path);
    return *this;
}

void Movement::SetPath(Torvik::Spline* path) {
    if (path == nullptr) {
        pathMovement_.reset();
        SetState(MovementState::Standing);
        return;
    }
    pathMovement_ = std::make_unique<PathMovement>(Transform(), *path);
    standArmed_ = true;
    SetState(MovementState::OnPath);
    standingInPath_ = false;
}

void Movement::SetState(MovementState state) {
    CancelStand();
    ApplyState(state);
}

void Movement::CancelStand() {
    if (stand_) {
        StopRoutine(stand_);
        stand_ = {};
    }
    standingInPath_ = false;
}

void Movement::ApplyState(MovementState state) {
    if (state == MovementState::OnPath && pathMovement_ == nullptr) {
        state = MovementState::Standing;
    }
    state_ = state;
    if (eng::NavMeshAgent* a = agent_.Get(); a != nullptr && state != MovementState::Following) {
        if (a->HasPath()) {
            a->ResetPath();
        }
        // The node keeps the path's height, not the mesh's: the agent only follows the node, until a
        // pursuit walks again.
        a->SetUpdatePosition(false);
    }
    onStateChanged.Invoke(state);
}

void Movement::SetTargetToFollow(eng::SceneObject* target, bool onlyLookAt, std::function<void()> onTargetCaught,
                                 bool isSessionPoint) {
    following_.targetCaught = false;
    following_.target = target;
    following_.ClearTargetPose();
    following_.onlyLookAt = onlyLookAt;
    following_.targetIsSessionPoint = isSessionPoint;
    following_.timer = Config::StaticData().agentDestinationDelay;
    following_.SetAction(std::move(onTargetCaught));
}

void Movement::FollowPlayer(bool onlyLookAt, std::function<void()> onTargetCaught, bool isSessionPoint) {
    SetTargetToFollow(EnemyWorld::RobotObject(), onlyLookAt, std::move(onTargetCaught), isSessionPoint);
}

void Movement::SetPointToMove(const SessionPoint& point, std::function<void()> onTargetCaught) {
    SetPath(point.spline.Get());
    SetTargetToFollow(point.root.Get(), false, std::move(onTargetCaught), true);
    following_.SetTargetPose(point.position, point.rotation);
    SetState(MovementState::Following);
}

void Movement::Update() {
    CheckState();
}

void Movement::CheckState() {
    switch (state_) {
    case MovementState::Following:
        if (!following_.HasTarget()) {
            following_.target = EnemyWorld::RobotObject();
        }
        following_.Follow();
        break;
    case MovementState::OnPath: {
        PathMovement* patrol = pathMovement_.get();
        if (patrol == nullptr) {
            break;
        }
        if (patrol->standing && delayToMove != 0 && !standingInPath_ && standArmed_) {
            eng::Log::Info("AAA");
            standingInPath_ = true;
            standArmed_ = false;
            ApplyState(MovementState::Standing);
            if (standingInPath_) { // a listener's own SetState already ended this stand
                stand_ = DelayCall(delayToMove, [this] {
                    stand_ = {};
                    if (PathMovement* p = pathMovement_.get()) {
                        p->standing = false;
                    }
                    standingInPath_ = false;
                    ApplyState(MovementState::OnPath);
                });
            }
        }
        if (!standingInPath_ && state_ == MovementState::OnPath) {
            patrol->Move();
            if (eng::NavMeshAgent* a = agent_.Get()) {
                a->Warp(Transform().Position()); // other agents avoid the enemy where it walks
            }
            if (!patrol->standing) {
                standArmed_ = true;
            }
        }
        break;
    }
    case MovementState::Standing:
        break;
    }
}

} // namespace Orra
