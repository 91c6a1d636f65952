#pragma once
// Internal to the physics module: the Bullet objects behind colliders and bodies, and the state of
// the physics world. Nothing outside platform/physics includes this.

#include <cstdint>
#include <memory>
#include <vector>

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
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

    Vector3 scale = Vector3::One();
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

// A bounding-volume tree over the boxes of every collision object, serving rays, sphere overlaps
// and the trigger tests. It is brought up to date by the trigger tests after each step and by the
// first query after anything moved: refitted when only boxes moved, rebuilt (tens of microseconds)
// when objects came or went and every few refits. Everything a query touches per box sits
// in flat arrays laid out for four-wide vector tests: an inner node holds the boxes of its (up to)
// four children per axis, and the objects of a leaf sit in one group of kLeaf slots. A query then
// tests four boxes per read without branching. Wide leaves keep the tree shallow: a walk is a chain
// of dependent node visits, while the boxes of one leaf are tested independently of each other.
// Standalone triggers have a tree of their own, which rays that ignore triggers never walk.
struct QueryTree {
    static constexpr int kWidth = 4;
    static constexpr int kLeaf = 16; // object slots per leaf, a multiple of kWidth
    // A child reference: >= 0 is an inner node, < 0 is leaf group ~ref (kLeaf object slots).
    struct Node {
        alignas(16) float lo[3][kWidth];
        alignas(16) float hi[3][kWidth];
        int child[kWidth];
        int count[kWidth]; // objects below the child; 0 for an unused slot
    };
    std::vector<Node> nodes;
    // The root as a child reference with its box (rootCount 0: an empty tree).
    int root = -1;
    int rootCount = 0;
    float rootLo[3] = {0, 0, 0};
    float rootHi[3] = {0, 0, 0};
    // Leaf groups: kLeaf slots each, unused slots hold an empty far-away box and no object. The
    // boxes of slot s are lane s % kWidth of boxes[s / kWidth].
    struct Boxes {
        alignas(16) float lo[3][kWidth];
        alignas(16) float hi[3][kWidth];
    };
    std::vector<Boxes> boxes;
    std::vector<const btCollisionObject*> objects;
    // Objects much larger than the rest (a level's floor), kept out of the tree and tested first
    // by every ray: inside the tree they would widen every box above them, and their early hit
    // shortens the walk.
    static constexpr std::size_t kMaxLarge = 8;
    struct Large {
        float lo[3];
        float hi[3];
        const btCollisionObject* object;
    };
    std::vector<Large> large;
    bool valid = false;  // boxes up to date
    bool rebuild = true; // objects came or went since the last build
    int refits = 0;      // since the last build
    // Build scratch, kept to spare the allocations.
    struct Entry {
        btVector3 lo, hi, center;
        const btCollisionObject* object;
    };
    std::vector<Entry> entries;
};

struct PhysicsWorldImpl {
    struct Pair {
        std::uint64_t key = 0;
        Ref<Collider> a; // the lower serial
        Ref<Collider> b;
        std::vector<ContactPoint> contacts; // contacts only (a's view), filled when found
        Vector3 relativeVelocity;           // a's minus b's
        // A side was removed: the pair is over without an event. Marked rather than erased, so
        // that the pairs of the step being delivered stay where the pending events point.
        bool forgotten = false;
    };

    explicit PhysicsWorldImpl(PhysicsWorld& owner, const PhysicsSettings& settings);
    static ColliderBackend& Of(const Collider* c) { return *c->backend_; }
    static RigidbodyBackend& Of(const Rigidbody* b) { return *b->backend_; }
    ~PhysicsWorldImpl();

    PhysicsWorld& owner;
    PhysicsSettings settings;
    btDefaultCollisionConfiguration configuration;
    // Sphere-box contacts from the closest point on the box rather than the general convex test
    // (several times cheaper, and the same rounded-edge geometry); both orders of the pair.
    btSphereBoxCollisionAlgorithm::CreateFunc sphereBox;
    btSphereBoxCollisionAlgorithm::CreateFunc boxSphere;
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
    // Emptied pair lists of the step before last, kept for their storage.
    std::vector<Pair> spareTriggerPairs;
    std::vector<Pair> spareContactPairs;
    std::uint32_t queryStamp = 0;
    std::unique_ptr<btIDebugDraw> debugDrawer; // made on first use, installed for good
    // Solids and standalone triggers apart: rays that ignore triggers never see the second tree.
    // `queryTree.valid` speaks for both.
    QueryTree queryTree;
    QueryTree triggerTree;

    // Brings the query trees up to date before a query or the trigger tests walk them.
    void UpdateQueryTree();
    void BuildQueryTree();
    static void Refit(QueryTree& tree);
    static void BuildTree(QueryTree& tree); // from tree.entries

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
