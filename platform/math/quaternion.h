#pragma once
// Unit quaternions for rotations in the engine's left-handed, Y-up, Z-forward world.
//
// Conventions:
// - q * v rotates the vector v; (a * b) * v == a * (b * v), so in a * b the rotation b acts first.
// - A positive angle about an axis turns clockwise when looking along the axis (the left-handed
//   reading of the usual formulas): AngleAxis(90, up) turns forward into right.
// - Euler angles are in degrees, applied Z first, then X, then Y: Euler(x, y, z) == qY * qX * qZ.
//   y is the yaw (0 faces +Z, 90 faces +X), x the pitch (positive looks down), z the roll
//   (positive turns right into up).
// - Degenerate input never yields NaN: zero vectors and zero quaternions fall back to identity.
//
// A default-constructed Quaternion is the identity.

#include "platform/math/vector.h"

namespace eng {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    static constexpr Quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    static Quaternion Euler(Vector3 degrees);
    static Quaternion Euler(float x, float y, float z) { return Euler(Vector3{x, y, z}); }
    // Decomposes into Euler(x, y, z) angles, each in [0, 360). x is read back in [0, 90] or
    // [270, 360) (pitch within +-90). When the pitch is within about 0.03 degrees of +-90 the yaw
    // and roll turn about the same axis and cannot be told apart: the roll is then reported as 0
    // and the whole turn as yaw.
    Vector3 EulerAngles() const;

    // Rotation by angle degrees about axis (any length). A zero axis gives identity.
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // The inverse of AngleAxis: degrees in [0, 360], axis of unit length. Identity gives 0 about +X.
    void ToAngleAxis(float& degrees, Vector3& axis) const;

    // The shortest rotation turning direction from into direction to. Identity when either is zero;
    // opposite directions give a half turn about an axis perpendicular to from (about up when from
    // lies in the horizontal plane).
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    // The rotation whose +Z faces forward and whose +Y lies as close to up as possible. A zero
    // forward gives identity (callers that must keep their current rotation check for zero first).
    // When up is parallel to forward (or zero) it is ignored and the result is the shortest turn
    // from +Z to forward.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
    // The rotation taking +X, +Y, +Z to the given orthonormal axes, which must satisfy
    // Cross(right, up) == forward (the columns of a rotation matrix).
    static Quaternion FromBasis(Vector3 right, Vector3 up, Vector3 forward);

    // Spherical interpolation along the shorter arc; t clamped to [0, 1].
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    // Normalised linear interpolation along the shorter arc; t clamped to [0, 1]. Cheaper than Slerp,
    // not constant speed.
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);
    // Turns from towards to by at most maxDegrees, never past it. A negative step turns away.
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);

    // The opposite rotation. For unit quaternions this is the conjugate; a zero quaternion gives identity.
    static Quaternion Inverse(Quaternion q);
    // Angle in degrees, [0, 180], of the rotation taking a to b.
    static float Angle(Quaternion a, Quaternion b);
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Unit length copy; identity when the length is below 1e-5.
    static Quaternion Normalize(Quaternion q);
    Quaternion Normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }
    float Magnitude() const;

    // True when a and b rotate every vector to within maxDegrees of each other.
    static bool ApproximatelyEqual(Quaternion a, Quaternion b, float maxDegrees = 1e-3f);
};

Quaternion operator*(Quaternion a, Quaternion b);
Vector3 operator*(Quaternion q, Vector3 v);
// Equality of rotations: |Dot(a, b)| > 1 - 1e-6 (an angle below about 0.16 degrees), so q and -q,
// which describe the same rotation, compare equal. Not an exact comparison of components.
bool operator==(Quaternion a, Quaternion b);
inline bool operator!=(Quaternion a, Quaternion b) {
    return !(a == b);
}

} // namespace eng
