#pragma once
// Internal to the physics world's own sources: what the trigger tests and the queries share. The
// per-object tests run inside the hot loops of both, so they stay inline here.

#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include "platform/physics/physics_backend.h"
#include "platform/physics/shape_overlap.h"

namespace eng::detail {

inline std::uint32_t LayerBit(int layer) {
    return layer >= 0 && layer < 32 ? (1u << layer) : 0u;
}

// Member `index` of a body and its pose in the world.
inline PlacedShape ChildOf(const RigidbodyBackend& rb, const btCollisionObject* object, int index) {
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

} // namespace eng::detail
