#pragma once
// A rigid body: makes its object (and the solid colliders below it) move under forces, gravity and
// contacts. The body's pose is its node's world pose; its centre of mass is the node's origin.
//
// Force modes, for a body of mass m and a fixed step dt:
//   Force           continuous force over the next step:   dv = F / m * dt
//   Acceleration    the same, independent of mass:         dv = a * dt
//   Impulse         at once:                               dv = J / m
//   VelocityChange  at once, independent of mass:          dv = v
// Forces accumulate until the next fixed step and are then cleared. They do nothing on a kinematic
// body. Drag slows the body by a factor (1 - dt * drag) per step, as does angular drag for spin.
//
// A kinematic body is moved only by its node (or MovePosition/MoveRotation); dynamic bodies touching
// it are pushed with the velocity implied by that motion. Switching kinematic off keeps the node's
// pose and starts from rest.
//
// Authored fields (templates): mass, drag, angularDrag, useGravity, isKinematic, constraints.

#include <cstdint>
#include <memory>

#include "platform/core/component.h"
#include "platform/data/fields.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace eng {

class PhysicsWorld;
struct RigidbodyBackend;
// Frees the backend where its type is complete (inline constructors need the deleter).
struct RigidbodyBackendDeleter {
    void operator()(RigidbodyBackend* backend) const;
};

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Freezes motion along or rotation about world axes; combine with |.
enum RigidbodyConstraints : std::uint32_t {
    kConstraintsNone = 0,
    kFreezePositionX = 1u << 1,
    kFreezePositionY = 1u << 2,
    kFreezePositionZ = 1u << 3,
    kFreezeRotationX = 1u << 4,
    kFreezeRotationY = 1u << 5,
    kFreezeRotationZ = 1u << 6,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    kFreezeAll = kFreezePosition | kFreezeRotation,
};

class Rigidbody final : public Component {
public:
    struct SettingsType {
        float mass = 1.0f;         // kg, at least 1e-7
        float drag = 0.0f;         // 1/s
        float angularDrag = 0.05f; // 1/s
        bool useGravity = true;
        bool isKinematic = false;
        std::uint32_t constraints = kConstraintsNone;
        ENG_FIELDS(mass, drag, angularDrag, useGravity, isKinematic, constraints)
    };

    Rigidbody() = default;
    explicit Rigidbody(const SettingsType& settings) : settings_(settings) {}
    ~Rigidbody() override;

    void OnEnable() override;
    void OnDisable() override;

    const SettingsType& Settings() const { return settings_; }
    float Mass() const { return settings_.mass; }
    void SetMass(float kg);
    float Drag() const { return settings_.drag; }
    void SetDrag(float drag);
    float AngularDrag() const { return settings_.angularDrag; }
    void SetAngularDrag(float drag);
    bool UseGravity() const { return settings_.useGravity; }
    void SetUseGravity(bool use);
    bool IsKinematic() const { return settings_.isKinematic; }
    void SetIsKinematic(bool kinematic);
    std::uint32_t Constraints() const { return settings_.constraints; }
    void SetConstraints(std::uint32_t constraints);

    // Metres per second, world space.
    Vector3 Velocity() const;
    void SetVelocity(Vector3 v);
    // Radians per second about world axes.
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(Vector3 w);

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    // A force (in `mode`) along the direction from `center` to the body, of `force` at the centre
    // falling off linearly to 0 at `radius`; nothing beyond the radius. With `upwardsModifier` the
    // direction is taken from a centre that many metres lower.
    void AddExplosionForce(float force, Vector3 center, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    // Moves a kinematic body to the pose by the next step (contacts see the motion); teleports a
    // dynamic one.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    bool Registered() const { return physics_ != nullptr; }

    template <class V>
    void VisitFields(V& v) {
        settings_.VisitFields(v);
    }
    template <class V>
    void VisitFields(V& v) const {
        settings_.VisitFields(v);
    }

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorldImpl;
    void Changed(bool rebuild);

    SettingsType settings_;
    PhysicsWorld* physics_ = nullptr;
    std::unique_ptr<RigidbodyBackend, RigidbodyBackendDeleter> backend_;
};

} // namespace eng
