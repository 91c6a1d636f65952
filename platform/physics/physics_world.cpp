#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include "platform/base/log.h"
#include "platform/core/input.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics_backend.h"
#include "platform/physics/shape_overlap.h"

namespace eng {

namespace {

std::vector<PhysicsWorld*>& Registry() {
    static std::vector<PhysicsWorld*> worlds; // main thread only
    return worlds;
}

// Contacts use the average of the two materials, as a designer expects from per-surface values.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

// A contact point closer than this counts as touching for collision enter and exit (Bullet keeps
// points a little beyond contact; resting contacts hover around zero).
constexpr btScalar kTouchDistance = 0.01f;

std::uint32_t LayerBit(int layer) {
    return layer >= 0 && layer < 32 ? (1u << layer) : 0u;
}

std::uint64_t PairKey(const Collider* a, const Collider* b) {
    std::uint64_t x = a->id().serial, y = b->id().serial;
    if (x > y) {
        std::swap(x, y);
    }
    return (x << 32) | y;
}

btTransform Pose(Vector3 p, Quaternion q) {
    return btTransform(ToBt(q), ToBt(p));
}

btTransform NodePose(const Transform& t) {
    return Pose(t.position(), t.rotation());
}

btTransform ColliderPose(const Collider& c) {
    return Pose(c.transform().TransformPoint(c.center()), c.transform().rotation());
}

bool SameScale(Vector3 a, Vector3 b) {
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

// Runs a callback of a component, logging (not propagating) what it throws.
template <class F>
void Deliver(Component* c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + " of " + c->typeName() + " on '" + c->name() + "' threw: " + e.what());
    } catch (...) {
        Log::Error(std::string(what) + " of " + c->typeName() + " on '" + c->name() + "' threw");
    }
}

} // namespace

void ColliderBackendDeleter::operator()(ColliderBackend* backend) const {
    delete backend;
}
void RigidbodyBackendDeleter::operator()(RigidbodyBackend* backend) const {
    delete backend;
}

// ----------------------------------------------------------------------------------------------
// Impl: registration

PhysicsWorldImpl::PhysicsWorldImpl(PhysicsWorld& o, const PhysicsSettings& s)
    : owner(o), settings(s), dispatcher(&configuration), dynamics(&dispatcher, &broadphase, &solver, &configuration) {
    boxSphere.m_swapped = true;
    dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
    dynamics.setGravity(ToBt(settings.gravity));
    // Only moving objects get new boxes each step (static ones are updated when their node moves), so
    // the broadphase keeps its tree of static objects instead of rebuilding it every step.
    dynamics.setForceUpdateAllAabbs(false);
    dynamics.getSolverInfo().m_numIterations = std::max(1, settings.solverIterations);
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
    // Drop every component silently; they may outlive us.
    while (!colliders.empty()) {
        RemoveCollider(colliders.back());
    }
    while (!bodies.empty()) {
        RemoveBody(bodies.back());
    }
}

void PhysicsWorldImpl::AddCollider(Collider* c) {
    c->physics_ = &owner;
    c->backend_.reset(new ColliderBackend());
    colliders.push_back(c);
    MarkColliderDirty(c);
}

void PhysicsWorldImpl::RemoveCollider(Collider* c) {
    Detach(c);
    ForgetPairs(c);
    std::erase(colliders, c);
    std::erase(dirtyColliders, c);
    c->backend_.reset();
    c->physics_ = nullptr;
}

void PhysicsWorldImpl::AddBody(Rigidbody* b) {
    b->physics_ = &owner;
    b->backend_.reset(new RigidbodyBackend());
    bodies.push_back(b);
    MarkBodyDirty(b);
    MarkSubtreeCollidersDirty(b->sceneObject());
}

void PhysicsWorldImpl::RemoveBody(Rigidbody* b) {
    Unbuild(b);
    RigidbodyBackend& rb = *b->backend_;
    for (Collider* m : rb.members) {
        m->backend_->body = nullptr;
        m->backend_->childIndex = -1;
        MarkColliderDirty(m);
    }
    rb.members.clear();
    for (Collider* c : colliders) {
        if (c->backend_->follows == b) {
            c->backend_->follows = nullptr;
            MarkColliderDirty(c);
        }
    }
    std::erase(bodies, b);
    std::erase(dirtyBodies, b);
    b->backend_.reset();
    b->physics_ = nullptr;
    // Colliders below may belong to a body further up now.
    for (Collider* c : colliders) {
        if (c->sceneObject().transform().IsChildOf(b->transform())) {
            MarkColliderDirty(c);
        }
    }
}

void PhysicsWorldImpl::MarkColliderDirty(Collider* c) {
    ColliderBackend& cb = *c->backend_;
    if (!cb.dirty) {
        cb.dirty = true;
        dirtyColliders.push_back(c);
    }
}

void PhysicsWorldImpl::MarkBodyDirty(Rigidbody* b) {
    RigidbodyBackend& rb = *b->backend_;
    if (!rb.dirty) {
        rb.dirty = true;
        dirtyBodies.push_back(b);
    }
}

void PhysicsWorldImpl::MarkSubtreeCollidersDirty(SceneObject& root) {
    for (Collider* c : colliders) {
        if (c->transform().IsChildOf(root.transform())) {
            MarkColliderDirty(c);
        }
    }
}

Rigidbody* PhysicsWorldImpl::NearestBody(const Collider* c) const {
    for (const SceneObject* o = &c->sceneObject(); o != nullptr; o = o->parent()) {
        for (const auto& comp : o->components()) {
            if (auto* b = dynamic_cast<Rigidbody*>(comp.get()); b != nullptr && b->physics_ == &owner) {
                return b;
            }
        }
    }
    return nullptr;
}

// ----------------------------------------------------------------------------------------------
// Impl: structure

void PhysicsWorldImpl::Detach(Collider* c) {
    queryTree.valid = false;
    queryTree.rebuild = true;
    ColliderBackend& cb = *c->backend_;
    if (cb.object != nullptr) {
        dynamics.removeCollisionObject(cb.object.get());
        cb.object.reset();
    }
    if (cb.body != nullptr) {
        Rigidbody* b = cb.body;
        Unbuild(b);
        std::erase(b->backend_->members, c);
        MarkBodyDirty(b);
        cb.body = nullptr;
        cb.childIndex = -1;
    }
    cb.follows = nullptr;
}

void PhysicsWorldImpl::Unbuild(Rigidbody* b) {
    queryTree.valid = false;
    queryTree.rebuild = true;
    RigidbodyBackend& rb = *b->backend_;
    if (rb.body != nullptr) {
        if (!b->settings_.isKinematic) {
            rb.savedVelocity = FromBt(rb.body->getLinearVelocity());
            rb.savedAngularVelocity = FromBt(rb.body->getAngularVelocity());
        }
        if (rb.inWorld) {
            dynamics.removeRigidBody(rb.body.get());
        }
        rb.body.reset();
    }
    rb.inWorld = false;
    rb.compound.reset();
    MarkBodyDirty(b);
}

void PhysicsWorldImpl::Refresh() {
    if (dirtyColliders.empty() && dirtyBodies.empty()) {
        return;
    }
    // Colliders first: they decide which bodies change.
    while (!dirtyColliders.empty()) {
        std::vector<Collider*> batch;
        batch.swap(dirtyColliders);
        for (Collider* c : batch) {
            ColliderBackend& cb = *c->backend_;
            cb.dirty = false;
            Detach(c);
            Rigidbody* body = NearestBody(c);
            const bool triangles = c->kind() == ColliderKind::TriangleMesh;
            auto* mesh = dynamic_cast<MeshCollider*>(c);
            const bool hull = triangles && body != nullptr && !body->settings_.isKinematic && !c->isTrigger();
            if (mesh != nullptr && mesh->forceHull_ != hull) {
                if (hull) {
                    Log::Warning("MeshCollider on '" + c->name() +
                                 "': a dynamic body cannot use exact triangles; using the convex hull");
                }
                mesh->forceHull_ = hull;
                cb.shapeDirty = true;
            }
            const Vector3 scale = c->transform().lossyScale();
            if (cb.shapeDirty || cb.shape == nullptr || !SameScale(scale, cb.scale)) {
                cb.shape = c->CreateShape(scale, cb);
                cb.scale = scale;
                cb.shapeDirty = false;
            }
            cb.layer = c->sceneObject().layer();
            cb.version = c->transform().version();
            if (body != nullptr && !c->isTrigger() && (!triangles || hull)) {
                cb.body = body;
                body->backend_->members.push_back(c);
                Unbuild(body);
            } else {
                cb.follows = body;
                BuildStandalone(c);
            }
        }
    }
    std::vector<Rigidbody*> batch;
    batch.swap(dirtyBodies);
    for (Rigidbody* b : batch) {
        b->backend_->dirty = false;
        Build(b);
    }
}

void PhysicsWorldImpl::BuildStandalone(Collider* c) {
    queryTree.valid = false;
    queryTree.rebuild = true;
    ColliderBackend& cb = *c->backend_;
    cb.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *cb.object;
    o.setCollisionShape(cb.shape.get());
    o.setWorldTransform(ColliderPose(*c));
    o.setUserPointer(c);
    o.setUserIndex(kUserCollider);
    o.setFriction(c->material().friction);
    o.setRestitution(c->material().bounciness);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c->isTrigger()) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    if (cb.follows != nullptr) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        o.setActivationState(DISABLE_DEACTIVATION);
    } else {
        o.setActivationState(ISLAND_SLEEPING);
    }
    o.setCollisionFlags(flags);
    // Triggers take part in no broadphase pair (mask 0): their overlaps are tested on their own
    // after each step, and queries filter on the group alone.
    const std::uint32_t group = LayerBit(cb.layer);
    const std::uint32_t mask = c->isTrigger() ? 0u : settings.collisionMatrix.row(cb.layer);
    dynamics.addCollisionObject(&o, static_cast<int>(group), static_cast<int>(mask));
}

void PhysicsWorldImpl::Build(Rigidbody* b) {
    queryTree.valid = false;
    queryTree.rebuild = true;
    RigidbodyBackend& rb = *b->backend_;
    if (rb.body != nullptr) {
        return;
    }
    const Rigidbody::Settings& s = b->settings_;
    const btTransform bodyPose = NodePose(b->transform());
    const btTransform inverse = bodyPose.inverse();
    // A lone collider on the body's own node, centred, is the body's shape itself: a compound of one
    // would cost a compound collision pass per contact pair.
    const bool lone = rb.members.size() == 1 && &rb.members[0]->sceneObject() == &b->sceneObject() &&
                      rb.members[0]->center() == Vector3::zero();
    if (!lone) {
        rb.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(rb.members.size()));
    }
    rb.memberLayers = 0;
    for (std::size_t i = 0; i < rb.members.size(); ++i) {
        Collider* m = rb.members[i];
        m->backend_->childIndex = static_cast<int>(i);
        if (!lone) {
            rb.compound->addChildShape(inverse * ColliderPose(*m), m->backend_->shape.get());
        }
        rb.memberLayers |= LayerBit(m->sceneObject().layer());
        m->backend_->version = m->transform().version();
    }
    btCollisionShape* shape = lone ? rb.members[0]->backend_->shape.get() : rb.compound.get();
    if (rb.members.empty()) {
        rb.placeholder = std::make_unique<btSphereShape>(0.01f);
        shape = rb.placeholder.get();
    }
    const float mass = s.isKinematic ? 0.0f : std::max(s.mass, 1e-7f);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) {
        if (rb.members.size() == 1) {
            rb.members[0]->backend_->shape->calculateLocalInertia(mass, inertia);
        } else {
            shape->calculateLocalInertia(mass, inertia);
        }
    }
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    if (!rb.members.empty()) {
        info.m_friction = rb.members[0]->material().friction;
        info.m_restitution = rb.members[0]->material().bounciness;
    }
    info.m_startWorldTransform = bodyPose;
    rb.body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *rb.body;
    body.setUserPointer(b);
    body.setUserIndex(kUserBody);
    if (s.isKinematic) {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setActivationState(DISABLE_DEACTIVATION);
    }
    if (!s.useGravity) {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    }
    if (inertia.x() == inertia.y() && inertia.y() == inertia.z()) {
        // A body that turns alike about every axis (a sphere) has no gyroscopic torque: skip the
        // implicit solve for it.
        body.setFlags(body.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    }
    const std::uint32_t c = s.constraints;
    body.setLinearFactor(
        btVector3((c & kFreezePositionX) ? 0 : 1, (c & kFreezePositionY) ? 0 : 1, (c & kFreezePositionZ) ? 0 : 1));
    body.setAngularFactor(
        btVector3((c & kFreezeRotationX) ? 0 : 1, (c & kFreezeRotationY) ? 0 : 1, (c & kFreezeRotationZ) ? 0 : 1));
    rb.layer = b->sceneObject().layer();
    rb.version = b->transform().version();
    const std::uint32_t group = rb.members.empty() ? 0u : LayerBit(rb.layer);
    const std::uint32_t mask = rb.members.empty() ? 0u : settings.collisionMatrix.row(rb.layer);
    dynamics.addRigidBody(&body, static_cast<int>(group), static_cast<int>(mask));
    if (!s.useGravity) {
        body.setGravity(btVector3(0, 0, 0));
    }
    if (!s.isKinematic) {
        body.setLinearVelocity(ToBt(rb.savedVelocity) * body.getLinearFactor());
        body.setAngularVelocity(ToBt(rb.savedAngularVelocity) * body.getAngularFactor());
    }
    rb.inWorld = true;
    rb.dampingDt = -1;
}

void PhysicsWorldImpl::ApplyLayer(Collider* c) {
    ColliderBackend& cb = *c->backend_;
    const int layer = c->sceneObject().layer();
    if (layer == cb.layer) {
        return;
    }
    cb.layer = layer;
    if (cb.object != nullptr) {
        btBroadphaseProxy* proxy = cb.object->getBroadphaseHandle();
        proxy->m_collisionFilterGroup = static_cast<int>(LayerBit(layer));
        proxy->m_collisionFilterMask = c->isTrigger() ? 0 : static_cast<int>(settings.collisionMatrix.row(layer));
        broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
    } else if (cb.body != nullptr) {
        RigidbodyBackend& rb = *cb.body->backend_;
        rb.memberLayers = 0;
        for (Collider* m : rb.members) {
            rb.memberLayers |= LayerBit(m->sceneObject().layer());
        }
    }
}

void PhysicsWorldImpl::ApplyBodyLayer(Rigidbody* b) {
    RigidbodyBackend& rb = *b->backend_;
    const int layer = b->sceneObject().layer();
    if (layer == rb.layer || rb.body == nullptr) {
        return;
    }
    rb.layer = layer;
    if (!rb.members.empty()) {
        btBroadphaseProxy* proxy = rb.body->getBroadphaseHandle();
        proxy->m_collisionFilterGroup = static_cast<int>(LayerBit(layer));
        proxy->m_collisionFilterMask = static_cast<int>(settings.collisionMatrix.row(layer));
        broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
    }
}

void PhysicsWorldImpl::ApplyDamping(Rigidbody* b, float dt) {
    RigidbodyBackend& rb = *b->backend_;
    if (rb.body == nullptr || rb.dampingDt == dt || dt <= 0) {
        return;
    }
    rb.dampingDt = dt;
    // Bullet scales velocity by (1 - d)^dt per step; pick d so that the factor is (1 - dt * drag).
    auto factor = [dt](float drag) {
        const float keep = std::max(0.0f, 1.0f - dt * drag);
        return 1.0f - std::pow(keep, 1.0f / dt);
    };
    rb.body->setDamping(factor(b->settings_.drag), factor(b->settings_.angularDrag));
}

void PhysicsWorldImpl::SyncPoses() {
    for (Rigidbody* b : bodies) {
        RigidbodyBackend& rb = *b->backend_;
        if (rb.body == nullptr) {
            continue;
        }
        ApplyBodyLayer(b);
        const Transform& t = b->transform();
        if (t.version() != rb.version) {
            rb.version = t.version();
            const btTransform pose = NodePose(t);
            btRigidBody& body = *rb.body;
            if (b->settings_.isKinematic) {
                // The previous pose stays as the interpolation pose, so Bullet derives the velocity
                // that pushes what the body touches.
                body.setWorldTransform(pose);
            } else {
                body.setWorldTransform(pose);
                body.setInterpolationWorldTransform(pose);
                body.activate(true);
            }
            queryTree.valid = false;
            dynamics.updateSingleAabb(&body);
        }
        bool moved = false;
        for (Collider* m : rb.members) {
            ColliderBackend& cb = *m->backend_;
            ApplyLayer(m);
            if (m->transform().version() != cb.version) {
                cb.version = m->transform().version();
                if (!SameScale(m->transform().lossyScale(), cb.scale)) {
                    MarkColliderDirty(m);
                    continue;
                }
                if (rb.compound == nullptr) {
                    continue; // a lone member on the body's node moves with it
                }
                const btTransform local = NodePose(t).inverse() * ColliderPose(*m);
                rb.compound->updateChildTransform(cb.childIndex, local, false);
                moved = true;
            }
        }
        if (moved) {
            rb.compound->recalculateLocalAabb();
            queryTree.valid = false;
            dynamics.updateSingleAabb(rb.body.get());
        }
    }
    for (Collider* c : colliders) {
        ColliderBackend& cb = *c->backend_;
        if (cb.object == nullptr) {
            continue;
        }
        ApplyLayer(c);
        if (c->transform().version() != cb.version) {
            cb.version = c->transform().version();
            if (!SameScale(c->transform().lossyScale(), cb.scale)) {
                MarkColliderDirty(c);
                continue;
            }
            cb.object->setWorldTransform(ColliderPose(*c));
            queryTree.valid = false;
            dynamics.updateSingleAabb(cb.object.get());
        }
    }
    // Scale changes rebuild shapes; poses of rebuilt objects are read fresh.
    Refresh();
}

void PhysicsWorldImpl::WriteBack() {
    for (Rigidbody* b : bodies) {
        RigidbodyBackend& rb = *b->backend_;
        if (rb.body == nullptr || b->settings_.isKinematic || !rb.body->isActive()) {
            continue;
        }
        const btTransform& pose = rb.body->getWorldTransform();
        Transform& t = b->transform();
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        rb.version = t.version();
        // Members moved with the node; their place in the body did not change.
        for (Collider* m : rb.members) {
            m->backend_->version = m->transform().version();
        }
    }
}

// ----------------------------------------------------------------------------------------------
// Impl: events

bool PhysicsWorldImpl::PairAllowed(const Collider* t, const Collider* o) const {
    if (o == t || o->physics_ != &owner) {
        return false;
    }
    if (!settings.collisionMatrix.ShouldCollide(t->sceneObject().layer(), o->sceneObject().layer())) {
        return false;
    }
    const Rigidbody* bt = t->attachedRigidbody();
    const Rigidbody* bo = o->attachedRigidbody();
    if (bt != nullptr && bt == bo) {
        return false;
    }
    return bt != nullptr || bo != nullptr || o->isTrigger();
}

Collider* PhysicsWorldImpl::Resolve(const btCollisionObject* object, int index) const {
    if (object == nullptr) {
        return nullptr;
    }
    if (object->getUserIndex() == kUserCollider) {
        return static_cast<Collider*>(object->getUserPointer());
    }
    if (object->getUserIndex() == kUserBody) {
        auto* b = static_cast<Rigidbody*>(object->getUserPointer());
        const auto& members = b->backend_->members;
        if (index >= 0 && index < static_cast<int>(members.size())) {
            return members[static_cast<std::size_t>(index)];
        }
        return members.size() == 1 ? members[0] : nullptr;
    }
    return nullptr;
}

namespace {

// Member `index` of a body and its pose in the world.
PlacedShape ChildOf(const RigidbodyBackend& rb, const btCollisionObject* object, int index) {
    if (rb.compound == nullptr) {
        return {object->getCollisionShape(), object->getWorldTransform()};
    }
    return {rb.compound->getChildShape(index), object->getWorldTransform() * rb.compound->getChildTransform(index)};
}

// Every collider of `object` (its members when it is a body) that touches `probe`, through exact
// primitive tests where the shapes allow and Bullet's contact test otherwise.
template <class Accept, class Report>
void Touching(btCollisionWorld& world, btCollisionObject* probeObject, const PlacedShape& probe,
              const PhysicsWorldImpl& impl, const btCollisionObject* object, Accept&& accept, Report&& report) {
    bool fallback = false;
    if (object->getUserIndex() == kUserBody) {
        const RigidbodyBackend& rb = PhysicsWorldImpl::Of(static_cast<const Rigidbody*>(object->getUserPointer()));
        for (std::size_t i = 0; i < rb.members.size(); ++i) {
            Collider* m = rb.members[i];
            if (!accept(m)) {
                continue;
            }
            const int index = static_cast<int>(i);
            const PlacedShape child = ChildOf(rb, object, index);
            const Overlap o = TestOverlap(probe, child);
            if (o == Overlap::Yes) {
                report(m);
            } else if (o == Overlap::Unknown) {
                fallback = true;
            }
        }
    } else if (object->getUserIndex() == kUserCollider) {
        auto* c = static_cast<Collider*>(object->getUserPointer());
        if (!accept(c)) {
            return;
        }
        const Overlap o = TestOverlap(probe, {object->getCollisionShape(), object->getWorldTransform()});
        if (o == Overlap::Yes) {
            report(c);
            return;
        }
        fallback = o == Overlap::Unknown;
    }
    if (!fallback) {
        return;
    }
    struct Pairwise final : btCollisionWorld::ContactResultCallback {
        const PhysicsWorldImpl& impl;
        const btCollisionObject* probe;
        Accept& accept;
        Report& report;
        Pairwise(const PhysicsWorldImpl& i, const btCollisionObject* p, Accept& a, Report& r)
            : impl(i), probe(p), accept(a), report(r) {}
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                 const btCollisionObjectWrapper* w1, int, int i1) override {
            if (cp.getDistance() > 0) {
                return 0;
            }
            const bool firstIsProbe = w0->getCollisionObject() == probe;
            Collider* c = impl.Resolve(firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject(),
                                       firstIsProbe ? i1 : i0);
            // Children already answered exactly are reported again here; the caller de-duplicates.
            if (c != nullptr && accept(c)) {
                report(c);
            }
            return 0;
        }
    } pairwise(impl, probeObject, accept, report);
    world.contactPairTest(probeObject, const_cast<btCollisionObject*>(object), pairwise);
}

// Four floats in one vector register (SSE or NEON; the compiler picks).
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = int __attribute__((vector_size(16)));
using LaneBits = std::uint32_t __attribute__((vector_size(16)));
inline Lanes Min(Lanes a, Lanes b) {
    return a < b ? a : b;
}
inline Lanes Max(Lanes a, Lanes b) {
    return a > b ? a : b;
}
inline Lanes Load(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// The lanes of a comparison result (all ones or zero) as four bits, lane 0 lowest.
inline std::uint32_t Bits(LaneBits in) {
#if defined(__SSE__)
    return static_cast<std::uint32_t>(_mm_movemask_ps(reinterpret_cast<__m128>(in)));
#else
    const LaneBits bit = {1, 2, 4, 8};
    in &= bit;
    return in[0] | in[1] | in[2] | in[3];
#endif
}

// A box given by its corners, grown a little so that shapes that merely touch (whose boxes may
// miss each other by a rounding step) still reach the exact test, which decides. A sphere query
// also drops object boxes that meet the sphere's box but not the sphere.
struct QueryBox {
    static constexpr float kSlack = 1e-3f; // metres
    float lo[3];
    float hi[3];
    float center[3] = {0, 0, 0};
    float radius2 = std::numeric_limits<float>::infinity(); // squared, slack included

    QueryBox(const btVector3& l, const btVector3& h) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = l[a] - kSlack;
            hi[a] = h[a] + kSlack;
        }
    }
    static QueryBox Sphere(const btVector3& c, btScalar r) {
        QueryBox q(c - btVector3(r, r, r), c + btVector3(r, r, r));
        for (int a = 0; a < 3; ++a) {
            q.center[a] = c[a];
        }
        q.radius2 = (r + kSlack) * (r + kSlack);
        return q;
    }
    bool Meets(const float* olo, const float* ohi) const {
        return olo[0] <= hi[0] && olo[1] <= hi[1] && olo[2] <= hi[2] && ohi[0] >= lo[0] && ohi[1] >= lo[1] &&
               ohi[2] >= lo[2];
    }
    // Which of four boxes it meets (`q`: a node or four leaf slots, bounds per axis, four lanes
    // each): a lane of all ones where it does.
    template <class Quad>
    LaneMask Meets4(const Quad& q) const {
        LaneMask in = {-1, -1, -1, -1};
        for (int a = 0; a < 3; ++a) {
            const Lanes l = {lo[a], lo[a], lo[a], lo[a]};
            const Lanes h = {hi[a], hi[a], hi[a], hi[a]};
            in &= (Load(q.lo[a]) <= h) & (Load(q.hi[a]) >= l);
        }
        return in;
    }
    // Meets4 for object boxes, narrowed to those within the sphere's reach.
    template <class Quad>
    LaneMask Reaches4(const Quad& q) const {
        const LaneMask in = Meets4(q);
        if (radius2 == std::numeric_limits<float>::infinity()) {
            return in;
        }
        const Lanes zero = {0, 0, 0, 0};
        Lanes d2 = zero;
        for (int a = 0; a < 3; ++a) {
            const Lanes c = {center[a], center[a], center[a], center[a]};
            const Lanes out = Max(Max(Load(q.lo[a]) - c, c - Load(q.hi[a])), zero);
            d2 += out * out;
        }
        const Lanes r2 = {radius2, radius2, radius2, radius2};
        return in & (d2 <= r2);
    }
};

// Every object of `tree` whose box meets `box`: the large ones, then the tree's in depth-first order.
template <class F>
void VisitBox(const QueryTree& tree, const QueryBox& box, F&& f) {
    for (const QueryTree::Large& l : tree.large) {
        if (box.Meets(l.lo, l.hi)) {
            f(l.object);
        }
    }
    if (tree.rootCount == 0 || !box.Meets(tree.rootLo, tree.rootHi)) {
        return;
    }
    constexpr int kDepth = 96; // three per level and more levels than any tree built here has
    int pending[kDepth];
    int top = 0;
    pending[top++] = tree.root;
    while (top > 0) {
        const int ref = pending[--top];
        if (ref < 0) {
            const auto base = static_cast<std::size_t>(~ref) * QueryTree::kLeaf;
            for (std::size_t first = base; first < base + QueryTree::kLeaf; first += QueryTree::kWidth) {
                const LaneMask in = box.Reaches4(tree.boxes[first / QueryTree::kWidth]);
                for (std::size_t k = 0; k < static_cast<std::size_t>(QueryTree::kWidth); ++k) {
                    // Unused slots sit far away and hold no object.
                    if (in[k] != 0 && tree.objects[first + k] != nullptr) {
                        f(tree.objects[first + k]);
                    }
                }
            }
            continue;
        }
        const QueryTree::Node& node = tree.nodes[static_cast<std::size_t>(ref)];
        LaneMask count;
        std::memcpy(&count, node.count, sizeof count);
        const LaneMask in = box.Meets4(node) & (count != 0);
        if (top + QueryTree::kWidth > kDepth) {
            continue;
        }
        // Pushed last to first, so that the children are visited in slot order; every slot is
        // written and only those met are kept (no branch per child).
        for (int k = QueryTree::kWidth - 1; k >= 0; --k) {
            pending[top] = node.child[k];
            top += in[k] & 1;
        }
    }
}

} // namespace

void PhysicsWorldImpl::DetectTriggers(std::vector<Pair>& found) {
    bool treeReady = false;
    for (Collider* t : colliders) {
        ColliderBackend& tb = *t->backend_;
        if (!t->isTrigger() || tb.object == nullptr) {
            continue;
        }
        if (!treeReady) {
            // The boxes after the step; the queries that follow it use the same tree.
            UpdateQueryTree();
            treeReady = true;
        }
        btCollisionObject* self = tb.object.get();
        const PlacedShape probe{self->getCollisionShape(), self->getWorldTransform()};
        const std::uint32_t row = settings.collisionMatrix.row(t->sceneObject().layer());
        btVector3 lo, hi;
        probe.shape->getAabb(probe.pose, lo, hi);
        auto accept = [&](const Collider* c) {
            // Two triggers find each other: keep the test of the lower serial only.
            if (c->isTrigger() && c->id().serial < t->id().serial) {
                return false;
            }
            return PairAllowed(t, c);
        };
        auto report = [&](Collider* c) {
            Pair p;
            p.key = PairKey(t, c);
            const bool triggerFirst = t->id().serial < c->id().serial;
            p.a = triggerFirst ? t : c;
            p.b = triggerFirst ? c : t;
            found.push_back(std::move(p));
        };
        auto visit = [&](const btCollisionObject* o) {
            if (o == self) {
                return;
            }
            // Cheap layer filter before any shape test.
            const std::uint32_t layers = o->getUserIndex() == kUserBody
                                             ? Of(static_cast<const Rigidbody*>(o->getUserPointer())).memberLayers
                                             : LayerBit(Of(static_cast<const Collider*>(o->getUserPointer())).layer);
            if ((layers & row) == 0) {
                return;
            }
            Touching(dynamics, self, probe, *this, o, accept, report);
        };
        const QueryBox box(lo, hi);
        VisitBox(queryTree, box, visit);
        VisitBox(triggerTree, box, visit);
    }
    std::sort(found.begin(), found.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
    found.erase(std::unique(found.begin(), found.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                found.end());
}

void PhysicsWorldImpl::DetectContacts(std::vector<Pair>& found) {
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > kTouchDistance) {
                continue;
            }
            Collider* a = Resolve(m->getBody0(), pt.m_index0);
            Collider* b = Resolve(m->getBody1(), pt.m_index1);
            if (a == nullptr || b == nullptr || a == b || a->isTrigger() || b->isTrigger()) {
                continue;
            }
            const bool swap = a->id().serial > b->id().serial;
            if (swap) {
                std::swap(a, b);
            }
            const std::uint64_t key = PairKey(a, b);
            // The points of one manifold nearly always belong to the pair of the point before.
            Pair* pair = !found.empty() && found.back().key == key ? &found.back() : nullptr;
            for (std::size_t k = 0; pair == nullptr && k < found.size(); ++k) {
                if (found[k].key == key) {
                    pair = &found[k];
                }
            }
            if (pair == nullptr) {
                found.push_back({});
                pair = &found.back();
                pair->key = key;
                pair->a = a;
                pair->b = b;
                auto velocityOf = [](const btCollisionObject* o) {
                    const btRigidBody* rb = btRigidBody::upcast(o);
                    return rb != nullptr ? FromBt(rb->getLinearVelocity()) : Vector3::zero();
                };
                const Vector3 v0 = velocityOf(m->getBody0()), v1 = velocityOf(m->getBody1());
                pair->relativeVelocity = swap ? v1 - v0 : v0 - v1;
            }
            // Bullet's normal on B points from B towards A; seen from a it points from b towards a.
            const btVector3 normal = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
            pair->contacts.push_back({FromBt(pt.getPositionWorldOnB()), FromBt(normal), pt.getDistance()});
        }
    }
    std::sort(found.begin(), found.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
}

void PhysicsWorldImpl::ForgetPairs(const Collider* c) {
    for (std::vector<Pair>* pairs : {&triggerPairs, &contactPairs}) {
        for (Pair& p : *pairs) {
            if (p.a.id() == c->id() || p.b.id() == c->id()) {
                p.forgotten = true;
            }
        }
    }
}

namespace {

enum class EventKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionExit };

const char* EventName(EventKind k) {
    switch (k) {
    case EventKind::TriggerEnter:
        return "OnTriggerEnter";
    case EventKind::TriggerStay:
        return "OnTriggerStay";
    case EventKind::TriggerExit:
        return "OnTriggerExit";
    case EventKind::CollisionEnter:
        return "OnCollisionEnter";
    case EventKind::CollisionExit:
        return "OnCollisionExit";
    }
    return "";
}

// The objects whose components hear about a collider: its own, and its body's when that is another.
void Targets(Collider* c, SceneObject* out[2]) {
    out[0] = &c->sceneObject();
    out[1] = nullptr;
    if (Rigidbody* b = c->attachedRigidbody(); b != nullptr && &b->sceneObject() != out[0]) {
        out[1] = &b->sceneObject();
    }
}

} // namespace

void PhysicsWorldImpl::Dispatch(std::vector<Pair>& trig, std::vector<Pair>& cont) {
    struct Event {
        EventKind kind;
        const Pair* pair;
    };
    std::vector<Event> events;
    auto diff = [&events](const std::vector<Pair>& before, const std::vector<Pair>& now, EventKind enter,
                          EventKind exit, bool stay) {
        std::size_t i = 0, j = 0;
        std::vector<Event> enters, stays, exits;
        while (i < before.size() || j < now.size()) {
            if (i < before.size() && before[i].forgotten) {
                ++i;
                continue;
            }
            if (j == now.size() || (i < before.size() && before[i].key < now[j].key)) {
                exits.push_back({exit, &before[i++]});
            } else if (i == before.size() || now[j].key < before[i].key) {
                enters.push_back({enter, &now[j++]});
            } else {
                if (stay) {
                    stays.push_back({EventKind::TriggerStay, &now[j]});
                }
                ++i;
                ++j;
            }
        }
        events.insert(events.end(), enters.begin(), enters.end());
        events.insert(events.end(), stays.begin(), stays.end());
        events.insert(events.end(), exits.begin(), exits.end());
    };
    // Keep the previous sets alive while their exits are delivered. Callbacks that remove a
    // collider only mark pairs, so the events keep pointing at the right ones.
    std::vector<Pair> oldTrig = std::move(triggerPairs);
    std::vector<Pair> oldCont = std::move(contactPairs);
    triggerPairs = std::move(trig);
    contactPairs = std::move(cont);
    diff(oldTrig, triggerPairs, EventKind::TriggerEnter, EventKind::TriggerExit, true);
    diff(oldCont, contactPairs, EventKind::CollisionEnter, EventKind::CollisionExit, false);

    for (const Event& e : events) {
        Collider* a = e.pair->a.get();
        Collider* b = e.pair->b.get();
        // A callback earlier in this step may have removed either side: it then hears nothing more.
        if (a == nullptr || b == nullptr || a->physics_ != &owner || b->physics_ != &owner) {
            continue;
        }
        // A pair that stopped qualifying (its body was removed, a layer or trigger flag changed)
        // ends as silently as a removed collider.
        if (e.kind == EventKind::TriggerExit) {
            Collider* trigger = a->isTrigger() ? a : b;
            if (!trigger->isTrigger() || !PairAllowed(trigger, trigger == a ? b : a)) {
                continue;
            }
        }
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? a : b;
            Collider* other = side == 0 ? b : a;
            if (self->physics_ != &owner || other->physics_ != &owner) {
                break;
            }
            SceneObject* targets[2];
            Targets(self, targets);
            Collision collision;
            const bool isCollision = e.kind == EventKind::CollisionEnter || e.kind == EventKind::CollisionExit;
            if (isCollision) {
                collision.collider = other;
                collision.rigidbody = other->attachedRigidbody();
                collision.thisCollider = self;
                collision.relativeVelocity = side == 0 ? e.pair->relativeVelocity : -e.pair->relativeVelocity;
                if (e.kind == EventKind::CollisionEnter) {
                    collision.contacts = e.pair->contacts;
                    if (side == 1) {
                        for (ContactPoint& p : collision.contacts) {
                            p.normal = -p.normal;
                        }
                    }
                }
            }
            for (SceneObject* target : targets) {
                if (target == nullptr || !target->activeInHierarchy()) {
                    continue;
                }
                // A snapshot: callbacks may add or remove components.
                std::vector<Ref<Component>> comps;
                comps.reserve(target->components().size());
                for (const auto& c : target->components()) {
                    comps.emplace_back(c.get());
                }
                for (const Ref<Component>& ref : comps) {
                    Component* c = ref.get();
                    if (c == nullptr || !c->alive() || other->physics_ != &owner) {
                        continue;
                    }
                    Deliver(c, EventName(e.kind), [&] {
                        switch (e.kind) {
                        case EventKind::TriggerEnter:
                            c->OnTriggerEnter(*other);
                            break;
                        case EventKind::TriggerStay:
                            c->OnTriggerStay(*other);
                            break;
                        case EventKind::TriggerExit:
                            c->OnTriggerExit(*other);
                            break;
                        case EventKind::CollisionEnter:
                            c->OnCollisionEnter(collision);
                            break;
                        case EventKind::CollisionExit:
                            c->OnCollisionExit(collision);
                            break;
                        }
                    });
                }
            }
        }
    }
    oldTrig.clear();
    oldCont.clear();
    spareTriggerPairs = std::move(oldTrig);
    spareContactPairs = std::move(oldCont);
}

// ----------------------------------------------------------------------------------------------
// Impl: queries

bool PhysicsWorldImpl::Accepts(const Collider* c, std::uint32_t mask, bool ignoreTriggers) {
    if (c == nullptr || (ignoreTriggers && c->isTrigger())) {
        return false;
    }
    return (LayerBit(c->sceneObject().layer()) & mask) != 0;
}

bool PhysicsWorldImpl::Accepts(const btCollisionObject* o, std::uint32_t mask, bool ignoreTriggers) const {
    if (o->getUserIndex() == kUserBody) {
        return (static_cast<Rigidbody*>(o->getUserPointer())->backend_->memberLayers & mask) != 0;
    }
    if (o->getUserIndex() == kUserCollider) {
        return Accepts(static_cast<const Collider*>(o->getUserPointer()), mask, ignoreTriggers);
    }
    return false;
}

void PhysicsWorldImpl::FillHit(RaycastHit& hit, Collider* c, const btVector3& point, const btVector3& normal,
                               float distance, int triangle) const {
    hit = {};
    hit.collider = c;
    hit.point = FromBt(point);
    hit.normal = FromBt(normal).normalized();
    hit.distance = distance;
    if (c->kind() != ColliderKind::TriangleMesh) {
        return;
    }
    auto* mesh = dynamic_cast<MeshCollider*>(c);
    if (mesh == nullptr || mesh->forceHull_ || mesh->mesh() == nullptr || triangle < 0 ||
        static_cast<std::size_t>(triangle) >= mesh->mesh()->triangleCount()) {
        return;
    }
    hit.triangleIndex = triangle;
    const MeshData& md = *mesh->mesh();
    if (md.uvs.size() != md.vertices.size()) {
        return;
    }
    const std::size_t t = static_cast<std::size_t>(triangle) * 3;
    const std::uint32_t ia = md.triangles[t], ib = md.triangles[t + 1], ic = md.triangles[t + 2];
    const Transform& tr = c->transform();
    const Vector3 a = tr.TransformPoint(c->center() + md.vertices[ia]);
    const Vector3 b = tr.TransformPoint(c->center() + md.vertices[ib]);
    const Vector3 cc = tr.TransformPoint(c->center() + md.vertices[ic]);
    // Barycentric coordinates of the hit in the triangle.
    const Vector3 v0 = b - a, v1 = cc - a, v2 = hit.point - a;
    const float d00 = Vector3::Dot(v0, v0), d01 = Vector3::Dot(v0, v1), d11 = Vector3::Dot(v1, v1);
    const float d20 = Vector3::Dot(v2, v0), d21 = Vector3::Dot(v2, v1);
    const float denom = d00 * d11 - d01 * d01;
    if (std::fabs(denom) < 1e-12f) {
        return;
    }
    const float v = (d11 * d20 - d01 * d21) / denom;
    const float w = (d00 * d21 - d01 * d20) / denom;
    const float u = 1.0f - v - w;
    hit.textureCoord = md.uvs[ia] * u + md.uvs[ib] * v + md.uvs[ic] * w;
}

namespace {

// The collider behind a ray or sweep result and the triangle, if the shape was a mesh.
struct ShapeHit {
    Collider* collider = nullptr;
    int triangle = -1;
};

ShapeHit ResolveShape(const PhysicsWorldImpl& impl, const btCollisionObject* o,
                      const btCollisionWorld::LocalShapeInfo* info) {
    ShapeHit h;
    if (o->getUserIndex() == kUserBody) {
        // Compound children report their index in m_triangleIndex.
        h.collider = impl.Resolve(o, info != nullptr ? info->m_triangleIndex : 0);
    } else {
        h.collider = impl.Resolve(o, -1);
        if (info != nullptr && h.collider != nullptr && h.collider->kind() == ColliderKind::TriangleMesh) {
            h.triangle = info->m_triangleIndex;
        }
    }
    return h;
}

// Ray against a primitive in its local frame (the ray origin `o`, unit direction `d`, length `len`).
// A ray that starts inside a shape does not hit it. On a hit, `t` is the distance and `n` the local
// normal.
bool RayBox(const btVector3& o, const btVector3& d, btScalar len, const btVector3& h, btScalar& t, btVector3& n) {
    // Slabs: `enter` only grows and `exit` only shrinks, so one check after the three axes does.
    btScalar enter = -BT_LARGE_FLOAT, exit = BT_LARGE_FLOAT;
    int axis = -1;
    btScalar sign = 0;
    bool outside = false;
    for (int i = 0; i < 3; ++i) {
        if (btFabs(d[i]) < btScalar(1e-12)) {
            outside |= o[i] < -h[i] || o[i] > h[i];
            continue;
        }
        const btScalar inv = btScalar(1) / d[i];
        const btScalar t0 = (-h[i] - o[i]) * inv, t1 = (h[i] - o[i]) * inv;
        const btScalar near = std::min(t0, t1);
        const bool deeper = near > enter;
        axis = deeper ? i : axis;
        sign = deeper ? (t0 > t1 ? btScalar(1) : btScalar(-1)) : sign;
        enter = deeper ? near : enter;
        exit = std::min(exit, std::max(t0, t1));
    }
    if (outside || enter > exit || axis < 0 || enter < 0 || enter > len) {
        return false;
    }
    t = enter;
    n = btVector3(0, 0, 0);
    n[axis] = sign;
    return true;
}

bool RaySphere(const btVector3& o, const btVector3& d, btScalar len, btScalar r, btScalar& t, btVector3& n) {
    const btScalar b = o.dot(d);
    const btScalar c = o.length2() - r * r;
    if (c <= 0) {
        return false; // starts inside
    }
    const btScalar disc = b * b - c;
    if (b > 0 || disc < 0) {
        return false;
    }
    t = -b - btSqrt(disc);
    if (t < 0 || t > len) {
        return false;
    }
    n = (o + d * t).normalized();
    return true;
}

bool RayCapsule(const btVector3& o, const btVector3& d, btScalar len, btScalar r, btScalar half, int axis, btScalar& t,
                btVector3& n) {
    // Inside test: distance from the core segment.
    btVector3 core(0, 0, 0);
    core[axis] = std::clamp(o[axis], -half, half);
    if ((o - core).length2() <= r * r) {
        return false;
    }
    bool found = false;
    btScalar best = len;
    // The side: the infinite cylinder, kept between the caps.
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    const btScalar a = d[u] * d[u] + d[v] * d[v];
    if (a > btScalar(1e-12)) {
        const btScalar b = o[u] * d[u] + o[v] * d[v];
        const btScalar c = o[u] * o[u] + o[v] * o[v] - r * r;
        const btScalar disc = b * b - a * c;
        if (disc >= 0) {
            const btScalar tc = (-b - btSqrt(disc)) / a;
            const btScalar y = o[axis] + d[axis] * tc;
            if (tc >= 0 && tc <= best && y >= -half && y <= half) {
                best = tc;
                found = true;
                n = o + d * tc;
                n[axis] = 0;
                n.normalize();
            }
        }
    }
    for (btScalar end : {-half, half}) {
        btVector3 c(0, 0, 0);
        c[axis] = end;
        btScalar ts;
        btVector3 ns;
        if (RaySphere(o - c, d, best, r, ts, ns) && ts <= best) {
            best = ts;
            n = ns;
            found = true;
        }
    }
    t = best;
    return found;
}

// Ray queries walk the query tree themselves and test boxes, spheres and capsules exactly (the
// general convex cast is several times slower); other shapes go through Bullet's single-object test.
struct RayQuery {
    struct Found {
        Collider* collider;
        btScalar distance;
        btVector3 normal;
        int triangle;
    };

    const PhysicsWorldImpl& impl;
    btVector3 from, to, dir;
    btScalar length;
    btScalar limit;   // the farthest distance still of interest: the nearest hit so far, unless `all`
    Lanes origin[3];  // the start, one axis per entry, in every lane
    Lanes inverse[3]; // 1 / direction, likewise (a huge value for a zero component)
    btScalar inverse1[3];
    std::uint32_t mask;
    bool ignoreTriggers;
    bool all;
    bool found = false;
    Found best{};            // the nearest hit, unless `all`
    std::vector<Found> hits; // every hit, when `all`

    RayQuery(const PhysicsWorldImpl& i, const btVector3& f, const btVector3& t, std::uint32_t m, bool ignore, bool a)
        : impl(i), from(f), to(t), mask(m), ignoreTriggers(ignore), all(a) {
        dir = to - from;
        length = dir.length();
        dir /= length;
        limit = length;
        for (int k = 0; k < 3; ++k) {
            const btScalar inv = dir[k] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[k];
            inverse[k] = Lanes{inv, inv, inv, inv};
            inverse1[k] = inv;
            origin[k] = Lanes{from[k], from[k], from[k], from[k]};
        }
    }

    void Report(Collider* c, btScalar distance, const btVector3& normal, int triangle) {
        if (all) {
            hits.push_back({c, distance, normal, triangle});
            return;
        }
        if (!found || distance < best.distance) {
            found = true;
            best = {c, distance, normal, triangle};
            limit = distance; // nothing farther matters any more
        }
    }

    void TestShape(Collider* c, const btCollisionObject* object, const btCollisionShape* shape,
                   const btTransform& pose) {
        btScalar t = 0;
        btVector3 n;
        const int type = shape->getShapeType();
        if (type == SPHERE_SHAPE_PROXYTYPE) {
            // Turning the ray does not change where it meets a sphere: world axes, no rotation.
            if (RaySphere(from - pose.getOrigin(), dir, limit, static_cast<const btSphereShape*>(shape)->getRadius(), t,
                          n)) {
                Report(c, t, n, -1);
            }
            return;
        }
        // The ray in the shape's frame.
        const btVector3 o = pose.invXform(from);
        const btVector3 d = dir * pose.getBasis();
        bool hit = false;
        switch (type) {
        case BOX_SHAPE_PROXYTYPE:
            hit = RayBox(o, d, limit, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), t, n);
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* cap = static_cast<const btCapsuleShape*>(shape);
            hit = RayCapsule(o, d, limit, cap->getRadius(), cap->getHalfHeight(), cap->getUpAxis(), t, n);
            break;
        }
        default: {
            // Bullet's own test, in world space, for hulls and triangle meshes.
            struct One final : btCollisionWorld::RayResultCallback {
                btScalar fraction = 1;
                btVector3 normal;
                int triangle = -1;
                btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
                    if (r.m_hitFraction < fraction) {
                        fraction = r.m_hitFraction;
                        m_closestHitFraction = fraction;
                        normal = normalInWorld
                                     ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
                        triangle = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
                    }
                    return fraction;
                }
            } one;
            const btScalar reach = limit;
            const btTransform start(btQuaternion::getIdentity(), from);
            const btTransform end(btQuaternion::getIdentity(), from + dir * reach);
            btCollisionObjectWrapper wrap(nullptr, shape, object, pose, -1, -1);
            btCollisionWorld::rayTestSingleInternal(start, end, &wrap, one);
            if (one.fraction < 1) {
                const int triangle = c->kind() == ColliderKind::TriangleMesh ? one.triangle : -1;
                Report(c, one.fraction * reach, one.normal, triangle);
            }
            return;
        }
        }
        if (hit) {
            Report(c, t, pose.getBasis() * n, -1);
        }
    }

    void Visit(const btCollisionObject* object) {
        if (object->getUserIndex() == kUserBody) {
            const auto* b = static_cast<const Rigidbody*>(object->getUserPointer());
            const RigidbodyBackend& rb = PhysicsWorldImpl::Of(b);
            if ((rb.memberLayers & mask) == 0) {
                return;
            }
            for (std::size_t i = 0; i < rb.members.size(); ++i) {
                Collider* m = rb.members[i];
                if (PhysicsWorldImpl::Accepts(m, mask, ignoreTriggers)) {
                    const int index = static_cast<int>(i);
                    const PlacedShape child = ChildOf(rb, object, index);
                    TestShape(m, object, child.shape, child.pose);
                }
            }
            return;
        }
        if (object->getUserIndex() != kUserCollider) {
            return;
        }
        auto* c = static_cast<Collider*>(object->getUserPointer());
        if (PhysicsWorldImpl::Accepts(c, mask, ignoreTriggers)) {
            TestShape(c, object, object->getCollisionShape(), object->getWorldTransform());
        }
    }

    // Where the ray enters each of four boxes (bounds per axis, four lanes each), or a value above
    // `reach` where it misses the box or enters it beyond `reach`. Branch-free four-wide slabs.
    // `q`: a node or four leaf slots (bounds per axis, four lanes each).
    template <class Quad>
    Lanes Enter4(const Quad& q, btScalar reach) const {
        Lanes near = {0, 0, 0, 0};
        Lanes far = {reach, reach, reach, reach};
        for (int a = 0; a < 3; ++a) {
            const Lanes t0 = (Load(q.lo[a]) - origin[a]) * inverse[a];
            const Lanes t1 = (Load(q.hi[a]) - origin[a]) * inverse[a];
            near = Max(near, Min(t0, t1));
            far = Min(far, Max(t0, t1));
        }
        const Lanes miss = {BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT};
        return near <= far ? near : miss;
    }

    // One box (the root, a large object), scalar.
    btScalar Enter(const float* lo, const float* hi, btScalar reach) const {
        btScalar near = 0, far = reach;
        for (int a = 0; a < 3; ++a) {
            const btScalar t0 = (lo[a] - from[a]) * inverse1[a];
            const btScalar t1 = (hi[a] - from[a]) * inverse1[a];
            near = std::max(near, std::min(t0, t1));
            far = std::min(far, std::max(t0, t1));
        }
        return near <= far ? near : BT_LARGE_FLOAT;
    }

    void Leaf(const QueryTree& tree, int group) {
        constexpr int kQuads = QueryTree::kLeaf / QueryTree::kWidth;
        const auto base = static_cast<std::size_t>(group) * QueryTree::kLeaf;
        // Every box first (the tests do not wait on each other), then the objects entered.
        float enter[QueryTree::kLeaf];
        std::uint32_t entered = 0; // a bit per slot
        const Lanes reach = {limit, limit, limit, limit};
        for (int q = 0; q < kQuads; ++q) {
            const Lanes e = Enter4(tree.boxes[base / QueryTree::kWidth + static_cast<std::size_t>(q)], limit);
            std::memcpy(enter + q * QueryTree::kWidth, &e, sizeof e);
            entered |= Bits(reinterpret_cast<LaneBits>(e <= reach)) << (q * QueryTree::kWidth);
        }
        while (entered != 0) {
            const auto k = static_cast<std::size_t>(__builtin_ctz(entered));
            entered &= entered - 1;
            // A hit shortens `limit`: boxes entered beyond it no longer matter.
            if (enter[k] <= limit) {
                Visit(tree.objects[base + k]);
            }
        }
    }

    // Nearest box first, so that an early hit prunes the boxes behind it.
    void Walk(const QueryTree& tree) {
        for (const QueryTree::Large& l : tree.large) {
            if (Enter(l.lo, l.hi, limit) <= limit) {
                Visit(l.object);
            }
        }
        // No test of the root's own box: its children's boxes, tested next, answer the same.
        if (tree.rootCount == 0) {
            return;
        }
        constexpr int kDepth = 96; // three per level and more levels than any tree built here has
        // Separate arrays rather than one of structs: a popped entry is then read as it was written.
        int pendingRef[kDepth];
        btScalar pendingEnter[kDepth];
        int top = 0;
        pendingRef[top] = tree.root;
        pendingEnter[top++] = 0;
        const LaneBits slots = {3, 2, 1, 0};
        while (top > 0) {
            --top;
            if (pendingEnter[top] > limit) {
                continue; // a closer hit was found since this box was queued
            }
            const int ref = pendingRef[top];
            if (ref < 0) {
                Leaf(tree, ~ref);
                continue;
            }
            const QueryTree::Node& node = tree.nodes[static_cast<std::size_t>(ref)];
            const Lanes e = Enter4(node, limit);
            float enter[QueryTree::kWidth];
            std::memcpy(enter, &e, sizeof enter);
            // The children entered go on the stack farthest first, so that the nearest is walked
            // first (ties in slot order), without a branch per child: one sort key per child, built
            // four-wide. Entry distances are not negative, so their bits (sign cleared for -0) order
            // like them; inverted, the farthest sorts first. Missed children sort last; the low two
            // bits hold the slot (which makes distances within four units in the last place ties).
            LaneBits bits, count;
            std::memcpy(&bits, &e, sizeof bits);
            std::memcpy(&count, node.count, sizeof count);
            const Lanes reach = {limit, limit, limit, limit};
            const auto entered = reinterpret_cast<LaneBits>(e <= reach) & reinterpret_cast<LaneBits>(count != 0);
            const LaneBits far = LaneBits{0x7fffffffu, 0x7fffffffu, 0x7fffffffu, 0x7fffffffu} - (bits & 0x7fffffffu);
            const LaneBits key = ((far | ~entered) & ~3u) | slots;
            std::uint32_t k[QueryTree::kWidth] = {key[0], key[1], key[2], key[3]};
            auto order = [&k](int x, int y) {
                const std::uint32_t lo = std::min(k[x], k[y]), hi = std::max(k[x], k[y]);
                k[x] = lo;
                k[y] = hi;
            };
            order(0, 1);
            order(2, 3);
            order(0, 2);
            order(1, 3);
            order(1, 2);
            const int n = __builtin_popcount(Bits(entered));
            if (top + QueryTree::kWidth > kDepth) {
                continue;
            }
            // All four are written; only the `n` entered ones are kept.
            for (int j = 0; j < QueryTree::kWidth; ++j) {
                const auto slot = static_cast<std::size_t>(3 - (k[j] & 3u));
                pendingRef[top + j] = node.child[slot];
                pendingEnter[top + j] = enter[slot];
            }
            top += n;
        }
    }
};

struct ClosestSweep final : btCollisionWorld::ClosestConvexResultCallback {
    const PhysicsWorldImpl& impl;
    std::uint32_t mask;
    bool ignoreTriggers;
    ShapeHit best;

    ClosestSweep(const PhysicsWorldImpl& i, const btVector3& from, const btVector3& to, std::uint32_t m, bool ignore)
        : ClosestConvexResultCallback(from, to), impl(i), mask(m), ignoreTriggers(ignore) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return impl.Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, ignoreTriggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        const ShapeHit h = ResolveShape(impl, r.m_hitCollisionObject, r.m_localShapeInfo);
        if (!PhysicsWorldImpl::Accepts(h.collider, mask, ignoreTriggers) || r.m_hitFraction >= m_closestHitFraction) {
            return m_closestHitFraction;
        }
        best = h;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
};

} // namespace

// ----------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(World& world, PhysicsSettings settings)
    : world_(world), impl_(std::make_unique<PhysicsWorldImpl>(*this, settings)) {
    Registry().push_back(this);
    world_.AddSystem(this, settings.systemOrder);
    world_.VisitObjects(false, [this](SceneObject& o) {
        for (const auto& c : o.components()) {
            if (!c->isActiveAndEnabled()) {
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

PhysicsWorld* PhysicsWorld::Of(const World& world) {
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

Vector3 PhysicsWorld::gravity() const {
    return impl_->settings.gravity;
}

void PhysicsWorld::SetGravity(Vector3 g) {
    impl_->settings.gravity = g;
    impl_->dynamics.setGravity(ToBt(g));
    for (Rigidbody* b : impl_->bodies) {
        if (b->backend_->body != nullptr && b->useGravity()) {
            b->backend_->body->setGravity(ToBt(g));
        }
    }
}

const CollisionMatrix& PhysicsWorld::collisionMatrix() const {
    return impl_->settings.collisionMatrix;
}

void PhysicsWorld::SetCollisionMatrix(const CollisionMatrix& matrix) {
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
        return Result::Fail(m.message());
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
void BeforeQuery(PhysicsWorldImpl& m) {
    if (m.settings.autoSyncTransforms) {
        m.Refresh();
        m.SyncPoses();
    } else {
        m.Refresh();
    }
}
float QueryLength(float maxDistance) {
    return std::clamp(maxDistance, 0.0f, PhysicsWorld::kMaxQueryDistance);
}
} // namespace

namespace {
bool IsStandaloneTrigger(const btCollisionObject* o) {
    return o->getUserIndex() == kUserCollider && static_cast<const Collider*>(o->getUserPointer())->isTrigger();
}
} // namespace

void PhysicsWorldImpl::UpdateQueryTree() {
    QueryTree& t = queryTree;
    if (t.valid) {
        return;
    }
    // Moved boxes alone are refitted into the same tree; it is rebuilt when objects came or went,
    // and every few steps, before bodies that wandered off stretch its boxes too far.
    constexpr int kRefitsPerBuild = 8;
    if (t.rebuild || t.refits >= kRefitsPerBuild) {
        BuildQueryTree();
        t.rebuild = false;
        t.refits = 0;
    } else {
        Refit(queryTree);
        Refit(triggerTree);
        ++t.refits;
    }
    t.valid = true;
}

void PhysicsWorldImpl::Refit(QueryTree& t) {
    for (QueryTree::Large& l : t.large) {
        const btBroadphaseProxy* proxy = l.object->getBroadphaseHandle();
        for (int a = 0; a < 3; ++a) {
            l.lo[a] = proxy->m_aabbMin[a];
            l.hi[a] = proxy->m_aabbMax[a];
        }
    }
    for (std::size_t k = 0; k < t.objects.size(); ++k) {
        if (t.objects[k] != nullptr) {
            const btBroadphaseProxy* proxy = t.objects[k]->getBroadphaseHandle();
            for (int a = 0; a < 3; ++a) {
                QueryTree::Boxes& b = t.boxes[k / QueryTree::kWidth];
                b.lo[a][k % QueryTree::kWidth] = proxy->m_aabbMin[a];
                b.hi[a][k % QueryTree::kWidth] = proxy->m_aabbMax[a];
            }
        }
    }
    // The box of a child reference, from its leaf group or its node (already refitted: children
    // come after their parent in `nodes`).
    auto box = [&t](int ref, float(&lo)[3], float(&hi)[3]) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = BT_LARGE_FLOAT;
            hi[a] = -BT_LARGE_FLOAT;
        }
        const int slots = ref < 0 ? QueryTree::kLeaf : QueryTree::kWidth;
        for (std::size_t k = 0; k < static_cast<std::size_t>(slots); ++k) {
            float clo[3], chi[3];
            if (ref < 0) {
                const std::size_t slot = static_cast<std::size_t>(~ref) * QueryTree::kLeaf + k;
                if (t.objects[slot] == nullptr) {
                    continue;
                }
                for (int a = 0; a < 3; ++a) {
                    clo[a] = t.boxes[slot / QueryTree::kWidth].lo[a][slot % QueryTree::kWidth];
                    chi[a] = t.boxes[slot / QueryTree::kWidth].hi[a][slot % QueryTree::kWidth];
                }
            } else {
                const QueryTree::Node& n = t.nodes[static_cast<std::size_t>(ref)];
                if (n.count[k] == 0) {
                    continue;
                }
                for (int a = 0; a < 3; ++a) {
                    clo[a] = n.lo[a][k];
                    chi[a] = n.hi[a][k];
                }
            }
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], clo[a]);
                hi[a] = std::max(hi[a], chi[a]);
            }
        }
    };
    for (std::size_t i = t.nodes.size(); i-- > 0;) {
        QueryTree::Node& n = t.nodes[i];
        for (int k = 0; k < QueryTree::kWidth; ++k) {
            if (n.count[k] == 0) {
                continue;
            }
            float lo[3], hi[3];
            box(n.child[k], lo, hi);
            for (int a = 0; a < 3; ++a) {
                n.lo[a][k] = lo[a];
                n.hi[a][k] = hi[a];
            }
        }
    }
    if (t.rootCount > 0) {
        box(t.root, t.rootLo, t.rootHi);
    }
}

void PhysicsWorldImpl::BuildQueryTree() {
    std::vector<QueryTree::Entry>& solids = queryTree.entries;
    std::vector<QueryTree::Entry>& triggers = triggerTree.entries;
    solids.clear();
    triggers.clear();
    const btCollisionObjectArray& all = dynamics.getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i) {
        const btBroadphaseProxy* proxy = all[i]->getBroadphaseHandle();
        if (proxy != nullptr) {
            (IsStandaloneTrigger(all[i]) ? triggers : solids)
                .push_back({proxy->m_aabbMin, proxy->m_aabbMax, (proxy->m_aabbMin + proxy->m_aabbMax) * 0.5f, all[i]});
        }
    }
    BuildTree(queryTree);
    BuildTree(triggerTree);
}

void PhysicsWorldImpl::BuildTree(QueryTree& t) {
    std::vector<QueryTree::Entry>& entries = t.entries;
    auto area = [](const btVector3& lo, const btVector3& hi) {
        const btVector3 e = hi - lo;
        return e.x() * e.y() + e.y() * e.z() + e.z() * e.x();
    };
    t.large.clear();
    if (entries.size() > QueryTree::kMaxLarge * 4) {
        btVector3 lo = entries[0].lo, hi = entries[0].hi;
        for (const QueryTree::Entry& e : entries) {
            lo.setMin(e.lo);
            hi.setMax(e.hi);
        }
        // "Large": a box with more than a sixteenth of the surface of the box around everything.
        const btScalar threshold = area(lo, hi) / 16;
        for (std::size_t i = 0; i < entries.size() && t.large.size() < QueryTree::kMaxLarge;) {
            const QueryTree::Entry& e = entries[i];
            if (area(e.lo, e.hi) > threshold) {
                t.large.push_back({{e.lo.x(), e.lo.y(), e.lo.z()}, {e.hi.x(), e.hi.y(), e.hi.z()}, e.object});
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    t.nodes.clear();
    t.objects.clear();
    t.boxes.clear();
    t.nodes.reserve(entries.size() / QueryTree::kLeaf * 2 + 1);
    // An unused slot: a point so far away that no ray reaches it.
    constexpr float kNowhere = 1e30f;
    auto bounds = [&](std::size_t begin, std::size_t end, btVector3& lo, btVector3& hi) {
        lo = entries[begin].lo;
        hi = entries[begin].hi;
        for (std::size_t i = begin + 1; i < end; ++i) {
            lo.setMin(entries[i].lo);
            hi.setMax(entries[i].hi);
        }
    };
    // Splits [begin, end) along the widest spread of centres so that the first part holds a
    // multiple of `capacity` objects (about half of them) and leaves are filled; returns where the
    // second part starts (`end` when everything fits in one part).
    auto split = [&](std::size_t begin, std::size_t end, std::size_t capacity) {
        if (end - begin <= capacity) {
            return end;
        }
        btVector3 clo = entries[begin].center, chi = clo;
        for (std::size_t i = begin + 1; i < end; ++i) {
            clo.setMin(entries[i].center);
            chi.setMax(entries[i].center);
        }
        const int axis = (chi - clo).maxAxis();
        const std::size_t parts = (end - begin + capacity - 1) / capacity;
        const std::size_t mid = begin + capacity * ((parts + 1) / 2);
        std::nth_element(
            entries.begin() + static_cast<std::ptrdiff_t>(begin), entries.begin() + static_cast<std::ptrdiff_t>(mid),
            entries.begin() + static_cast<std::ptrdiff_t>(end),
            [axis](const QueryTree::Entry& x, const QueryTree::Entry& y) { return x.center[axis] < y.center[axis]; });
        return mid;
    };
    // Returns the child reference of [begin, end).
    auto build = [&](auto& self, std::size_t begin, std::size_t end) -> int {
        constexpr auto kLeaf = static_cast<std::size_t>(QueryTree::kLeaf);
        if (end - begin <= kLeaf) {
            const int group = static_cast<int>(t.objects.size() / kLeaf);
            for (std::size_t slot = 0; slot < kLeaf; ++slot) {
                const std::size_t i = begin + slot;
                const bool used = i < end;
                const btCollisionObject* o = used ? entries[i].object : nullptr;
                if (slot % QueryTree::kWidth == 0) {
                    t.boxes.push_back({});
                }
                QueryTree::Boxes& b = t.boxes.back();
                for (int a = 0; a < 3; ++a) {
                    b.lo[a][slot % QueryTree::kWidth] = used ? entries[i].lo[a] : kNowhere;
                    b.hi[a][slot % QueryTree::kWidth] = used ? entries[i].hi[a] : kNowhere;
                }
                t.objects.push_back(o);
            }
            return ~group;
        }
        // Two levels of halving give the four children, each holding at most `capacity`: the
        // least number of full leaves times a power of four that takes everything in four.
        std::size_t capacity = kLeaf;
        while (capacity * QueryTree::kWidth < end - begin) {
            capacity *= QueryTree::kWidth;
        }
        const std::size_t mid = split(begin, end, 2 * capacity);
        const std::size_t quarter = split(begin, mid, capacity);
        const std::size_t threeQuarters = split(mid, end, capacity);
        const std::size_t edges[5] = {begin, quarter, mid, threeQuarters, end};
        const int index = static_cast<int>(t.nodes.size());
        t.nodes.push_back({});
        for (int k = 0; k < QueryTree::kWidth; ++k) {
            const auto ks = static_cast<std::size_t>(k);
            const std::size_t b0 = edges[ks], b1 = edges[ks + 1];
            int ref = 0;
            btVector3 lo(kNowhere, kNowhere, kNowhere), hi = lo;
            if (b1 > b0) {
                bounds(b0, b1, lo, hi);
                ref = self(self, b0, b1);
            }
            QueryTree::Node& n = t.nodes[static_cast<std::size_t>(index)];
            n.child[k] = ref;
            n.count[k] = static_cast<int>(b1 - b0);
            for (int a = 0; a < 3; ++a) {
                n.lo[a][k] = lo[a];
                n.hi[a][k] = hi[a];
            }
        }
        return index;
    };
    t.root = -1;
    t.rootCount = static_cast<int>(entries.size());
    if (!entries.empty()) {
        btVector3 lo, hi;
        bounds(0, entries.size(), lo, hi);
        t.root = build(build, 0, entries.size());
        for (int a = 0; a < 3; ++a) {
            t.rootLo[a] = lo[a];
            t.rootHi[a] = hi[a];
        }
    }
    t.valid = true;
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask, QueryTriggers triggers) {
    BeforeQuery(*impl_);
    const float length = QueryLength(maxDistance);
    if (length <= 0 || ray.direction == Vector3::zero()) {
        return false;
    }
    const btVector3 from = ToBt(ray.origin), to = ToBt(ray.GetPoint(length));
    RayQuery q(*impl_, from, to, mask.value, triggers == QueryTriggers::Ignore, false);
    impl_->UpdateQueryTree();
    q.Walk(impl_->queryTree);
    if (triggers == QueryTriggers::Collide) {
        q.Walk(impl_->triggerTree);
    }
    if (!q.found) {
        return false;
    }
    const RayQuery::Found& f = q.best;
    impl_->FillHit(hit, f.collider, from + q.dir * f.distance, f.normal, f.distance, f.triangle);
    return true;
}

bool PhysicsWorld::Raycast(const Ray& ray, float maxDistance, LayerMask mask, QueryTriggers triggers) {
    RaycastHit hit;
    return Raycast(ray, hit, maxDistance, mask, triggers);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, LayerMask mask,
                                                 QueryTriggers triggers) {
    BeforeQuery(*impl_);
    std::vector<RaycastHit> out;
    const float length = QueryLength(maxDistance);
    if (length <= 0 || ray.direction == Vector3::zero()) {
        return out;
    }
    const btVector3 from = ToBt(ray.origin), to = ToBt(ray.GetPoint(length));
    RayQuery q(*impl_, from, to, mask.value, triggers == QueryTriggers::Ignore, true);
    impl_->UpdateQueryTree();
    q.Walk(impl_->queryTree);
    if (triggers == QueryTriggers::Collide) {
        q.Walk(impl_->triggerTree);
    }
    // Nearest hit of each collider, nearest first (ties by creation order).
    std::sort(q.hits.begin(), q.hits.end(), [](const RayQuery::Found& x, const RayQuery::Found& y) {
        if (x.distance != y.distance) {
            return x.distance < y.distance;
        }
        return x.collider->id().serial < y.collider->id().serial;
    });
    for (const RayQuery::Found& f : q.hits) {
        const bool seen =
            std::any_of(out.begin(), out.end(), [&f](const RaycastHit& h) { return h.collider == f.collider; });
        if (seen) {
            continue;
        }
        RaycastHit h;
        impl_->FillHit(h, f.collider, from + q.dir * f.distance, f.normal, f.distance, f.triangle);
        out.push_back(h);
    }
    return out;
}

int PhysicsWorld::OverlapSphere(Vector3 center, float radius, std::span<Collider*> results, LayerMask mask,
                                QueryTriggers triggers) {
    BeforeQuery(*impl_);
    if (results.empty() || radius <= 0) {
        return 0;
    }
    PhysicsWorldImpl& m = *impl_;
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    const PlacedShape placed{&sphere, probe.getWorldTransform()};
    const bool ignore = triggers == QueryTriggers::Ignore;
    const std::uint32_t stamp = ++m.queryStamp;
    int count = 0;
    const auto capacity = static_cast<int>(results.size());
    auto accept = [&](const Collider* c) {
        return count < capacity && PhysicsWorldImpl::Accepts(c, mask.value, ignore) &&
               PhysicsWorldImpl::Of(c).queryStamp != stamp;
    };
    auto report = [&](Collider* c) {
        ColliderBackend& cb = PhysicsWorldImpl::Of(c);
        if (count < capacity && cb.queryStamp != stamp) {
            cb.queryStamp = stamp;
            results[static_cast<std::size_t>(count++)] = c;
        }
    };
    const QueryBox box = QueryBox::Sphere(ToBt(center), radius);
    auto visit = [&](const btCollisionObject* o) {
        if (count >= capacity) {
            return;
        }
        // A body's members by their layers at once; `accept` checks each collider.
        if (o->getUserIndex() == kUserBody &&
            (PhysicsWorldImpl::Of(static_cast<const Rigidbody*>(o->getUserPointer())).memberLayers & mask.value) == 0) {
            return;
        }
        Touching(m.dynamics, &probe, placed, m, o, accept, report);
    };
    m.UpdateQueryTree();
    VisitBox(m.queryTree, box, visit);
    if (!ignore) {
        VisitBox(m.triggerTree, box, visit);
    }
    return count;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 center, float radius, LayerMask mask,
                                                   QueryTriggers triggers) {
    std::vector<Collider*> out(impl_->colliders.size());
    out.resize(static_cast<std::size_t>(OverlapSphere(center, radius, out, mask, triggers)));
    return out;
}

bool PhysicsWorld::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, LayerMask mask,
                              QueryTriggers triggers) {
    BeforeQuery(*impl_);
    const float length = QueryLength(maxDistance);
    if (length <= 0 || radius <= 0 || ray.direction == Vector3::zero()) {
        return false;
    }
    btSphereShape sphere(radius);
    const btVector3 from = ToBt(ray.origin), to = ToBt(ray.GetPoint(length));
    ClosestSweep cb(*impl_, from, to, mask.value, triggers == QueryTriggers::Ignore);
    const btQuaternion q = btQuaternion::getIdentity();
    impl_->dynamics.convexSweepTest(&sphere, btTransform(q, from), btTransform(q, to), cb);
    if (!cb.hasHit() || cb.best.collider == nullptr) {
        return false;
    }
    impl_->FillHit(hit, cb.best.collider, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * length,
                   cb.best.triangle);
    return true;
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

int PhysicsWorld::bodyCount() const {
    return static_cast<int>(impl_->bodies.size());
}

int PhysicsWorld::colliderCount() const {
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

Vector3 Physics::gravity() {
    PhysicsWorld* p = PhysicsWorld::Current();
    return p != nullptr ? p->gravity() : Vector3::zero();
}

} // namespace eng
