#include "platform/physics/rigidbody.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/physics/physics_backend.h"

namespace eng {

namespace {
// The live Bullet body, after any pending structure change; null when not in a physics world.
btRigidBody* Live(PhysicsWorld* physics, const std::unique_ptr<RigidbodyBackend, RigidbodyBackendDeleter>& backend) {
    if (physics == nullptr || backend == nullptr) {
        return nullptr;
    }
    if (backend->dirty) {
        physics->SyncTransforms();
    }
    return backend->body.get();
}
} // namespace

Rigidbody::~Rigidbody() {
    if (physics_ != nullptr) {
        physics_->impl_->RemoveBody(this);
    }
}

void Rigidbody::OnEnable() {
    if (physics_ == nullptr) {
        if (PhysicsWorld* p = PhysicsWorld::Of(SceneObject().World())) {
            p->impl_->AddBody(this);
        }
    }
}

void Rigidbody::OnDisable() {
    if (physics_ != nullptr) {
        physics_->impl_->RemoveBody(this);
    }
}

void Rigidbody::Changed(bool rebuild) {
    if (physics_ == nullptr) {
        return;
    }
    if (rebuild) {
        physics_->impl_->MarkBodyDirty(this);
    } else {
        backend_->dampingDt = -1;
    }
}

void Rigidbody::SetMass(float kg) {
    settings_.mass = std::max(kg, 1e-7f);
    Changed(true);
}

void Rigidbody::SetDrag(float drag) {
    settings_.drag = std::max(drag, 0.0f);
    Changed(false);
}

void Rigidbody::SetAngularDrag(float drag) {
    settings_.angularDrag = std::max(drag, 0.0f);
    Changed(false);
}

void Rigidbody::SetUseGravity(bool use) {
    settings_.useGravity = use;
    Changed(true);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (settings_.isKinematic == kinematic) {
        return;
    }
    settings_.isKinematic = kinematic;
    if (physics_ != nullptr) {
        backend_->savedVelocity = Vector3::Zero();
        backend_->savedAngularVelocity = Vector3::Zero();
        // Triangle meshes change between following and hull, so the colliders re-attach too.
        physics_->impl_->MarkSubtreeCollidersDirty(SceneObject());
        physics_->impl_->MarkBodyDirty(this);
    }
}

void Rigidbody::SetConstraints(std::uint32_t constraints) {
    settings_.constraints = constraints;
    Changed(true);
}

Vector3 Rigidbody::Velocity() const {
    btRigidBody* b = Live(physics_, backend_);
    return b != nullptr ? FromBt(b->getLinearVelocity()) : Vector3::Zero();
}

void Rigidbody::SetVelocity(Vector3 v) {
    if (btRigidBody* b = Live(physics_, backend_); b != nullptr && !settings_.isKinematic) {
        b->setLinearVelocity(ToBt(v) * b->getLinearFactor());
        b->activate(true);
    }
}

Vector3 Rigidbody::AngularVelocity() const {
    btRigidBody* b = Live(physics_, backend_);
    return b != nullptr ? FromBt(b->getAngularVelocity()) : Vector3::Zero();
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    if (btRigidBody* b = Live(physics_, backend_); b != nullptr && !settings_.isKinematic) {
        b->setAngularVelocity(ToBt(w) * b->getAngularFactor());
        b->activate(true);
    }
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    btRigidBody* b = Live(physics_, backend_);
    if (b == nullptr || settings_.isKinematic) {
        return;
    }
    const btVector3 f = ToBt(force);
    switch (mode) {
    case ForceMode::Force:
        b->applyCentralForce(f);
        break;
    case ForceMode::Acceleration:
        b->applyCentralForce(f * settings_.mass);
        break;
    case ForceMode::Impulse:
        b->applyCentralImpulse(f);
        break;
    case ForceMode::VelocityChange:
        b->applyCentralImpulse(f * settings_.mass);
        break;
    }
    b->activate(true);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    btRigidBody* b = Live(physics_, backend_);
    if (b == nullptr || settings_.isKinematic) {
        return;
    }
    const btVector3 t = ToBt(torque);
    // Mass-independent modes scale by the inertia so that the angular acceleration (or change) is `t`.
    auto inertial = [b](const btVector3& v) {
        const btMatrix3x3& inv = b->getInvInertiaTensorWorld();
        return inv.determinant() != 0 ? inv.inverse() * v : btVector3(0, 0, 0);
    };
    switch (mode) {
    case ForceMode::Force:
        b->applyTorque(t);
        break;
    case ForceMode::Acceleration:
        b->applyTorque(inertial(t));
        break;
    case ForceMode::Impulse:
        b->applyTorqueImpulse(t);
        break;
    case ForceMode::VelocityChange:
        b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor());
        break;
    }
    b->activate(true);
}

void Rigidbody::AddExplosionForce(float force, Vector3 center, float radius, float upwardsModifier, ForceMode mode) {
    if (radius <= 0) {
        return;
    }
    const Vector3 position = Transform().Position();
    const float distance = Vector3::Distance(position, center);
    if (distance > radius) {
        return;
    }
    Vector3 direction = (position - (center - Vector3::Up() * upwardsModifier)).Normalized();
    if (direction == Vector3::Zero()) {
        direction = Vector3::Up(); // a body exactly at the centre is thrown upwards
    }
    AddForce(direction * (force * (1.0f - distance / radius)), mode);
}

void Rigidbody::MovePosition(Vector3 position) {
    Transform().SetPosition(position);
}

void Rigidbody::MoveRotation(Quaternion rotation) {
    Transform().SetRotation(rotation);
}

bool Rigidbody::IsSleeping() const {
    btRigidBody* b = Live(physics_, backend_);
    return b != nullptr && b->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
    if (btRigidBody* b = Live(physics_, backend_); b != nullptr && !settings_.isKinematic) {
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        b->setActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::WakeUp() {
    if (btRigidBody* b = Live(physics_, backend_); b != nullptr && !settings_.isKinematic) {
        b->activate(true);
    }
}

} // namespace eng
