#pragma once
// Internal to the physics module: the Bullet objects behind colliders and bodies, and the state of
// the physics world. Nothing outside platform/physics includes this.

#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/core/object.h"
#include "platform/physics/physics_world.h"

namespace eng {

// What a btCollisionObject's user index says its user pointer is.
enum : int { kUserCollider = 1, kUserBody = 2 };

struct ColliderBackend {
    std::unique_ptr<btCollisionShape> shape;
    // Triangle-mesh storage that `shape` points into.
    std::vector<float> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::unique_ptr<btCollisionShape> innerShape; // the unscaled mesh of a scaled wrapper

    std::unique_ptr<btCollisionObject> object; // standalone (static, trigger or following a body)
    Rigidbody* body = nullptr;                 // part of this body's compound shape
    Rigidbody* follows = nullptr;              // standalone, but moving with this body
    int childIndex = -1;

    Vector3 scale = Vector3::one();
    std::uint64_t version = 0;
    int layer = -1;
    bool dirty = false;     // queued for re-attachment
    bool shapeDirty = true; // shape must be rebuilt
    std::uint32_t queryStamp = 0;
};

struct RigidbodyBackend {
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder; // shape of a body without colliders (collides with nothing)
    std::vector<Collider*> members;             // in compound child order
    std::uint32_t memberLayers = 0;             // union of the members' layer bits
    std::uint64_t version = 0;
    int layer = -1;
    bool dirty = false;
    bool inWorld = false;
    float dampingDt = -1; // the step the damping factors were computed for
    Vector3 savedVelocity;
    Vector3 savedAngularVelocity;
};

// A bounding-volume tree over the boxes of every collision object, rebuilt (in tens of
// microseconds) on the first ray query after anything moved; rays walk it nearest-box-first.
struct QueryTree {
    struct Node {
        btVector3 lo, hi;
        int first = 0; // leaf: first object; inner: index of the right child (the left one follows)
        int count = 0; // objects of a leaf; 0 for an inner node
    };
    struct Item {
        btVector3 lo, hi;
        const btCollisionObject* object;
    };
    std::vector<Item> objects;
    std::vector<Node> nodes;
    bool valid = false;
};

struct PhysicsWorldImpl {
    struct Pair {
        std::uint64_t key = 0;
        Ref<Collider> a; // the lower serial
        Ref<Collider> b;
        std::vector<ContactPoint> contacts; // contacts only (a's view), filled when found
        Vector3 relativeVelocity;           // a's minus b's
    };

    explicit PhysicsWorldImpl(PhysicsWorld& owner, const PhysicsSettings& settings);
    static ColliderBackend& Of(const Collider* c) { return *c->backend_; }
    static RigidbodyBackend& Of(const Rigidbody* b) { return *b->backend_; }
    ~PhysicsWorldImpl();

    PhysicsWorld& owner;
    PhysicsSettings settings;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics;

    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> dirtyColliders;
    std::vector<Rigidbody*> dirtyBodies;
    std::vector<Pair> triggerPairs; // sorted by key
    std::vector<Pair> contactPairs; // sorted by key
    std::uint32_t queryStamp = 0;
    std::unique_ptr<btIDebugDraw> debugDrawer; // made on first use, installed for good
    QueryTree queryTree;

    void BuildQueryTree();

    // Registration (from the components' OnEnable/OnDisable).
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void AddBody(Rigidbody* b);
    void RemoveBody(Rigidbody* b);
    void MarkColliderDirty(Collider* c);
    void MarkBodyDirty(Rigidbody* b);
    void MarkSubtreeCollidersDirty(SceneObject& root);

    // Structure and poses.
    void Refresh();
    void SyncPoses();
    void WriteBack();
    void Detach(Collider* c);
    void Unbuild(Rigidbody* b);
    void Build(Rigidbody* b);
    void BuildStandalone(Collider* c);
    void ApplyLayer(Collider* c);
    void ApplyBodyLayer(Rigidbody* b);
    void ApplyDamping(Rigidbody* b, float dt);
    Rigidbody* NearestBody(const Collider* c) const;

    // Events.
    void DetectTriggers(std::vector<Pair>& found);
    void DetectContacts(std::vector<Pair>& found);
    void Dispatch(std::vector<Pair>& trig, std::vector<Pair>& cont);
    void ForgetPairs(const Collider* c);

    // Queries.
    Collider* Resolve(const btCollisionObject* object, int index) const;
    bool Accepts(const btCollisionObject* object, std::uint32_t mask, bool ignoreTriggers) const;
    static bool Accepts(const Collider* c, std::uint32_t mask, bool ignoreTriggers);
    void FillHit(RaycastHit& hit, Collider* c, const btVector3& point, const btVector3& normal, float distance,
                 int triangle) const;
    bool PairAllowed(const Collider* trigger, const Collider* other) const;
};

inline btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

} // namespace eng
