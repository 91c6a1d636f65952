#include "platform/physics/physics_world_internal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/core/scene_object.h"

namespace eng {

using detail::Bits;
using detail::ChildOf;
using detail::LaneBits;
using detail::Lanes;
using detail::LayerBit;
using detail::Load;
using detail::Max;
using detail::Min;
using detail::QueryBox;
using detail::Touching;
using detail::VisitBox;

// ----------------------------------------------------------------------------------------------
// Impl: queries

bool PhysicsWorldImpl::Accepts(const Collider* c, std::uint32_t mask, bool ignoreTriggers) {
    if (c == nullptr || (ignoreTriggers && c->IsTrigger())) {
        return false;
    }
    return (LayerBit(c->SceneObject().Layer()) & mask) != 0;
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
    hit.normal = FromBt(normal).Normalized();
    hit.distance = distance;
    if (c->Kind() != ColliderKind::TriangleMesh) {
        return;
    }
    auto* mesh = dynamic_cast<MeshCollider*>(c);
    if (mesh == nullptr || mesh->forceHull_ || mesh->Mesh() == nullptr || triangle < 0 ||
        static_cast<std::size_t>(triangle) >= mesh->Mesh()->TriangleCount()) {
        return;
    }
    hit.triangleIndex = triangle;
    const MeshData& md = *mesh->Mesh();
    if (md.uvs.size() != md.vertices.size()) {
        return;
    }
    const std::size_t t = static_cast<std::size_t>(triangle) * 3;
    const std::uint32_t ia = md.triangles[t], ib = md.triangles[t + 1], ic = md.triangles[t + 2];
    const Transform& tr = c->Transform();
    const Vector3 a = tr.TransformPoint(c->Center() + md.vertices[ia]);
    const Vector3 b = tr.TransformPoint(c->Center() + md.vertices[ib]);
    const Vector3 cc = tr.TransformPoint(c->Center() + md.vertices[ic]);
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
        if (info != nullptr && h.collider != nullptr && h.collider->Kind() == ColliderKind::TriangleMesh) {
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
                const int triangle = c->Kind() == ColliderKind::TriangleMesh ? one.triangle : -1;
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
            std::memcpy(enter + static_cast<std::ptrdiff_t>(q) * QueryTree::kWidth, &e, sizeof e);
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

// An object a batch of rays may meet, with its box.
struct Candidate {
    const btCollisionObject* object;
    float lo[3];
    float hi[3];
};

// The nearest hit of one ray of `length` (above 0) on an up-to-date tree: the tree is walked, or,
// when `candidates` is given, only those objects are tested.
bool CastRay(PhysicsWorldImpl& m, const Ray& ray, float length, LayerMask mask, QueryTriggers triggers, RaycastHit& hit,
             std::span<const Candidate> candidates = {}, bool walk = true) {
    const btVector3 from = ToBt(ray.origin), to = ToBt(ray.GetPoint(length));
    RayQuery q(m, from, to, mask.value, triggers == QueryTriggers::Ignore, false);
    if (walk) {
        q.Walk(m.queryTree);
        if (triggers == QueryTriggers::Collide) {
            q.Walk(m.triggerTree);
        }
    } else {
        for (const Candidate& c : candidates) {
            // `limit` shrinks with every hit, so boxes behind the nearest hit so far are skipped.
            if (q.Enter(c.lo, c.hi, q.limit) <= q.limit) {
                q.Visit(c.object);
            }
        }
    }
    if (!q.found) {
        return false;
    }
    const RayQuery::Found& f = q.best;
    m.FillHit(hit, f.collider, from + q.dir * f.distance, f.normal, f.distance, f.triangle);
    return true;
}

} // namespace

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask, QueryTriggers triggers) {
    BeforeQuery(*impl_);
    const float length = QueryLength(maxDistance);
    if (length <= 0 || ray.direction == Vector3::Zero()) {
        return false;
    }
    impl_->UpdateQueryTree();
    return CastRay(*impl_, ray, length, mask, triggers, hit);
}

int PhysicsWorld::RaycastBatch(std::span<const Ray> rays, std::span<RaycastHit> hits, float maxDistance, LayerMask mask,
                               QueryTriggers triggers) {
    BeforeQuery(*impl_);
    const std::size_t count = std::min(rays.size(), hits.size());
    for (std::size_t i = 0; i < count; ++i) {
        hits[i] = {};
    }
    const float length = QueryLength(maxDistance);
    if (length <= 0 || count == 0) {
        return 0;
    }
    PhysicsWorldImpl& m = *impl_;
    m.UpdateQueryTree();
    // The rays of a batch usually start close together (a fan from one eye): the objects of the mask
    // whose boxes meet the box around every ray are gathered once, and each ray tests only those, in
    // place of a walk over every object of the world. Too many of them, and each ray walks the tree.
    constexpr int kMaxCandidates = 96;
    Candidate candidates[kMaxCandidates];
    int gathered = 0;
    bool overflow = false;
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    btVector3 hi(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
    for (std::size_t i = 0; i < count; ++i) {
        const btVector3 from = ToBt(rays[i].origin), to = ToBt(rays[i].GetPoint(length));
        lo.setMin(from);
        lo.setMin(to);
        hi.setMax(from);
        hi.setMax(to);
    }
    const bool ignore = triggers == QueryTriggers::Ignore;
    auto gather = [&](const btCollisionObject* o) {
        if (overflow || !m.Accepts(o, mask.value, ignore)) {
            return;
        }
        if (gathered == kMaxCandidates) {
            overflow = true;
            return;
        }
        btVector3 a, b;
        o->getCollisionShape()->getAabb(o->getWorldTransform(), a, b);
        Candidate& c = candidates[gathered++];
        c.object = o;
        for (int k = 0; k < 3; ++k) {
            c.lo[k] = a[k];
            c.hi[k] = b[k];
        }
    };
    const QueryBox box(lo, hi);
    VisitBox(m.queryTree, box, gather);
    if (!ignore) {
        VisitBox(m.triggerTree, box, gather);
    }
    const std::span<const Candidate> near(candidates, static_cast<std::size_t>(gathered));
    int found = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (rays[i].direction != Vector3::Zero() &&
            CastRay(m, rays[i], length, mask, triggers, hits[i], near, overflow)) {
            ++found;
        }
    }
    return found;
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
    if (length <= 0 || ray.direction == Vector3::Zero()) {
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
        return x.collider->Id().serial < y.collider->Id().serial;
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
    if (length <= 0 || radius <= 0 || ray.direction == Vector3::Zero()) {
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

} // namespace eng
