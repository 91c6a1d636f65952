#include "platform/physics/shape_overlap.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

enum class Kind { Sphere, Box, Capsule, Other };

struct Prim {
    Kind kind = Kind::Other;
    btTransform pose;
    btVector3 half;      // box
    btScalar radius = 0; // sphere, capsule
    btVector3 p0, p1;    // capsule core segment, world space
};

Prim Describe(const PlacedShape& s) {
    Prim p;
    p.pose = s.pose;
    switch (s.shape->getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
        p.kind = Kind::Sphere;
        p.radius = static_cast<const btSphereShape*>(s.shape)->getRadius();
        break;
    case BOX_SHAPE_PROXYTYPE:
        p.kind = Kind::Box;
        p.half = static_cast<const btBoxShape*>(s.shape)->getHalfExtentsWithMargin();
        break;
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto* c = static_cast<const btCapsuleShape*>(s.shape);
        p.kind = Kind::Capsule;
        p.radius = c->getRadius();
        btVector3 axis(0, 0, 0);
        axis[c->getUpAxis()] = c->getHalfHeight();
        p.p0 = s.pose * -axis;
        p.p1 = s.pose * axis;
        break;
    }
    default:
        break;
    }
    return p;
}

btScalar BoxDistance2(const Prim& box, const btVector3& point) {
    const btVector3 local = box.pose.invXform(point);
    btScalar d2 = 0;
    for (int i = 0; i < 3; ++i) {
        const btScalar excess = btFabs(local[i]) - box.half[i];
        if (excess > 0) {
            d2 += excess * excess;
        }
    }
    return d2;
}

btScalar SegmentPointDistance2(const btVector3& a, const btVector3& b, const btVector3& p) {
    const btVector3 ab = b - a;
    const btScalar len2 = ab.length2();
    const btScalar t = len2 > 0 ? std::clamp((p - a).dot(ab) / len2, btScalar(0), btScalar(1)) : btScalar(0);
    return (a + ab * t - p).length2();
}

// Closest distance between segments ab and cd (the usual clamped solution of the 2x2 system).
btScalar SegmentSegmentDistance2(const btVector3& a, const btVector3& b, const btVector3& c, const btVector3& d) {
    const btVector3 d1 = b - a, d2 = d - c, r = a - c;
    const btScalar aa = d1.length2(), ee = d2.length2(), ff = d2.dot(r);
    btScalar s = 0, t = 0;
    const btScalar eps = btScalar(1e-12);
    if (aa <= eps && ee <= eps) {
        return r.length2();
    }
    if (aa <= eps) {
        t = std::clamp(ff / ee, btScalar(0), btScalar(1));
    } else {
        const btScalar cc = d1.dot(r);
        if (ee <= eps) {
            s = std::clamp(-cc / aa, btScalar(0), btScalar(1));
        } else {
            const btScalar bb = d1.dot(d2);
            const btScalar denom = aa * ee - bb * bb;
            s = denom > eps ? std::clamp((bb * ff - cc * ee) / denom, btScalar(0), btScalar(1)) : btScalar(0);
            t = (bb * s + ff) / ee;
            if (t < 0) {
                t = 0;
                s = std::clamp(-cc / aa, btScalar(0), btScalar(1));
            } else if (t > 1) {
                t = 1;
                s = std::clamp((bb - cc) / aa, btScalar(0), btScalar(1));
            }
        }
    }
    return ((a + d1 * s) - (c + d2 * t)).length2();
}

// The squared distance from a box to a segment: convex along the segment, so a golden-section
// search finds its minimum.
btScalar BoxSegmentDistance2(const Prim& box, const btVector3& a, const btVector3& b) {
    btScalar lo = 0, hi = 1;
    const btScalar g = btScalar(0.6180339887);
    btScalar x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    btScalar f1 = BoxDistance2(box, a.lerp(b, x1)), f2 = BoxDistance2(box, a.lerp(b, x2));
    for (int i = 0; i < 32 && (f1 > 0 && f2 > 0); ++i) {
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - g * (hi - lo);
            f1 = BoxDistance2(box, a.lerp(b, x1));
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + g * (hi - lo);
            f2 = BoxDistance2(box, a.lerp(b, x2));
        }
    }
    return std::min({f1, f2, BoxDistance2(box, a), BoxDistance2(box, b)});
}

// Separating-axis test of two oriented boxes (face normals of both and the nine edge cross products).
bool BoxesOverlap(const Prim& a, const Prim& b) {
    const btMatrix3x3& ra = a.pose.getBasis();
    const btMatrix3x3& rb = b.pose.getBasis();
    // b's frame in a's: rotation r[i][j] = ai . bj, translation t.
    btScalar r[3][3], abs[3][3];
    const btVector3 d = b.pose.getOrigin() - a.pose.getOrigin();
    btVector3 t;
    for (int i = 0; i < 3; ++i) {
        const btVector3 ai = ra.getColumn(i);
        t[i] = ai.dot(d);
        for (int j = 0; j < 3; ++j) {
            r[i][j] = ai.dot(rb.getColumn(j));
            abs[i][j] = btFabs(r[i][j]) + btScalar(1e-6);
        }
    }
    for (int i = 0; i < 3; ++i) {
        const btScalar rbp = b.half[0] * abs[i][0] + b.half[1] * abs[i][1] + b.half[2] * abs[i][2];
        if (btFabs(t[i]) > a.half[i] + rbp) {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const btScalar rap = a.half[0] * abs[0][j] + a.half[1] * abs[1][j] + a.half[2] * abs[2][j];
        if (btFabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > rap + b.half[j]) {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const btScalar rap = a.half[i1] * abs[i2][j] + a.half[i2] * abs[i1][j];
            const btScalar rbp = b.half[j1] * abs[i][j2] + b.half[j2] * abs[i][j1];
            if (btFabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > rap + rbp) {
                return false;
            }
        }
    }
    return true;
}

Overlap Of(bool yes) {
    return yes ? Overlap::Yes : Overlap::No;
}

} // namespace

Overlap TestOverlap(const PlacedShape& sa, const PlacedShape& sb) {
    Prim a = Describe(sa), b = Describe(sb);
    if (a.kind == Kind::Other || b.kind == Kind::Other) {
        return Overlap::Unknown;
    }
    if (a.kind > b.kind) {
        std::swap(a, b); // Sphere < Box < Capsule
    }
    const btVector3 ca = a.pose.getOrigin();
    switch (a.kind) {
    case Kind::Sphere:
        switch (b.kind) {
        case Kind::Sphere:
            return Of((ca - b.pose.getOrigin()).length2() <= (a.radius + b.radius) * (a.radius + b.radius));
        case Kind::Box:
            return Of(BoxDistance2(b, ca) <= a.radius * a.radius);
        case Kind::Capsule: {
            const btScalar r = a.radius + b.radius;
            return Of(SegmentPointDistance2(b.p0, b.p1, ca) <= r * r);
        }
        default:
            break;
        }
        break;
    case Kind::Box:
        if (b.kind == Kind::Box) {
            return Of(BoxesOverlap(a, b));
        }
        if (b.kind == Kind::Capsule) {
            return Of(BoxSegmentDistance2(a, b.p0, b.p1) <= b.radius * b.radius);
        }
        break;
    case Kind::Capsule: {
        const btScalar r = a.radius + b.radius;
        return Of(SegmentSegmentDistance2(a.p0, a.p1, b.p0, b.p1) <= r * r);
    }
    default:
        break;
    }
    return Overlap::Unknown;
}

} // namespace eng
