#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/physics_backend.h"

namespace eng {

namespace {
constexpr float kMinExtent = 1e-4f; // metres; Bullet misbehaves with zero-sized shapes

float Clamped(float v) {
    return std::max(std::fabs(v), kMinExtent);
}
Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
} // namespace

Collider::~Collider() {
    if (physics_ != nullptr) {
        physics_->impl_->RemoveCollider(this);
    }
}

void Collider::OnEnable() {
    if (physics_ == nullptr) {
        if (PhysicsWorld* p = PhysicsWorld::Of(SceneObject().World())) {
            p->impl_->AddCollider(this);
        }
    }
}

void Collider::OnDisable() {
    if (physics_ != nullptr) {
        physics_->impl_->RemoveCollider(this);
    }
}

void Collider::SetIsTrigger(bool trigger) {
    if (common_.isTrigger == trigger) {
        return;
    }
    common_.isTrigger = trigger;
    if (physics_ != nullptr) {
        physics_->impl_->MarkColliderDirty(this);
    }
}

void Collider::SetCenter(Vector3 center) {
    common_.center = center;
    if (physics_ != nullptr) {
        // The pose changes, not the shape; re-attaching recomputes both.
        physics_->impl_->MarkColliderDirty(this);
    }
}

void Collider::SetMaterial(const PhysicsMaterial& material) {
    common_.material = material;
    if (physics_ != nullptr) {
        physics_->impl_->MarkColliderDirty(this);
    }
}

void Collider::ShapeChanged() {
    if (physics_ != nullptr) {
        backend_->shapeDirty = true;
        physics_->impl_->MarkColliderDirty(this);
    }
}

Rigidbody* Collider::AttachedRigidbody() const {
    if (backend_ == nullptr) {
        return nullptr;
    }
    if (backend_->dirty) {
        physics_->impl_->Refresh(); // the attachment is decided when the structure is applied
    }
    return backend_->body != nullptr ? backend_->body : backend_->follows;
}

Bounds Collider::Bounds() const {
    if (physics_ == nullptr || backend_ == nullptr || backend_->shape == nullptr) {
        return {};
    }
    btTransform pose;
    pose.setOrigin(ToBt(Transform().TransformPoint(common_.center)));
    pose.setRotation(ToBt(Transform().Rotation()));
    btVector3 lo, hi;
    backend_->shape->getAabb(pose, lo, hi);
    return Bounds::FromMinMax(FromBt(lo), FromBt(hi));
}

// ----------------------------------------------------------------------------------------------
// Shapes

void BoxCollider::SetSize(Vector3 size) {
    settings_.size = size;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(Vector3 scale, ColliderBackend&) const {
    const Vector3 half = Vector3::Scale(Abs(settings_.size), Abs(scale)) * 0.5f;
    auto shape = std::make_unique<btBoxShape>(btVector3(Clamped(half.x), Clamped(half.y), Clamped(half.z)));
    // Bullet's default margin (4 cm) rounds small boxes; keep it below a tenth of the smallest side.
    shape->setMargin(std::min(0.04f, 0.1f * std::min({Clamped(half.x), Clamped(half.y), Clamped(half.z)})));
    return shape;
}

void SphereCollider::SetRadius(float radius) {
    settings_.radius = radius;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(Vector3 scale, ColliderBackend&) const {
    const Vector3 s = Abs(scale);
    return std::make_unique<btSphereShape>(Clamped(settings_.radius * std::max({s.x, s.y, s.z})));
}

void CapsuleCollider::SetRadius(float radius) {
    settings_.radius = radius;
    ShapeChanged();
}
void CapsuleCollider::SetHeight(float height) {
    settings_.height = height;
    ShapeChanged();
}
void CapsuleCollider::SetDirection(int axis) {
    settings_.direction = std::clamp(axis, 0, 2);
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape(Vector3 scale, ColliderBackend&) const {
    const Vector3 s = Abs(scale);
    const int axis = std::clamp(settings_.direction, 0, 2);
    const float along = s[axis];
    const float across = axis == 0 ? std::max(s.y, s.z) : (axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
    const float radius = Clamped(settings_.radius * across);
    // The cylinder part; a height below the diameter leaves a sphere.
    const float cylinder = std::max(settings_.height * along - 2.0f * radius, 0.0f);
    switch (axis) {
    case 0:
        return std::make_unique<btCapsuleShapeX>(radius, cylinder);
    case 2:
        return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
    default:
        return std::make_unique<btCapsuleShape>(radius, cylinder);
    }
}

ColliderKind MeshCollider::Kind() const {
    return settings_.convex ? ColliderKind::ConvexMesh : ColliderKind::TriangleMesh;
}

void MeshCollider::SetMesh(MeshDataPtr mesh) {
    mesh_ = std::move(mesh);
    ShapeChanged();
}

void MeshCollider::SetConvex(bool convex) {
    if (settings_.convex == convex) {
        return;
    }
    settings_.convex = convex;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> MeshCollider::CreateShape(Vector3 scale, ColliderBackend& backend) const {
    backend.meshArray.reset();
    backend.innerShape.reset();
    backend.meshVertices.clear();
    backend.meshIndices.clear();
    const bool usable = mesh_ != nullptr && !mesh_->empty() && mesh_->IsValid();
    if (!usable) {
        // An empty mesh collides with nothing useful; a tiny sphere keeps the bookkeeping simple.
        return std::make_unique<btSphereShape>(kMinExtent);
    }
    if (settings_.convex || forceHull_) {
        auto hull = std::make_unique<btConvexHullShape>();
        for (const Vector3& v : mesh_->vertices) {
            hull->addPoint(ToBt(Vector3::Scale(v, scale)), false);
        }
        hull->recalcLocalAabb();
        hull->optimizeConvexHull();
        hull->setMargin(0.01f);
        return hull;
    }
    backend.meshVertices.reserve(mesh_->vertices.size() * 3);
    for (const Vector3& v : mesh_->vertices) {
        const Vector3 p = Vector3::Scale(v, scale);
        backend.meshVertices.insert(backend.meshVertices.end(), {p.x, p.y, p.z});
    }
    backend.meshIndices.assign(mesh_->triangles.begin(), mesh_->triangles.end());
    backend.meshArray = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(mesh_->TriangleCount()), backend.meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
        static_cast<int>(mesh_->vertices.size()), backend.meshVertices.data(), 3 * static_cast<int>(sizeof(float)));
    return std::make_unique<btBvhTriangleMeshShape>(backend.meshArray.get(), true, true);
}

} // namespace eng
