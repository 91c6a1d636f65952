#pragma once
// The physics world: one per engine world, an EngineSystem stepped in the fixed phase.
//
// Each fixed step:
//   1. structure changes are applied (colliders and bodies enabled, disabled, reshaped, switched);
//   2. nodes that code moved since the last step push their pose to the physics world (a dynamic
//      body is teleported, keeping its velocity; a kinematic one moves with that velocity), and
//      layer changes are picked up;
//   3. one simulation step of exactly the fixed delta;
//   4. dynamic bodies write their pose back to their nodes;
//   5. overlaps and contacts are compared with the previous step, and the events go out:
//      trigger enter, stay (every step while overlapping, resting bodies too), exit, then collision
//      enter and exit. Each goes to every component of both objects (and of the object of the body a
//      collider belongs to, when that is another one), enabled or not, as long as the object is
//      active and neither collider was removed by an earlier callback of the same step.
//
// Trigger events need one side to belong to a Rigidbody (kinematic counts), or both sides to be
// triggers; colliders of the same body never trigger each other. The layer matrix applies to
// triggers too. Removing a collider (disable, deactivate, destroy) ends its overlaps silently, and
// so does a pair that stops qualifying (its body removed, a layer moved out of the matrix).
//
// Queries collide with every layer in their mask, whatever the matrix says. They see the poses of
// the last step plus structure changes; poses written by code since then reach them after
// SyncTransforms() (or at once with `autoSyncTransforms`). Distances are capped at kMaxQueryDistance.
// A ray that starts inside a box, sphere or capsule does not hit that collider. Overlaps count
// touching shapes; boxes are exact there, while contacts between solids see Bullet's edges rounded
// by a small margin (at most 4 cm, a tenth of the smallest half-size).
//
// Determinism: the same scene built in the same order, with the same inputs and fixed step, gives
// bit-identical results on a rerun on the same build.

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/layers.h"
#include "platform/core/world.h"
#include "platform/math/color.h"
#include "platform/math/rect.h"
#include "platform/math/vector.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision_matrix.h"
#include "platform/physics/rigidbody.h"

namespace eng {

struct ContactPoint {
    Vector3 point;
    Vector3 normal;   // points from the other collider towards this one
    float separation; // negative while penetrating, metres
};

// What a component receives in OnCollisionEnter/Exit: the other side of the contact.
struct Collision {
    Collider* collider = nullptr;       // the other collider
    Rigidbody* rigidbody = nullptr;     // its body, if any
    Collider* thisCollider = nullptr;   // ours
    Vector3 relativeVelocity;           // our velocity minus theirs at the moment of the event
    std::vector<ContactPoint> contacts; // empty on exit

    eng::SceneObject& SceneObject() const { return collider->SceneObject(); }
    eng::Transform& Transform() const { return collider->Transform(); }
};

enum class QueryTriggers { Collide, Ignore };

struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    // Texture coordinate at the hit on a triangle-mesh collider whose mesh has UVs, else (0, 0).
    Vector2 textureCoord;
    // Triangle of a triangle-mesh collider, else -1.
    int triangleIndex = -1;

    eng::Rigidbody* Rigidbody() const { return collider != nullptr ? collider->AttachedRigidbody() : nullptr; }
    eng::Transform* Transform() const { return collider != nullptr ? &collider->Transform() : nullptr; }
};

struct DebugLine {
    Vector3 from;
    Vector3 to;
    Color color;
};

struct PhysicsSettings {
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    CollisionMatrix collisionMatrix{};
    int solverIterations = 10;
    // Let queries push code-written poses first (costs a pass over every collider per query).
    bool autoSyncTransforms = false;
    // Order among the world's systems.
    int systemOrder = 0;
};

struct PhysicsWorldImpl;

class PhysicsWorld final : public EngineSystem {
public:
    static constexpr float kMaxQueryDistance = 10000.0f;

    // Registers itself with `world` and takes in the colliders and bodies that are already live.
    explicit PhysicsWorld(eng::World& world, PhysicsSettings settings = {});
    // Unregisters; live components fall out of the physics world (silently).
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The physics world of `world`, or null.
    static PhysicsWorld* Of(const eng::World& world);
    // Of the current world (null when none).
    static PhysicsWorld* Current();

    void FixedStep(float dt) override;
    void UiUpdate() override;
    void OnObjectDestroyed(SceneObject& object) override;

    Vector3 Gravity() const;
    void SetGravity(Vector3 g);
    const eng::CollisionMatrix& CollisionMatrix() const;
    void SetCollisionMatrix(const eng::CollisionMatrix& matrix);
    // Reads {"ignore": [[a, b], ...]} (see collision_matrix.h) and applies it.
    Result LoadCollisionMatrix(std::string_view json);
    void SetAutoSyncTransforms(bool on);

    // Applies structure changes and pushes code-written poses now.
    void SyncTransforms();

    // --- Queries (see the header comment) ---
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kMaxQueryDistance,
                 LayerMask mask = LayerMask::Everything(), QueryTriggers triggers = QueryTriggers::Collide);
    bool Raycast(const Ray& ray, float maxDistance = kMaxQueryDistance, LayerMask mask = LayerMask::Everything(),
                 QueryTriggers triggers = QueryTriggers::Collide);
    // Many rays of one length, mask and trigger rule at once: hit i answers ray i exactly as Raycast
    // would (a miss leaves it empty: `collider` null). The tree is brought up to date once for the
    // whole batch and nothing is allocated. Rays past the end of `hits` are not cast. Returns how many
    // rays hit.
    int RaycastBatch(std::span<const Ray> rays, std::span<RaycastHit> hits, float maxDistance = kMaxQueryDistance,
                     LayerMask mask = LayerMask::Everything(), QueryTriggers triggers = QueryTriggers::Collide);
    // Every collider the ray crosses (once each, its nearest hit), nearest first.
    std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kMaxQueryDistance,
                                       LayerMask mask = LayerMask::Everything(),
                                       QueryTriggers triggers = QueryTriggers::Collide);
    // Colliders touching the sphere, written to `results` (never past its end); returns how many.
    int OverlapSphere(Vector3 center, float radius, std::span<Collider*> results,
                      LayerMask mask = LayerMask::Everything(), QueryTriggers triggers = QueryTriggers::Collide);
    std::vector<Collider*> OverlapSphere(Vector3 center, float radius, LayerMask mask = LayerMask::Everything(),
                                         QueryTriggers triggers = QueryTriggers::Collide);
    // Sweeps a sphere along the ray; colliders it starts inside are not reported.
    bool SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance = kMaxQueryDistance,
                    LayerMask mask = LayerMask::Everything(), QueryTriggers triggers = QueryTriggers::Collide);

    // --- Debug drawing ---
    // Outlines of every collider (solids white, dynamic bodies yellow, sleeping grey, triggers green).
    void CollectDebugLines(std::vector<DebugLine>& out);
    bool DebugDraw() const { return debugDraw_; }
    void SetDebugDraw(bool on) { debugDraw_ = on; }
    // The key that toggles `debugDraw` in windowed builds (KeyCode::None: no key).
    void SetDebugToggleKey(KeyCode key) { debugKey_ = key; }

    // Counts for tests and the debug overlay.
    int BodyCount() const;
    int ColliderCount() const;
    eng::World& World() const { return world_; }

private:
    friend class Collider;
    friend class Rigidbody;
    friend struct PhysicsWorldImpl;

    eng::World& world_;
    std::unique_ptr<PhysicsWorldImpl> impl_;
    bool debugDraw_ = false;
    KeyCode debugKey_ = KeyCode::None;
};

// Shorthands over the physics world of the current world; without one they find nothing.
struct Physics {
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = PhysicsWorld::kMaxQueryDistance,
                        LayerMask mask = LayerMask::Everything(), QueryTriggers triggers = QueryTriggers::Collide);
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = PhysicsWorld::kMaxQueryDistance,
                                              LayerMask mask = LayerMask::Everything(),
                                              QueryTriggers triggers = QueryTriggers::Collide);
    static int OverlapSphere(Vector3 center, float radius, std::span<Collider*> results,
                             LayerMask mask = LayerMask::Everything(), QueryTriggers triggers = QueryTriggers::Collide);
    static bool SphereCast(const Ray& ray, float radius, RaycastHit& hit,
                           float maxDistance = PhysicsWorld::kMaxQueryDistance,
                           LayerMask mask = LayerMask::Everything(), QueryTriggers triggers = QueryTriggers::Collide);
    static Vector3 Gravity();
};

} // namespace eng
