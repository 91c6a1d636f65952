#pragma once
// Small float and int vectors.
//
// World space is left-handed with Y up, Z forward and X right. Cross uses the usual component
// formula, so Cross(right, up) == forward. Angles are in degrees. Nothing here returns NaN for zero
// vectors: normalising a vector shorter than 1e-5 gives zero, angles involving a zero vector are 0.
//
// Moving between sizes is explicit: v3.xy() and v4.xyz() drop components, Vector3::FromXY(v2, z)
// and Vector4::FromXYZ(v3, w) add them.

#include <cmath>
#include <cstddef>
#include <functional>

#include "platform/math/mathf.h"

namespace eng {

// Below this length a vector has no usable direction.
inline constexpr float kVectorNormalizeEpsilon = 1e-5f;

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    static constexpr Vector2 Zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 One() { return {1.0f, 1.0f}; }
    static constexpr Vector2 Up() { return {0.0f, 1.0f}; }
    static constexpr Vector2 Down() { return {0.0f, -1.0f}; }
    static constexpr Vector2 Left() { return {-1.0f, 0.0f}; }
    static constexpr Vector2 Right() { return {1.0f, 0.0f}; }

    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }

    float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vector2 Normalized() const {
        const float m = Magnitude();
        if (m < kVectorNormalizeEpsilon) {
            return Zero();
        }
        return {x / m, y / m};
    }
    void Normalize() { *this = Normalized(); }

    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    // The z of the 3-D cross product: positive when b lies counter-clockwise of a.
    static float Cross(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }
    static float Distance(Vector2 a, Vector2 b) {
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        return std::sqrt(dx * dx + dy * dy);
    }
    static Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
    // Unsigned angle in degrees, [0, 180].
    static float Angle(Vector2 from, Vector2 to) {
        return std::atan2(std::fabs(Cross(from, to)), Dot(from, to)) * Mathf::Rad2Deg;
    }
    // Signed angle in degrees, (-180, 180]; positive counter-clockwise (right to up is +90).
    static float SignedAngle(Vector2 from, Vector2 to) {
        return std::atan2(Cross(from, to), Dot(from, to)) * Mathf::Rad2Deg;
    }
    // The vector turned 90 degrees counter-clockwise.
    static Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }
    // Mirrors direction about the line with the given unit normal.
    static Vector2 Reflect(Vector2 direction, Vector2 normal) {
        const float d = 2.0f * Dot(normal, direction);
        return {direction.x - d * normal.x, direction.y - d * normal.y};
    }
    static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static Vector2 Min(Vector2 a, Vector2 b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }
    static Vector2 Max(Vector2 a, Vector2 b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }
    static Vector2 ClampMagnitude(Vector2 v, float maxLength);
    // True when the distance between a and b is at most eps.
    static bool Approximately(Vector2 a, Vector2 b, float eps = 1e-5f) {
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        return dx * dx + dy * dy <= eps * eps;
    }
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    static constexpr Vector3 Zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 One() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 Up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 Down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 Left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 Right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 Forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 Back() { return {0.0f, 0.0f, -1.0f}; }

    static constexpr Vector3 FromXY(Vector2 v, float z = 0.0f) { return {v.x, v.y, z}; }
    constexpr Vector2 Xy() const { return {x, y}; }

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vector3 Normalized() const {
        const float m = Magnitude();
        if (m < kVectorNormalizeEpsilon) {
            return Zero();
        }
        return {x / m, y / m, z / m};
    }
    void Normalize() { *this = Normalized(); }

    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) {
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        const float dz = a.z - b.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    // Steps towards target by at most maxDistanceDelta, never past it.
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
    // Unsigned angle in degrees, [0, 180]; 0 when either vector is zero.
    static float Angle(Vector3 from, Vector3 to) {
        return std::atan2(Cross(from, to).Magnitude(), Dot(from, to)) * Mathf::Rad2Deg;
    }
    // Angle in degrees, negative when turning from `from` to `to` goes against `axis`. The sign
    // matches rotations: Quaternion::AngleAxis(SignedAngle(a, b, n), n) turns a towards b.
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
        const Vector3 c = Cross(from, to);
        const float unsignedAngle = std::atan2(c.Magnitude(), Dot(from, to)) * Mathf::Rad2Deg;
        return Dot(axis, c) < 0.0f ? -unsignedAngle : unsignedAngle;
    }
    // The part of v along onNormal (which need not be unit length); zero for a zero normal.
    static Vector3 Project(Vector3 v, Vector3 onNormal);
    // v minus its part along planeNormal.
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
    // Mirrors direction about the plane with the given unit normal.
    static Vector3 Reflect(Vector3 direction, Vector3 normal);
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 Min(Vector3 a, Vector3 b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static Vector3 Max(Vector3 a, Vector3 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
    static Vector3 ClampMagnitude(Vector3 v, float maxLength);
    // True when the distance between a and b is at most eps.
    static bool Approximately(Vector3 a, Vector3 b, float eps = 1e-5f) {
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        const float dz = a.z - b.z;
        return dx * dx + dy * dy + dz * dz <= eps * eps;
    }
};

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    static constexpr Vector4 Zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Vector4 One() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

    static constexpr Vector4 FromXYZ(Vector3 v, float w = 0.0f) { return {v.x, v.y, v.z, w}; }
    constexpr Vector3 Xyz() const { return {x, y, z}; }

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    float SqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vector4 Normalized() const {
        const float m = Magnitude();
        if (m < kVectorNormalizeEpsilon) {
            return Zero();
        }
        return {x / m, y / m, z / m, w / m};
    }
    void Normalize() { *this = Normalized(); }

    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float Distance(Vector4 a, Vector4 b) {
        return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}.Magnitude();
    }
    static Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    }
    static Vector4 Lerp(Vector4 a, Vector4 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vector4 Scale(Vector4 a, Vector4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
    static Vector4 Min(Vector4 a, Vector4 b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z), Mathf::Min(a.w, b.w)};
    }
    static Vector4 Max(Vector4 a, Vector4 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z), Mathf::Max(a.w, b.w)};
    }
    static bool Approximately(Vector4 a, Vector4 b, float eps = 1e-5f) {
        return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}.SqrMagnitude() <= eps * eps;
    }
};

// Arithmetic. == and != compare exactly; use Approximately for computed values.
constexpr Vector2 operator+(Vector2 a, Vector2 b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Vector2 operator-(Vector2 a, Vector2 b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Vector2 operator-(Vector2 v) {
    return {-v.x, -v.y};
}
constexpr Vector2 operator*(Vector2 v, float s) {
    return {v.x * s, v.y * s};
}
constexpr Vector2 operator*(float s, Vector2 v) {
    return {v.x * s, v.y * s};
}
constexpr Vector2 operator/(Vector2 v, float s) {
    return {v.x / s, v.y / s};
}
constexpr bool operator==(Vector2 a, Vector2 b) {
    return a.x == b.x && a.y == b.y;
}
constexpr bool operator!=(Vector2 a, Vector2 b) {
    return !(a == b);
}
inline Vector2& operator+=(Vector2& a, Vector2 b) {
    return a = a + b;
}
inline Vector2& operator-=(Vector2& a, Vector2 b) {
    return a = a - b;
}
inline Vector2& operator*=(Vector2& a, float s) {
    return a = a * s;
}
inline Vector2& operator/=(Vector2& a, float s) {
    return a = a / s;
}

constexpr Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3 operator-(Vector3 v) {
    return {-v.x, -v.y, -v.z};
}
constexpr Vector3 operator*(Vector3 v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr Vector3 operator*(float s, Vector3 v) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr Vector3 operator/(Vector3 v, float s) {
    return {v.x / s, v.y / s, v.z / s};
}
constexpr bool operator==(Vector3 a, Vector3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
constexpr bool operator!=(Vector3 a, Vector3 b) {
    return !(a == b);
}
inline Vector3& operator+=(Vector3& a, Vector3 b) {
    return a = a + b;
}
inline Vector3& operator-=(Vector3& a, Vector3 b) {
    return a = a - b;
}
inline Vector3& operator*=(Vector3& a, float s) {
    return a = a * s;
}
inline Vector3& operator/=(Vector3& a, float s) {
    return a = a / s;
}

constexpr Vector4 operator+(Vector4 a, Vector4 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Vector4 operator-(Vector4 a, Vector4 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Vector4 operator-(Vector4 v) {
    return {-v.x, -v.y, -v.z, -v.w};
}
constexpr Vector4 operator*(Vector4 v, float s) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}
constexpr Vector4 operator*(float s, Vector4 v) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}
constexpr Vector4 operator/(Vector4 v, float s) {
    return {v.x / s, v.y / s, v.z / s, v.w / s};
}
constexpr bool operator==(Vector4 a, Vector4 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
constexpr bool operator!=(Vector4 a, Vector4 b) {
    return !(a == b);
}
inline Vector4& operator+=(Vector4& a, Vector4 b) {
    return a = a + b;
}
inline Vector4& operator-=(Vector4& a, Vector4 b) {
    return a = a - b;
}
inline Vector4& operator*=(Vector4& a, float s) {
    return a = a * s;
}
inline Vector4& operator/=(Vector4& a, float s) {
    return a = a / s;
}

inline Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
    const Vector2 delta = target - current;
    const float d = delta.Magnitude();
    if (d <= maxDistanceDelta || d == 0.0f) {
        return target;
    }
    return current + delta * (maxDistanceDelta / d);
}

inline Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
    const float sqr = v.SqrMagnitude();
    if (sqr <= maxLength * maxLength) {
        return v;
    }
    return v * (maxLength / std::sqrt(sqr));
}

inline Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    const Vector3 delta = target - current;
    const float d = delta.Magnitude();
    if (d <= maxDistanceDelta || d == 0.0f) {
        return target;
    }
    return current + delta * (maxDistanceDelta / d);
}

inline Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
    const float sqr = onNormal.SqrMagnitude();
    if (sqr < kVectorNormalizeEpsilon * kVectorNormalizeEpsilon) {
        return Zero();
    }
    return onNormal * (Dot(v, onNormal) / sqr);
}

inline Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
    return v - Project(v, planeNormal);
}

inline Vector3 Vector3::Reflect(Vector3 direction, Vector3 normal) {
    return direction - normal * (2.0f * Dot(normal, direction));
}

inline Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
    const float sqr = v.SqrMagnitude();
    if (sqr <= maxLength * maxLength) {
        return v;
    }
    return v * (maxLength / std::sqrt(sqr));
}

// Integer grid coordinates (tiles, cells, pixels).
struct Vector2Int {
    int x = 0;
    int y = 0;

    static constexpr Vector2Int Zero() { return {0, 0}; }
    static constexpr Vector2Int One() { return {1, 1}; }
    static constexpr Vector2Int Up() { return {0, 1}; }
    static constexpr Vector2Int Down() { return {0, -1}; }
    static constexpr Vector2Int Left() { return {-1, 0}; }
    static constexpr Vector2Int Right() { return {1, 0}; }

    int& operator[](int i) { return i == 0 ? x : y; }
    int operator[](int i) const { return i == 0 ? x : y; }

    int SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(static_cast<float>(SqrMagnitude())); }
    constexpr Vector2 ToVector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }

    static Vector2Int RoundToInt(Vector2 v) { return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y)}; }
    static Vector2Int FloorToInt(Vector2 v) { return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y)}; }
    static Vector2Int CeilToInt(Vector2 v) { return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y)}; }
    static Vector2Int Min(Vector2Int a, Vector2Int b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }
    static Vector2Int Max(Vector2Int a, Vector2Int b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }
};

struct Vector3Int {
    int x = 0;
    int y = 0;
    int z = 0;

    static constexpr Vector3Int Zero() { return {0, 0, 0}; }
    static constexpr Vector3Int One() { return {1, 1, 1}; }
    static constexpr Vector3Int Up() { return {0, 1, 0}; }
    static constexpr Vector3Int Down() { return {0, -1, 0}; }
    static constexpr Vector3Int Left() { return {-1, 0, 0}; }
    static constexpr Vector3Int Right() { return {1, 0, 0}; }
    static constexpr Vector3Int Forward() { return {0, 0, 1}; }
    static constexpr Vector3Int Back() { return {0, 0, -1}; }

    int& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    int operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    int SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(static_cast<float>(SqrMagnitude())); }
    constexpr Vector3 ToVector3() const {
        return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }

    static Vector3Int RoundToInt(Vector3 v) {
        return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y), Mathf::RoundToInt(v.z)};
    }
    static Vector3Int FloorToInt(Vector3 v) {
        return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y), Mathf::FloorToInt(v.z)};
    }
    static Vector3Int CeilToInt(Vector3 v) {
        return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y), Mathf::CeilToInt(v.z)};
    }
};

constexpr Vector2Int operator+(Vector2Int a, Vector2Int b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Vector2Int operator-(Vector2Int a, Vector2Int b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Vector2Int operator-(Vector2Int v) {
    return {-v.x, -v.y};
}
constexpr Vector2Int operator*(Vector2Int v, int s) {
    return {v.x * s, v.y * s};
}
constexpr Vector2Int operator*(int s, Vector2Int v) {
    return {v.x * s, v.y * s};
}
constexpr bool operator==(Vector2Int a, Vector2Int b) {
    return a.x == b.x && a.y == b.y;
}
constexpr bool operator!=(Vector2Int a, Vector2Int b) {
    return !(a == b);
}
inline Vector2Int& operator+=(Vector2Int& a, Vector2Int b) {
    return a = a + b;
}
inline Vector2Int& operator-=(Vector2Int& a, Vector2Int b) {
    return a = a - b;
}

constexpr Vector3Int operator+(Vector3Int a, Vector3Int b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3Int operator-(Vector3Int a, Vector3Int b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3Int operator-(Vector3Int v) {
    return {-v.x, -v.y, -v.z};
}
constexpr Vector3Int operator*(Vector3Int v, int s) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr Vector3Int operator*(int s, Vector3Int v) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr bool operator==(Vector3Int a, Vector3Int b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
constexpr bool operator!=(Vector3Int a, Vector3Int b) {
    return !(a == b);
}
inline Vector3Int& operator+=(Vector3Int& a, Vector3Int b) {
    return a = a + b;
}
inline Vector3Int& operator-=(Vector3Int& a, Vector3Int b) {
    return a = a - b;
}

} // namespace eng

// Grid coordinates as keys of unordered containers.
template <>
struct std::hash<eng::Vector2Int> {
    std::size_t operator()(eng::Vector2Int v) const noexcept {
        const auto ux = static_cast<std::size_t>(static_cast<unsigned>(v.x));
        const auto uy = static_cast<std::size_t>(static_cast<unsigned>(v.y));
        return ux * 0x9E3779B1u ^ (uy + 0x7F4A7C15u + (ux << 6) + (ux >> 2));
    }
};

template <>
struct std::hash<eng::Vector3Int> {
    std::size_t operator()(eng::Vector3Int v) const noexcept {
        std::size_t h = std::hash<eng::Vector2Int>{}(eng::Vector2Int{v.x, v.y});
        const auto uz = static_cast<std::size_t>(static_cast<unsigned>(v.z));
        return h ^ (uz + 0x9E3779B9u + (h << 6) + (h >> 2));
    }
};
