#include "platform/math/quaternion.h"

#include <cmath>

namespace eng {

namespace {

// Below this cosine of the pitch (about 0.03 degrees from +-90) yaw and roll are merged.
constexpr float kGimbalCosine = 5e-4f;
// Above this dot product two unit quaternions are close enough that Slerp falls back to Lerp.
constexpr float kSlerpLinearThreshold = 0.9995f;

float WrapDegrees(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f) {
        r += 360.0f;
    }
    // -tiny + 360 rounds to 360.
    if (r >= 360.0f) {
        r = 0.0f;
    }
    return r;
}

Quaternion Scaled(Quaternion q, float s) {
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}

Quaternion Added(Quaternion a, Quaternion b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

} // namespace

Quaternion operator*(Quaternion a, Quaternion b) {
    return {
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
        a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
        a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
        a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
    };
}

Vector3 operator*(Quaternion q, Vector3 v) {
    // v' = v + w t + u x t with t = 2 (u x v): the sandwich product q v q* expanded for a unit q.
    const Vector3 u{q.x, q.y, q.z};
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(u, t);
}

bool operator==(Quaternion a, Quaternion b) {
    return std::fabs(Quaternion::Dot(a, b)) > 1.0f - 1e-6f;
}

float Quaternion::Magnitude() const {
    return std::sqrt(Dot(*this, *this));
}

Quaternion Quaternion::Normalize(Quaternion q) {
    const float m = q.Magnitude();
    if (m < 1e-5f) {
        return Identity();
    }
    return Scaled(q, 1.0f / m);
}

Quaternion Quaternion::Inverse(Quaternion q) {
    const float sqr = Dot(q, q);
    if (sqr < 1e-10f) {
        return Identity();
    }
    const float inv = 1.0f / sqr;
    return {-q.x * inv, -q.y * inv, -q.z * inv, q.w * inv};
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    const Vector3 n = axis.Normalized();
    if (n == Vector3::Zero()) {
        return Identity();
    }
    const float half = degrees * Mathf::Deg2Rad * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
    const Quaternion q = Normalized();
    const Vector3 v{q.x, q.y, q.z};
    const float s = v.Magnitude();
    if (s < 1e-6f) {
        degrees = 0.0f;
        axis = Vector3::Right();
        return;
    }
    degrees = 2.0f * std::atan2(s, q.w) * Mathf::Rad2Deg;
    axis = v / s;
}

Quaternion Quaternion::Euler(Vector3 degrees) {
    const Quaternion qx = AngleAxis(degrees.x, Vector3::Right());
    const Quaternion qy = AngleAxis(degrees.y, Vector3::Up());
    const Quaternion qz = AngleAxis(degrees.z, Vector3::Forward());
    return qy * qx * qz;
}

Vector3 Quaternion::EulerAngles() const {
    const Quaternion q = Normalized();
    // The rotation matrix R = Ry(y) Rx(x) Rz(z) has
    //   R12 = -sin x,  R02 = sin y cos x,  R22 = cos y cos x,  R10 = cos x sin z,  R11 = cos x cos z,
    // and, when cos x = 0 and z is taken as 0, R00 = cos y and R20 = -sin y.
    const float r00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    const float r02 = 2.0f * (q.x * q.z + q.y * q.w);
    const float r10 = 2.0f * (q.x * q.y + q.z * q.w);
    const float r11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    const float r12 = 2.0f * (q.y * q.z - q.x * q.w);
    const float r20 = 2.0f * (q.x * q.z - q.y * q.w);
    const float r22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);

    const float cosX = std::sqrt(r10 * r10 + r11 * r11);
    // atan2 rather than asin keeps the pitch accurate close to +-90.
    const float pitch = std::atan2(-r12, cosX);
    float yaw = 0.0f;
    float roll = 0.0f;
    if (cosX > kGimbalCosine) {
        yaw = std::atan2(r02, r22);
        roll = std::atan2(r10, r11);
    } else {
        yaw = std::atan2(-r20, r00);
    }
    return {WrapDegrees(pitch * Mathf::Rad2Deg), WrapDegrees(yaw * Mathf::Rad2Deg), WrapDegrees(roll * Mathf::Rad2Deg)};
}

Quaternion Quaternion::FromBasis(Vector3 right, Vector3 up, Vector3 forward) {
    // Matrix element (row, column): column 0 is right, 1 is up, 2 is forward.
    const float m00 = right.x, m10 = right.y, m20 = right.z;
    const float m01 = up.x, m11 = up.y, m21 = up.z;
    const float m02 = forward.x, m12 = forward.y, m22 = forward.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    // Divide by the largest of the four candidates to stay well conditioned.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Normalize(q);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    const Vector3 a = from.Normalized();
    const Vector3 b = to.Normalized();
    if (a == Vector3::Zero() || b == Vector3::Zero()) {
        return Identity();
    }
    const float d = Vector3::Dot(a, b);
    if (d >= 1.0f - 1e-6f) {
        return Identity();
    }
    if (d <= -1.0f + 1e-6f) {
        // Half turn: any axis perpendicular to a works; prefer the one nearest to up.
        Vector3 axis = Vector3::ProjectOnPlane(Vector3::Up(), a).Normalized();
        if (axis == Vector3::Zero()) {
            axis = Vector3::ProjectOnPlane(Vector3::Right(), a).Normalized();
        }
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    // The rotation halfway between a and b doubled: (a x b, 1 + a.b), normalised.
    const Vector3 c = Vector3::Cross(a, b);
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    const Vector3 f = forward.Normalized();
    if (f == Vector3::Zero()) {
        return Identity();
    }
    const Vector3 u = up.Normalized();
    const Vector3 r = Vector3::Cross(u, f);
    if (r.Magnitude() < 1e-5f) {
        return FromToRotation(Vector3::Forward(), f);
    }
    const Vector3 right = r.Normalized();
    return FromBasis(right, Vector3::Cross(f, right), f);
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float d = Dot(a, b);
    if (d < 0.0f) {
        b = Scaled(b, -1.0f);
        d = -d;
    }
    if (d > kSlerpLinearThreshold) {
        // sin(theta) is too small to divide by; the arc is nearly straight here.
        return Normalize(Added(Scaled(a, 1.0f - t), Scaled(b, t)));
    }
    const float theta = std::acos(Mathf::Clamp(d, -1.0f, 1.0f));
    const float sinTheta = std::sin(theta);
    const float wa = std::sin((1.0f - t) * theta) / sinTheta;
    const float wb = std::sin(t * theta) / sinTheta;
    return Normalize(Added(Scaled(a, wa), Scaled(b, wb)));
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
    if (Dot(a, b) < 0.0f) {
        b = Scaled(b, -1.0f);
    }
    return Normalize(Added(Scaled(a, 1.0f - t), Scaled(b, t)));
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // The angle of the relative rotation, from atan2 so it stays accurate for tiny angles.
    const Quaternion rel = Inverse(a) * b;
    const float s = Vector3{rel.x, rel.y, rel.z}.Magnitude();
    return 2.0f * std::atan2(s, std::fabs(rel.w)) * Mathf::Rad2Deg;
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) {
        return to;
    }
    const float t = Mathf::Min(1.0f, maxDegrees / angle);
    return SlerpUnclamped(from, to, t);
}

bool Quaternion::ApproximatelyEqual(Quaternion a, Quaternion b, float maxDegrees) {
    return Angle(a, b) <= maxDegrees;
}

} // namespace eng
