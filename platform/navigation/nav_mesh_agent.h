#pragma once
// An agent that walks its node over the navigation mesh towards a destination, steering around
// other agents.
//
// Each fixed step the crowd moves the agent and, with `updatePosition`, the node follows (at
// `baseOffset` above the mesh); with `updateRotation` the node turns towards its horizontal motion
// at `angularSpeed`. When game code sets the node's position itself (a patrol step, a snap to a
// station), the agent is warped there before the next move instead of dragging the node back, and
// keeps walking to its destination from there.
//
// Arrival: the agent stops when its remaining distance is within `stoppingDistance`; with a
// stopping distance below 2 cm it settles exactly on the destination.
//
// Authored fields (templates): speed, angularSpeed, acceleration, stoppingDistance, radius, height,
// baseOffset, updatePosition, updateRotation, autoBraking.

#include <cstdint>
#include <limits>

#include "platform/core/component.h"
#include "platform/data/fields.h"
#include "platform/navigation/nav_mesh.h"

namespace eng {

class NavigationSystem;

class NavMeshAgent final : public Behaviour {
public:
    struct SettingsType {
        float speed = 3.5f;            // m/s
        float angularSpeed = 120.0f;   // degrees/s
        float acceleration = 8.0f;     // m/s^2
        float stoppingDistance = 0.0f; // metres
        float radius = 0.5f;           // metres, for avoidance
        float height = 2.0f;           // metres
        float baseOffset = 0.0f;       // node height above the mesh, metres
        bool updatePosition = true;
        bool updateRotation = true;
        bool autoBraking = true; // slow down when nearing the destination
        ENG_FIELDS(speed, angularSpeed, acceleration, stoppingDistance, radius, height, baseOffset, updatePosition,
                   updateRotation, autoBraking)
    };

    NavMeshAgent() = default;
    explicit NavMeshAgent(const SettingsType& settings) : settings_(settings) {}
    ~NavMeshAgent() override;

    void OnEnable() override;
    void OnDisable() override;

    // Plans towards the point of the mesh nearest to `target`; false when the agent is not on a mesh
    // or nothing of the mesh lies near the target.
    bool SetDestination(Vector3 target);
    Vector3 Destination() const { return destination_; }
    // Forgets the destination; the agent brakes to a stop.
    void ResetPath();
    bool HasPath() const;
    bool PathPending() const;
    NavMeshPathStatus PathStatus() const;
    // Along the path to the destination; 0 once arrived; infinity without a destination.
    float RemainingDistance() const;

    // Stops (braking) while keeping the destination; resuming walks on to it.
    bool IsStopped() const { return stopped_; }
    void SetIsStopped(bool stopped);

    // Moves the agent (and, with updatePosition, its node) to the mesh point nearest `position`.
    bool Warp(Vector3 position);
    bool IsOnNavMesh() const;

    Vector3 Velocity() const;
    Vector3 DesiredVelocity() const;
    // Where the simulation has the agent (its node may differ without updatePosition).
    Vector3 NextPosition() const;

    const SettingsType& Settings() const { return settings_; }
    float Speed() const { return settings_.speed; }
    void SetSpeed(float speed);
    float Acceleration() const { return settings_.acceleration; }
    void SetAcceleration(float acceleration);
    float AngularSpeed() const { return settings_.angularSpeed; }
    void SetAngularSpeed(float degreesPerSecond) { settings_.angularSpeed = degreesPerSecond; }
    float StoppingDistance() const { return settings_.stoppingDistance; }
    void SetStoppingDistance(float metres) { settings_.stoppingDistance = metres; }
    bool UpdatePosition() const { return settings_.updatePosition; }
    void SetUpdatePosition(bool on) { settings_.updatePosition = on; }
    bool UpdateRotation() const { return settings_.updateRotation; }
    void SetUpdateRotation(bool on) { settings_.updateRotation = on; }
    void SetRadius(float radius);
    void SetAutoBraking(bool on);

    template <class V>
    void VisitFields(V& v) {
        settings_.VisitFields(v);
    }
    template <class V>
    void VisitFields(V& v) const {
        settings_.VisitFields(v);
    }

private:
    friend class NavigationSystem;
    void PushParams();
    void RequestMove();

    SettingsType settings_;
    NavigationSystem* system_ = nullptr;
    int index_ = -1; // in the crowd
    std::uint64_t version_ = 0;
    Vector3 destination_;
    bool hasDestination_ = false;
    bool arrived_ = false;
    bool stopped_ = false;
    // The last remaining distance along the corridor, and the system's crowd step it was measured
    // in (0: none); cleared whenever this agent's plan changes.
    mutable float remaining_ = 0;
    mutable std::uint64_t remainingStep_ = 0;
};

} // namespace eng
