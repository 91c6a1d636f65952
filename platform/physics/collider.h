#pragma once
// Colliders: the shapes of scene objects in the physics world.
//
// A solid collider on an object with a Rigidbody, or below one (no other Rigidbody in between),
// becomes part of that body's shape; any other solid collider is static level geometry that follows
// its node when code moves it. Triggers never push anything: they only report overlaps
// (OnTriggerEnter/Stay/Exit on the components of both objects, see physics_world.h), and are moved
// with their node, and so with the body they sit under.
//
// Which body a collider belongs to is decided when it (or a body above it) is enabled; after moving
// a collider under another body with SetParent, disable and re-enable it.
//
// Disabling a collider, deactivating its object or destroying it takes it out of the world at once
// and silently: the volumes it was inside raise no exit for it. Shapes follow the node's lossy scale
// (a rotated non-uniform scale is approximated by the scale along the shape's own axes).
//
// Authored fields (templates): isTrigger, center, material {friction, bounciness} and the shape's own
// (size / radius / height, direction / convex).

#include <memory>

#include "platform/core/component.h"
#include "platform/data/fields.h"
#include "platform/data/math_json.h"
#include "platform/math/mesh_data.h"
#include "platform/math/rect.h"
#include "platform/math/vector.h"

class btCollisionShape;

namespace eng {

class PhysicsWorld;
class Rigidbody;
struct ColliderBackend;
// Frees the backend where its type is complete (inline constructors need the deleter).
struct ColliderBackendDeleter {
    void operator()(ColliderBackend* backend) const;
};

// Surface response. A contact uses the average of the two colliders' values.
struct PhysicsMaterial {
    float friction = 0.6f;   // Coulomb coefficient, 0 = ice
    float bounciness = 0.0f; // restitution, 0 = no bounce, 1 = elastic
    ENG_FIELDS(friction, bounciness)
    friend bool operator==(const PhysicsMaterial&, const PhysicsMaterial&) = default;
};

struct ColliderSettings {
    bool isTrigger = false;
    Vector3 center = Vector3::Zero(); // offset in the node's local space (scaled with it)
    PhysicsMaterial material{};
    ENG_FIELDS(isTrigger, center, material)
};

enum class ColliderKind { Box, Sphere, Capsule, ConvexMesh, TriangleMesh };

class Collider : public Behaviour {
public:
    ~Collider() override;

    void OnEnable() override;
    void OnDisable() override;

    bool IsTrigger() const { return common_.isTrigger; }
    void SetIsTrigger(bool trigger);
    Vector3 Center() const { return common_.center; }
    void SetCenter(Vector3 center);
    const PhysicsMaterial& Material() const { return common_.material; }
    void SetMaterial(const PhysicsMaterial& material);
    const eng::ColliderSettings& ColliderSettings() const { return common_; }

    virtual ColliderKind Kind() const = 0;
    // The body this collider moves with, or null for static geometry and colliders outside the world.
    Rigidbody* AttachedRigidbody() const;
    // World-space box around the shape (from the physics world when registered, else empty).
    eng::Bounds Bounds() const;
    // In the physics world now (enabled, active, and a PhysicsWorld exists).
    bool Registered() const { return physics_ != nullptr; }

protected:
    explicit Collider(const eng::ColliderSettings& settings) : common_(settings) {}
    // A shape field changed: the world rebuilds the shape before its next step or query.
    void ShapeChanged();
    // Builds the shape at the node's lossy scale (never null; degenerate sizes are clamped).
    virtual std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale, ColliderBackend& backend) const = 0;

    eng::ColliderSettings common_;

private:
    friend class PhysicsWorld;
    friend struct PhysicsWorldImpl;
    PhysicsWorld* physics_ = nullptr;
    std::unique_ptr<ColliderBackend, ColliderBackendDeleter> backend_;
};

// A collider kind with authored settings of its own beside the common ones; its fields are the
// common ones followed by its own.
template <class S>
class ColliderWith : public Collider {
public:
    using Settings = S;

    template <class V>
    void VisitFields(V& v) {
        common_.VisitFields(v);
        settings_.VisitFields(v);
    }
    template <class V>
    void VisitFields(V& v) const {
        common_.VisitFields(v);
        settings_.VisitFields(v);
    }

protected:
    ColliderWith(const eng::ColliderSettings& common, const S& settings) : Collider(common), settings_(settings) {}
    S settings_;
};

struct BoxColliderSettings {
    Vector3 size = Vector3::One();
    ENG_FIELDS(size)
};

class BoxCollider final : public ColliderWith<BoxColliderSettings> {
public:
    BoxCollider() : ColliderWith({}, {}) {}
    explicit BoxCollider(const Settings& settings, const eng::ColliderSettings& common = {})
        : ColliderWith(common, settings) {}

    ColliderKind Kind() const override { return ColliderKind::Box; }
    Vector3 Size() const { return settings_.size; }
    void SetSize(Vector3 size);

protected:
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale, ColliderBackend& backend) const override;
};

struct SphereColliderSettings {
    float radius = 0.5f;
    ENG_FIELDS(radius)
};

class SphereCollider final : public ColliderWith<SphereColliderSettings> {
public:
    SphereCollider() : ColliderWith({}, {}) {}
    explicit SphereCollider(const Settings& settings, const eng::ColliderSettings& common = {})
        : ColliderWith(common, settings) {}

    ColliderKind Kind() const override { return ColliderKind::Sphere; }
    float Radius() const { return settings_.radius; }
    void SetRadius(float radius);

protected:
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale, ColliderBackend& backend) const override;
};

struct CapsuleColliderSettings {
    float radius = 0.5f;
    float height = 2.0f; // end to end, caps included
    int direction = 1;   // axis of the capsule: 0 = X, 1 = Y, 2 = Z
    ENG_FIELDS(radius, height, direction)
};

class CapsuleCollider final : public ColliderWith<CapsuleColliderSettings> {
public:
    CapsuleCollider() : ColliderWith({}, {}) {}
    explicit CapsuleCollider(const Settings& settings, const eng::ColliderSettings& common = {})
        : ColliderWith(common, settings) {}

    ColliderKind Kind() const override { return ColliderKind::Capsule; }
    float Radius() const { return settings_.radius; }
    float Height() const { return settings_.height; }
    int Direction() const { return settings_.direction; }
    void SetRadius(float radius);
    void SetHeight(float height);
    void SetDirection(int axis);

protected:
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale, ColliderBackend& backend) const override;
};

// A mesh as a convex hull of its vertices (any body) or as its exact triangles. Triangle meshes
// suit static geometry and kinematic bodies; on a dynamic body they are kept as a hull instead
// (a warning says so). Ray hits on a triangle mesh report the texture coordinate at the hit.
struct MeshColliderSettings {
    bool convex = false;
    ENG_FIELDS(convex)
};

class MeshCollider final : public ColliderWith<MeshColliderSettings> {
public:
    MeshCollider() : ColliderWith({}, {}) {}
    explicit MeshCollider(MeshDataPtr mesh) : ColliderWith({}, {}), mesh_(std::move(mesh)) {}
    MeshCollider(MeshDataPtr mesh, const Settings& settings, const eng::ColliderSettings& common = {})
        : ColliderWith(common, settings), mesh_(std::move(mesh)) {}

    ColliderKind Kind() const override;
    const MeshDataPtr& Mesh() const { return mesh_; }
    void SetMesh(MeshDataPtr mesh);
    bool Convex() const { return settings_.convex; }
    void SetConvex(bool convex);

protected:
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale, ColliderBackend& backend) const override;

private:
    friend struct PhysicsWorldImpl;
    MeshDataPtr mesh_;
    bool forceHull_ = false; // set by the world for a triangle mesh on a dynamic body
};

} // namespace eng
