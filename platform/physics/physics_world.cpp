#include "platform/physics/physics_world.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/core/input.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics_backend.h"

namespace eng {

namespace {

std::vector<PhysicsWorld*>& Registry() {
    static std::vector<PhysicsWorld*> worlds; // main thread only
    return worlds;
}

} // namespace

// ----------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(eng::World& world, PhysicsSettings settings)
    : world_(world), impl_(std::make_unique<PhysicsWorldImpl>(*this, settings)) {
    Registry().push_back(this);
    world_.AddSystem(this, settings.systemOrder);
    world_.VisitObjects(false, [this](SceneObject& o) {
        for (const auto& c : o.Components()) {
            if (!c->IsActiveAndEnabled()) {
                continue;
            }
            if (auto* b = dynamic_cast<Rigidbody*>(c.get()); b != nullptr && b->physics_ == nullptr) {
                impl_->AddBody(b);
            } else if (auto* col = dynamic_cast<Collider*>(c.get()); col != nullptr && col->physics_ == nullptr) {
                impl_->AddCollider(col);
            }
        }
        return true;
    });
}

PhysicsWorld::~PhysicsWorld() {
    world_.RemoveSystem(this);
    std::erase(Registry(), this);
    impl_.reset();
}

PhysicsWorld* PhysicsWorld::Of(const eng::World& world) {
    for (PhysicsWorld* p : Registry()) {
        if (&p->world_ == &world) {
            return p;
        }
    }
    return nullptr;
}

PhysicsWorld* PhysicsWorld::Current() {
    return World::HasCurrent() ? Of(World::Current()) : nullptr;
}

void PhysicsWorld::FixedStep(float dt) {
    PhysicsWorldImpl& m = *impl_;
    m.Refresh();
    m.SyncPoses();
    for (Rigidbody* b : m.bodies) {
        m.ApplyDamping(b, dt);
    }
    m.dynamics.stepSimulation(dt, 0, dt);
    m.queryTree.valid = false;
    m.WriteBack();
    m.SyncPoses();
    // The step computed the bodies' boxes before moving them; the trigger tests need the new ones.
    for (Rigidbody* b : m.bodies) {
        btRigidBody* body = PhysicsWorldImpl::Of(b).body.get();
        if (body != nullptr && body->isActive() && !body->isStaticOrKinematicObject()) {
            m.dynamics.updateSingleAabb(body);
        }
    }
    std::vector<PhysicsWorldImpl::Pair> trig = std::move(m.spareTriggerPairs);
    std::vector<PhysicsWorldImpl::Pair> cont = std::move(m.spareContactPairs);
    trig.clear();
    cont.clear();
    m.DetectTriggers(trig);
    m.DetectContacts(cont);
    m.Dispatch(trig, cont);
}

void PhysicsWorld::UiUpdate() {
    if (debugKey_ != KeyCode::None && Input::GetKeyDown(debugKey_)) {
        debugDraw_ = !debugDraw_;
    }
}

void PhysicsWorld::OnObjectDestroyed(SceneObject& object) {
    // OnDisable has normally taken these out already; this catches components that were never disabled.
    if (impl_->colliders.empty() && impl_->bodies.empty()) {
        return;
    }
    for (Collider* c : object.GetComponentsInChildren<Collider>(true)) {
        if (c->physics_ == this) {
            impl_->RemoveCollider(c);
        }
    }
    for (Rigidbody* b : object.GetComponentsInChildren<Rigidbody>(true)) {
        if (b->physics_ == this) {
            impl_->RemoveBody(b);
        }
    }
}

Vector3 PhysicsWorld::Gravity() const {
    return impl_->settings.gravity;
}

void PhysicsWorld::SetGravity(Vector3 g) {
    impl_->settings.gravity = g;
    impl_->dynamics.setGravity(ToBt(g));
    for (Rigidbody* b : impl_->bodies) {
        if (b->backend_->body != nullptr && b->UseGravity()) {
            b->backend_->body->setGravity(ToBt(g));
        }
    }
}

const CollisionMatrix& PhysicsWorld::CollisionMatrix() const {
    return impl_->settings.collisionMatrix;
}

void PhysicsWorld::SetCollisionMatrix(const eng::CollisionMatrix& matrix) {
    impl_->settings.collisionMatrix = matrix;
    // Every proxy's mask changes: re-attach everything.
    for (Collider* c : impl_->colliders) {
        impl_->MarkColliderDirty(c);
    }
    for (Rigidbody* b : impl_->bodies) {
        impl_->Unbuild(b);
    }
}

Result PhysicsWorld::LoadCollisionMatrix(std::string_view json) {
    auto m = CollisionMatrix::Parse(json);
    if (!m) {
        return Result::Fail(m.Message());
    }
    SetCollisionMatrix(*m);
    return Result::Ok();
}

void PhysicsWorld::SetAutoSyncTransforms(bool on) {
    impl_->settings.autoSyncTransforms = on;
}

void PhysicsWorld::SyncTransforms() {
    impl_->Refresh();
    impl_->SyncPoses();
}

namespace {
struct LineCollector final : btIDebugDraw {
    std::vector<DebugLine>* out = nullptr;
    int mode = DBG_DrawWireframe;
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override {
        out->push_back({FromBt(from), FromBt(to), Color{color.x(), color.y(), color.z(), 1.0f}});
    }
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    void reportErrorWarning(const char* text) override { Log::Warning(text); }
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int m) override { mode = m; }
    int getDebugMode() const override { return mode; }
};
} // namespace

void PhysicsWorld::CollectDebugLines(std::vector<DebugLine>& out) {
    impl_->Refresh();
    if (impl_->debugDrawer == nullptr) {
        impl_->debugDrawer = std::make_unique<LineCollector>();
        impl_->dynamics.setDebugDrawer(impl_->debugDrawer.get());
    }
    static_cast<LineCollector*>(impl_->debugDrawer.get())->out = &out;
    const btCollisionObjectArray& objects = impl_->dynamics.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        const btCollisionObject* o = objects[i];
        btVector3 color(1, 1, 1);
        if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) {
            color = btVector3(0, 1, 0);
        } else if (const btRigidBody* rb = btRigidBody::upcast(o); rb != nullptr && !rb->isStaticOrKinematicObject()) {
            color = rb->isActive() ? btVector3(1, 1, 0) : btVector3(0.5f, 0.5f, 0.5f);
        }
        impl_->dynamics.debugDrawObject(o->getWorldTransform(), o->getCollisionShape(), color);
    }
}

int PhysicsWorld::BodyCount() const {
    return static_cast<int>(impl_->bodies.size());
}

int PhysicsWorld::ColliderCount() const {
    return static_cast<int>(impl_->colliders.size());
}

// ----------------------------------------------------------------------------------------------
// Physics facade

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask, QueryTriggers triggers) {
    PhysicsWorld* p = PhysicsWorld::Current();
    return p != nullptr && p->Raycast(ray, hit, maxDistance, mask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, LayerMask mask, QueryTriggers triggers) {
    PhysicsWorld* p = PhysicsWorld::Current();
    return p != nullptr ? p->RaycastAll(ray, maxDistance, mask, triggers) : std::vector<RaycastHit>{};
}

int Physics::OverlapSphere(Vector3 center, float radius, std::span<Collider*> results, LayerMask mask,
                           QueryTriggers triggers) {
    PhysicsWorld* p = PhysicsWorld::Current();
    return p != nullptr ? p->OverlapSphere(center, radius, results, mask, triggers) : 0;
}

bool Physics::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, LayerMask mask,
                         QueryTriggers triggers) {
    PhysicsWorld* p = PhysicsWorld::Current();
    return p != nullptr && p->SphereCast(ray, radius, hit, maxDistance, mask, triggers);
}

Vector3 Physics::Gravity() {
    PhysicsWorld* p = PhysicsWorld::Current();
    return p != nullptr ? p->Gravity() : Vector3::Zero();
}

} // namespace eng
