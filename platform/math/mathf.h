#pragma once
// Scalar helpers shared by the whole engine: constants, interpolation, angles in degrees,
// rounding, damping and 2-D gradient noise.
//
// Angles are in degrees unless a name says otherwise. Every function is pure and thread-safe.

#include <cmath>
#include <cstdint>
#include <limits>

namespace eng::Mathf {

inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// The gap between 1 and the next float (about 1.19e-7): the relative precision of a float.
inline constexpr float Epsilon = std::numeric_limits<float>::epsilon();
inline constexpr float Infinity = std::numeric_limits<float>::infinity();
inline constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

inline float Clamp(float value, float min, float max) {
    if (value < min) {
        return min;
    }
    if (value > max) {
        return max;
    }
    return value;
}

inline int Clamp(int value, int min, int max) {
    if (value < min) {
        return min;
    }
    if (value > max) {
        return max;
    }
    return value;
}

inline float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}

inline float Min(float a, float b) {
    return a < b ? a : b;
}
inline float Max(float a, float b) {
    return a > b ? a : b;
}
inline int Min(int a, int b) {
    return a < b ? a : b;
}
inline int Max(int a, int b) {
    return a > b ? a : b;
}
inline float Abs(float f) {
    return std::fabs(f);
}
inline int Abs(int i) {
    return i < 0 ? -i : i;
}

// 1 for zero and positive values, -1 for negative ones (so a stationary value counts as facing forward).
inline float Sign(float f) {
    return f >= 0.0f ? 1.0f : -1.0f;
}

inline float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
// t is clamped to [0, 1].
inline float Lerp(float a, float b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

// Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
inline float InverseLerp(float a, float b, float value) {
    if (a == b) {
        return 0.0f;
    }
    return Clamp01((value - a) / (b - a));
}

// Wraps t into [0, length). A length <= 0 gives 0.
inline float Repeat(float t, float length) {
    if (!(length > 0.0f)) {
        return 0.0f;
    }
    float r = t - std::floor(t / length) * length;
    // Rounding can land exactly on length (t a tiny negative) or a hair below 0.
    if (r >= length || r < 0.0f) {
        r = 0.0f;
    }
    return r;
}

// Bounces t between 0 and length: 0 -> length -> 0 with a period of 2 * length.
inline float PingPong(float t, float length) {
    if (!(length > 0.0f)) {
        return 0.0f;
    }
    const float r = Repeat(t, length * 2.0f);
    return length - std::fabs(r - length);
}

// The shortest signed turn from current to target, in (-180, 180].
inline float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) {
        d -= 360.0f;
    }
    return d;
}

// Interpolates along the shortest arc. The result is not wrapped: it stays continuous with a, so
// LerpAngle(350, 10, 0.5) is 360 and LerpAngle(10, 350, 0.5) is 0. t is clamped to [0, 1].
inline float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

// Steps current towards target by at most maxDelta and never past it. A negative maxDelta moves away.
inline float MoveTowards(float current, float target, float maxDelta) {
    const float diff = target - current;
    if (std::fabs(diff) <= maxDelta) {
        return target;
    }
    return current + Sign(diff) * maxDelta;
}

// MoveTowards for angles: turns the short way round. Returns target itself once within reach;
// otherwise the result is current plus the step, not wrapped into [0, 360).
inline float MoveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = DeltaAngle(current, target);
    if (std::fabs(delta) <= maxDelta) {
        return target;
    }
    return current + Sign(delta) * maxDelta;
}

// Hermite ease between from and to; t is clamped to [0, 1].
inline float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = t * t * (3.0f - 2.0f * t);
    return from + (to - from) * t;
}

// Critically damped approach of current to target that reaches it in roughly smoothTime seconds.
// currentVelocity carries state between calls (units per second). maxSpeed caps the speed; a
// deltaTime <= 0 returns current unchanged.
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime);
inline float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float deltaTime) {
    return SmoothDamp(current, target, currentVelocity, smoothTime, Infinity, deltaTime);
}

// SmoothDamp for angles in degrees: approaches target the short way round.
float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                      float deltaTime);

// Equal within a few units of float precision: relative 1e-6 for large values, absolute
// 8 * Epsilon (about 1e-6) near zero.
inline bool Approximately(float a, float b) {
    const float scale = Max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= Max(1e-6f * scale, Epsilon * 8.0f);
}

// a + b, stopping at the int range instead of overflowing (which is undefined for signed ints).
inline int SaturatingAdd(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(sum > std::numeric_limits<int>::max()   ? std::numeric_limits<int>::max()
                            : sum < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min()
                                                                    : sum);
}

// Float to int conversion that saturates at the int range and maps NaN to 0 instead of being undefined.
inline int SaturatingToInt(float f) {
    if (std::isnan(f)) {
        return 0;
    }
    if (f >= 2147483648.0f) {
        return std::numeric_limits<int>::max();
    }
    if (f < -2147483648.0f) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(f);
}

// Rounds halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2): std::nearbyint in the default rounding
// mode, which the engine never changes.
inline float Round(float f) {
    return std::nearbyint(f);
}
inline int RoundToInt(float f) {
    return SaturatingToInt(std::nearbyint(f));
}
inline int FloorToInt(float f) {
    return SaturatingToInt(std::floor(f));
}
inline int CeilToInt(float f) {
    return SaturatingToInt(std::ceil(f));
}

inline bool IsPowerOfTwo(int value) {
    return value > 0 && (value & (value - 1)) == 0;
}
// The smallest power of two >= value (1 for value <= 1); saturates at 2^30.
int NextPowerOfTwo(int value);
// The power of two nearest to value; a tie goes to the larger one. 1 for value <= 1.
int ClosestPowerOfTwo(int value);

// 2-D gradient noise in [0, 1]. Exactly 0.5 on integer lattice points, smooth in between, with
// features about one unit apart. Pure and deterministic: the lattice hash is a fixed table and
// integer arithmetic; only a handful of float multiplies and adds depend on the platform's
// float rounding (identical wherever the compiler does not fuse multiply-adds).
float PerlinNoise(float x, float y);

} // namespace eng::Mathf
