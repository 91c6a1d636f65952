#include "platform/physics/physics_world_internal.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/base/log.h"
#include "platform/core/scene_object.h"

namespace eng {

using detail::LayerBit;

namespace {

// Contacts use the average of the two materials, as a designer expects from per-surface values.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

btTransform Pose(Vector3 p, Quaternion q) {
    return btTransform(ToBt(q), ToBt(p));
}

btTransform NodePose(const Transform& t) {
    return Pose(t.Position(), t.Rotation());
}

btTransform ColliderPose(const Collider& c) {
    return Pose(c.Transform().TransformPoint(c.Center()), c.Transform().Rotation());
}

bool SameScale(Vector3 a, Vector3 b) {
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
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
    MarkSubtreeCollidersDirty(b->SceneObject());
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
        if (c->SceneObject().Transform().IsChildOf(b->Transform())) {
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
        if (c->Transform().IsChildOf(root.Transform())) {
            MarkColliderDirty(c);
        }
    }
}

Rigidbody* PhysicsWorldImpl::NearestBody(const Collider* c) const {
    for (const SceneObject* o = &c->SceneObject(); o != nullptr; o = o->Parent()) {
        for (const auto& comp : o->Components()) {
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
            const bool triangles = c->Kind() == ColliderKind::TriangleMesh;
            auto* mesh = dynamic_cast<MeshCollider*>(c);
            const bool hull = triangles && body != nullptr && !body->settings_.isKinematic && !c->IsTrigger();
            if (mesh != nullptr && mesh->forceHull_ != hull) {
                if (hull) {
                    Log::Warning("MeshCollider on '" + c->Name() +
                                 "': a dynamic body cannot use exact triangles; using the convex hull");
                }
                mesh->forceHull_ = hull;
                cb.shapeDirty = true;
            }
            const Vector3 scale = c->Transform().LossyScale();
            if (cb.shapeDirty || cb.shape == nullptr || !SameScale(scale, cb.scale)) {
                cb.shape = c->CreateShape(scale, cb);
                cb.scale = scale;
                cb.shapeDirty = false;
            }
            cb.layer = c->SceneObject().Layer();
            cb.version = c->Transform().Version();
            if (body != nullptr && !c->IsTrigger() && (!triangles || hull)) {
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
    o.setFriction(c->Material().friction);
    o.setRestitution(c->Material().bounciness);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c->IsTrigger()) {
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
    const std::uint32_t mask = c->IsTrigger() ? 0u : settings.collisionMatrix.Row(cb.layer);
    dynamics.addCollisionObject(&o, static_cast<int>(group), static_cast<int>(mask));
}

void PhysicsWorldImpl::Build(Rigidbody* b) {
    queryTree.valid = false;
    queryTree.rebuild = true;
    RigidbodyBackend& rb = *b->backend_;
    if (rb.body != nullptr) {
        return;
    }
    const Rigidbody::SettingsType& s = b->settings_;
    const btTransform bodyPose = NodePose(b->Transform());
    const btTransform inverse = bodyPose.inverse();
    // A lone collider on the body's own node, centred, is the body's shape itself: a compound of one
    // would cost a compound collision pass per contact pair.
    const bool lone = rb.members.size() == 1 && &rb.members[0]->SceneObject() == &b->SceneObject() &&
                      rb.members[0]->Center() == Vector3::Zero();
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
        rb.memberLayers |= LayerBit(m->SceneObject().Layer());
        m->backend_->version = m->Transform().Version();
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
        info.m_friction = rb.members[0]->Material().friction;
        info.m_restitution = rb.members[0]->Material().bounciness;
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
    rb.layer = b->SceneObject().Layer();
    rb.version = b->Transform().Version();
    const std::uint32_t group = rb.members.empty() ? 0u : LayerBit(rb.layer);
    const std::uint32_t mask = rb.members.empty() ? 0u : settings.collisionMatrix.Row(rb.layer);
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
    const int layer = c->SceneObject().Layer();
    if (layer == cb.layer) {
        return;
    }
    cb.layer = layer;
    if (cb.object != nullptr) {
        btBroadphaseProxy* proxy = cb.object->getBroadphaseHandle();
        proxy->m_collisionFilterGroup = static_cast<int>(LayerBit(layer));
        proxy->m_collisionFilterMask = c->IsTrigger() ? 0 : static_cast<int>(settings.collisionMatrix.Row(layer));
        broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
    } else if (cb.body != nullptr) {
        RigidbodyBackend& rb = *cb.body->backend_;
        rb.memberLayers = 0;
        for (Collider* m : rb.members) {
            rb.memberLayers |= LayerBit(m->SceneObject().Layer());
        }
    }
}

void PhysicsWorldImpl::ApplyBodyLayer(Rigidbody* b) {
    RigidbodyBackend& rb = *b->backend_;
    const int layer = b->SceneObject().Layer();
    if (layer == rb.layer || rb.body == nullptr) {
        return;
    }
    rb.layer = layer;
    if (!rb.members.empty()) {
        btBroadphaseProxy* proxy = rb.body->getBroadphaseHandle();
        proxy->m_collisionFilterGroup = static_cast<int>(LayerBit(layer));
        proxy->m_collisionFilterMask = static_cast<int>(settings.collisionMatrix.Row(layer));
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
        const Transform& t = b->Transform();
        if (t.Version() != rb.version) {
            rb.version = t.Version();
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
            if (m->Transform().Version() != cb.version) {
                cb.version = m->Transform().Version();
                if (!SameScale(m->Transform().LossyScale(), cb.scale)) {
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
        if (c->Transform().Version() != cb.version) {
            cb.version = c->Transform().Version();
            if (!SameScale(c->Transform().LossyScale(), cb.scale)) {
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
        Transform& t = b->Transform();
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        rb.version = t.Version();
        // Members moved with the node; their place in the body did not change.
        for (Collider* m : rb.members) {
            m->backend_->version = m->Transform().Version();
        }
    }
}

} // namespace eng
