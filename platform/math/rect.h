#pragma once
// Simple shapes: 2-D rectangles, axis-aligned boxes, rays and planes.
//
// Rect is in whatever 2-D space the caller uses (the UI has y up from the bottom-left). Bounds,
// Ray and Plane live in the left-handed, Y-up world. Distances are in world units.

#include "platform/math/vector.h"

namespace eng {

// Rectangle from its corner (x, y) with the smallest coordinates and its size.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    static Rect MinMaxRect(float xMin, float yMin, float xMax, float yMax) {
        return {xMin, yMin, xMax - xMin, yMax - yMin};
    }
    static Rect FromCenterSize(Vector2 center, Vector2 size) {
        return {center.x - size.x * 0.5f, center.y - size.y * 0.5f, size.x, size.y};
    }

    float XMin() const { return x; }
    float YMin() const { return y; }
    float XMax() const { return x + width; }
    float YMax() const { return y + height; }
    Vector2 Min() const { return {x, y}; }
    Vector2 Max() const { return {x + width, y + height}; }
    Vector2 Position() const { return {x, y}; }
    Vector2 Size() const { return {width, height}; }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }

    // Half-open: the min edges are inside, the max edges are not, so rectangles that tile a
    // surface never both contain a point. A negative size contains nothing.
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    // True when the interiors overlap; rectangles that only touch do not.
    bool Overlaps(const Rect& o) const {
        return o.XMax() > XMin() && o.XMin() < XMax() && o.YMax() > YMin() && o.YMin() < YMax();
    }
};

constexpr bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
constexpr bool operator!=(const Rect& a, const Rect& b) {
    return !(a == b);
}

// Half-line from origin. The constructor normalises direction, so GetPoint(d) lies d world units
// away; a zero direction stays zero.
struct Ray {
    Vector3 origin;
    Vector3 direction = Vector3::Forward();

    Ray() = default;
    Ray(Vector3 origin, Vector3 direction) : origin(origin), direction(direction.Normalized()) {}

    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Axis-aligned box from its center and extents (half the size). Boundaries count as inside.
struct Bounds {
    Vector3 center;
    Vector3 extents;

    static Bounds FromMinMax(Vector3 min, Vector3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }
    static Bounds FromCenterSize(Vector3 center, Vector3 size) { return {center, size * 0.5f}; }

    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    Vector3 Size() const { return extents * 2.0f; }
    void SetMinMax(Vector3 min, Vector3 max) { *this = FromMinMax(min, max); }

    // Grows the box just enough to hold point or other.
    void Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(Min(), point), Vector3::Max(Max(), point)); }
    void Encapsulate(const Bounds& other) {
        SetMinMax(Vector3::Min(Min(), other.Min()), Vector3::Max(Max(), other.Max()));
    }
    // Grows the size by amount on every axis (the extents by half of it).
    void Expand(float amount) { extents = extents + Vector3::One() * (amount * 0.5f); }

    bool Contains(Vector3 p) const;
    // True when the boxes overlap or touch.
    bool Intersects(const Bounds& other) const;
    // The point of the box nearest to p (p itself when inside).
    Vector3 ClosestPoint(Vector3 p) const;
    float SqrDistance(Vector3 p) const { return (ClosestPoint(p) - p).SqrMagnitude(); }
    // Distance along the ray to where it enters the box: 0 when the origin is inside, false when it
    // misses or the box is behind the ray.
    bool IntersectRay(const Ray& ray, float& distance) const;
};

inline bool operator==(const Bounds& a, const Bounds& b) {
    return a.center == b.center && a.extents == b.extents;
}
inline bool operator!=(const Bounds& a, const Bounds& b) {
    return !(a == b);
}

// The points p with Dot(normal, p) + distance == 0; normal has unit length. distance is the signed
// distance from the plane to the origin along the normal.
struct Plane {
    Vector3 normal = Vector3::Up();
    float distance = 0.0f;

    Plane() = default;
    // Normalises normal (the distance is taken as given).
    Plane(Vector3 normal, float distance) : normal(normal.Normalized()), distance(distance) {}
    static Plane FromNormalAndPoint(Vector3 normal, Vector3 point) {
        const Vector3 n = normal.Normalized();
        return Plane(n, -Vector3::Dot(n, point));
    }
    // The plane through three points; its normal is Cross(b - a, c - a) normalised.
    static Plane FromPoints(Vector3 a, Vector3 b, Vector3 c) {
        return FromNormalAndPoint(Vector3::Cross(b - a, c - a), a);
    }

    // Signed: positive on the side the normal points to.
    float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
    bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0.0f; }
    Vector3 ClosestPointOnPlane(Vector3 p) const { return p - normal * GetDistanceToPoint(p); }

    // Distance along the ray to the plane. Returns true for a hit in front of the origin. A ray
    // parallel to the plane sets enter to 0 and returns false; a plane behind the ray sets enter to
    // the negative distance and returns false.
    bool Raycast(const Ray& ray, float& enter) const;
};

} // namespace eng
