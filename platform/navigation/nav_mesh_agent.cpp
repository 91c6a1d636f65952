#include "platform/navigation/nav_mesh_agent.h"

#include <algorithm>

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "platform/core/scene_object.h"
#include "platform/navigation/navigation_system.h"

namespace eng {

namespace {
constexpr int kMaxCorners = 256;
}

NavMeshAgent::~NavMeshAgent() {
    if (system_ != nullptr) {
        system_->RemoveAgent(this);
    }
}

void NavMeshAgent::OnEnable() {
    if (system_ == nullptr) {
        if (NavigationSystem* s = NavigationSystem::Of(SceneObject().World())) {
            s->AddAgent(this);
        }
    }
}

void NavMeshAgent::OnDisable() {
    if (system_ != nullptr) {
        system_->RemoveAgent(this);
    }
}

void NavMeshAgent::PushParams() {
    if (system_ == nullptr || index_ < 0 || system_->crowd_ == nullptr) {
        return;
    }
    dtCrowdAgentParams p{};
    p.radius = std::clamp(settings_.radius, 0.01f, system_->settings_.maxAgentRadius);
    p.height = std::max(settings_.height, 0.01f);
    p.maxAcceleration = std::max(settings_.acceleration, 0.0f);
    p.maxSpeed = std::max(settings_.speed, 0.0f);
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = 2;
    p.updateFlags = DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    if (settings_.autoBraking) {
        p.updateFlags |= DT_CROWD_ANTICIPATE_TURNS;
    }
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    system_->crowd_->updateAgentParameters(index_, &p);
}

void NavMeshAgent::RequestMove() {
    remainingStep_ = 0;
    dtCrowd* crowd = system_->crowd_.get();
    const float extents[3] = {2, 4, 2};
    const float target[3] = {destination_.x, destination_.y, destination_.z};
    dtPolyRef ref = 0;
    float nearest[3];
    crowd->getNavMeshQuery()->findNearestPoly(target, extents, crowd->getFilter(0), &ref, nearest);
    if (ref != 0) {
        crowd->requestMoveTarget(index_, ref, nearest);
    }
}

bool NavMeshAgent::SetDestination(Vector3 target) {
    if (!IsOnNavMesh()) {
        return false;
    }
    dtCrowd* crowd = system_->crowd_.get();
    const float extents[3] = {2, 4, 2};
    const float t[3] = {target.x, target.y, target.z};
    dtPolyRef ref = 0;
    float nearest[3];
    crowd->getNavMeshQuery()->findNearestPoly(t, extents, crowd->getFilter(0), &ref, nearest);
    if (ref == 0) {
        return false;
    }
    destination_ = {nearest[0], nearest[1], nearest[2]};
    hasDestination_ = true;
    remainingStep_ = 0;
    arrived_ = false;
    if (!stopped_) {
        crowd->requestMoveTarget(index_, ref, nearest);
    }
    return true;
}

void NavMeshAgent::ResetPath() {
    hasDestination_ = false;
    remainingStep_ = 0;
    arrived_ = false;
    if (IsOnNavMesh()) {
        system_->crowd_->resetMoveTarget(index_);
    }
}

bool NavMeshAgent::HasPath() const {
    if (!hasDestination_ || arrived_ || !IsOnNavMesh()) {
        return false;
    }
    return system_->crowd_->getAgent(index_)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavMeshAgent::PathPending() const {
    if (!hasDestination_ || arrived_ || stopped_ || !IsOnNavMesh()) {
        return false;
    }
    const unsigned char s = system_->crowd_->getAgent(index_)->targetState;
    return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

NavMeshPathStatus NavMeshAgent::PathStatus() const {
    if (!IsOnNavMesh()) {
        return NavMeshPathStatus::Invalid;
    }
    const dtCrowdAgent* ag = system_->crowd_->getAgent(index_);
    if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
        return NavMeshPathStatus::Invalid;
    }
    return ag->partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
}

float NavMeshAgent::RemainingDistance() const {
    if (!hasDestination_) {
        return std::numeric_limits<float>::infinity();
    }
    if (arrived_) {
        return std::max(0.0f, Vector3::Distance(NextPosition(), destination_));
    }
    if (!IsOnNavMesh()) {
        return std::numeric_limits<float>::infinity();
    }
    const dtCrowdAgent* ag = system_->crowd_->getAgent(index_);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) {
        return std::numeric_limits<float>::infinity();
    }
    if (remainingStep_ == system_->crowdStep_) {
        return remaining_;
    }
    // The corners along the whole corridor (the crowd keeps only the next few).
    const dtPathCorridor& corridor = ag->corridor;
    float corners[kMaxCorners * 3];
    int n = 0;
    system_->crowd_->getNavMeshQuery()->findStraightPath(ag->npos, corridor.getTarget(), corridor.getPath(),
                                                         corridor.getPathCount(), corners, nullptr, nullptr, &n,
                                                         kMaxCorners);
    float sum = 0;
    const float* from = ag->npos;
    for (int i = 0; i < n; ++i) {
        const float* to = &corners[static_cast<std::size_t>(i) * 3];
        sum += dtVdist(from, to);
        from = to;
    }
    remaining_ = sum;
    remainingStep_ = system_->crowdStep_;
    return sum;
}

void NavMeshAgent::SetIsStopped(bool stopped) {
    if (stopped_ == stopped) {
        return;
    }
    stopped_ = stopped;
    remainingStep_ = 0;
    if (!IsOnNavMesh()) {
        return;
    }
    if (stopped) {
        system_->crowd_->resetMoveTarget(index_);
    } else if (hasDestination_ && !arrived_) {
        RequestMove();
    }
}

bool NavMeshAgent::Warp(Vector3 position) {
    if (system_ == nullptr || system_->crowd_ == nullptr) {
        return false;
    }
    system_->Place(this, position);
    if (!IsOnNavMesh()) {
        return false;
    }
    if (settings_.updatePosition) {
        const Vector3 p = NextPosition();
        Transform().SetPosition({p.x, p.y + settings_.baseOffset, p.z});
        version_ = Transform().Version();
    }
    return true;
}

bool NavMeshAgent::IsOnNavMesh() const {
    if (system_ == nullptr || index_ < 0 || system_->crowd_ == nullptr) {
        return false;
    }
    const dtCrowdAgent* ag = system_->crowd_->getAgent(index_);
    return ag != nullptr && ag->active && ag->state != DT_CROWDAGENT_STATE_INVALID;
}

Vector3 NavMeshAgent::Velocity() const {
    if (!IsOnNavMesh()) {
        return Vector3::Zero();
    }
    const float* v = system_->crowd_->getAgent(index_)->vel;
    return {v[0], v[1], v[2]};
}

Vector3 NavMeshAgent::DesiredVelocity() const {
    if (!IsOnNavMesh()) {
        return Vector3::Zero();
    }
    const float* v = system_->crowd_->getAgent(index_)->dvel;
    return {v[0], v[1], v[2]};
}

Vector3 NavMeshAgent::NextPosition() const {
    if (system_ == nullptr || index_ < 0 || system_->crowd_ == nullptr) {
        return Transform().Position();
    }
    const float* p = system_->crowd_->getAgent(index_)->npos;
    return {p[0], p[1], p[2]};
}

void NavMeshAgent::SetSpeed(float speed) {
    settings_.speed = speed;
    PushParams();
}

void NavMeshAgent::SetAcceleration(float acceleration) {
    settings_.acceleration = acceleration;
    PushParams();
}

void NavMeshAgent::SetRadius(float radius) {
    settings_.radius = radius;
    PushParams();
}

void NavMeshAgent::SetAutoBraking(bool on) {
    settings_.autoBraking = on;
    PushParams();
}

} // namespace eng
