#include "platform/math/rect.h"

#include <cmath>

namespace eng {

bool Bounds::Contains(Vector3 p) const {
    const Vector3 lo = Min();
    const Vector3 hi = Max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& other) const {
    const Vector3 lo = Min();
    const Vector3 hi = Max();
    const Vector3 olo = other.Min();
    const Vector3 ohi = other.Max();
    return lo.x <= ohi.x && hi.x >= olo.x && lo.y <= ohi.y && hi.y >= olo.y && lo.z <= ohi.z && hi.z >= olo.z;
}

Vector3 Bounds::ClosestPoint(Vector3 p) const {
    const Vector3 lo = Min();
    const Vector3 hi = Max();
    return {Mathf::Clamp(p.x, lo.x, hi.x), Mathf::Clamp(p.y, lo.y, hi.y), Mathf::Clamp(p.z, lo.z, hi.z)};
}

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
    // Slab test: intersect the ray's parameter interval with each axis' [min, max] band.
    const Vector3 lo = Min();
    const Vector3 hi = Max();
    float tEnter = 0.0f;
    float tExit = Mathf::Infinity;
    for (int axis = 0; axis < 3; ++axis) {
        const float o = ray.origin[axis];
        const float d = ray.direction[axis];
        if (std::fabs(d) < 1e-12f) {
            // Parallel to this slab: inside it or never.
            if (o < lo[axis] || o > hi[axis]) {
                return false;
            }
            continue;
        }
        float t0 = (lo[axis] - o) / d;
        float t1 = (hi[axis] - o) / d;
        if (t0 > t1) {
            const float t = t0;
            t0 = t1;
            t1 = t;
        }
        tEnter = Mathf::Max(tEnter, t0);
        tExit = Mathf::Min(tExit, t1);
        if (tEnter > tExit) {
            return false;
        }
    }
    distance = tEnter;
    return true;
}

bool Plane::Raycast(const Ray& ray, float& enter) const {
    const float along = Vector3::Dot(ray.direction, normal);
    const float offset = -Vector3::Dot(ray.origin, normal) - distance;
    if (std::fabs(along) < 1e-6f) {
        enter = 0.0f;
        return false;
    }
    enter = offset / along;
    return enter > 0.0f;
}

} // namespace eng
