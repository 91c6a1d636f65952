#include "platform/math/mathf.h"

#include <array>
#include <cstdint>

namespace eng::Mathf {

float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    if (!(deltaTime > 0.0f)) {
        return current;
    }
    // A critically damped spring with angular frequency omega, integrated exactly for a constant target;
    // exp(-omega * dt) is replaced by a cubic rational fit that is stable for any step.
    smoothTime = Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float k = omega * deltaTime;
    const float decay = 1.0f / (1.0f + k + 0.48f * k * k + 0.235f * k * k * k);

    // Limit the offset so the speed never exceeds maxSpeed.
    const float maxOffset = maxSpeed * smoothTime;
    const float offset = Clamp(current - target, -maxOffset, maxOffset);
    const float limitedTarget = current - offset;

    const float drive = (currentVelocity + omega * offset) * deltaTime;
    currentVelocity = (currentVelocity - omega * drive) * decay;
    float result = limitedTarget + (offset + drive) * decay;

    // Never overshoot: once past the target, stop on it.
    if ((target - current > 0.0f) == (result > target)) {
        result = target;
        currentVelocity = 0.0f;
    }
    return result;
}

float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                      float deltaTime) {
    return SmoothDamp(current, current + DeltaAngle(current, target), currentVelocity, smoothTime, maxSpeed, deltaTime);
}

int NextPowerOfTwo(int value) {
    int p = 1;
    while (p < value && p < (1 << 30)) {
        p <<= 1;
    }
    return p;
}

int ClosestPowerOfTwo(int value) {
    if (value <= 1) {
        return 1;
    }
    const int upper = NextPowerOfTwo(value);
    const int lower = upper == value ? upper : upper >> 1;
    return (value - lower) < (upper - value) ? lower : upper;
}

namespace {

// The lattice hash: a shuffle of 0..255 made at compile time by a fixed integer generator, so it is
// the same on every platform and build.
constexpr std::array<std::uint8_t, 256> MakePermutation() {
    std::array<std::uint8_t, 256> p{};
    for (int i = 0; i < 256; ++i) {
        p[i] = static_cast<std::uint8_t>(i);
    }
    std::uint64_t state = 0x243F6A8885A308D3ull;
    for (int i = 255; i > 0; --i) {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        const int j = static_cast<int>(z % static_cast<std::uint64_t>(i + 1));
        const std::uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
    return p;
}

constexpr std::array<std::uint8_t, 256> kPerm = MakePermutation();

int Hash(int xi, int yi) {
    return kPerm[(kPerm[xi & 255] + yi) & 255];
}

// Dot product of one of eight gradients (the axes and diagonals) with the offset to the corner.
float Gradient(int hash, float dx, float dy) {
    switch (hash & 7) {
    case 0:
        return dx + dy;
    case 1:
        return -dx + dy;
    case 2:
        return dx - dy;
    case 3:
        return -dx - dy;
    case 4:
        return dx;
    case 5:
        return -dx;
    case 6:
        return dy;
    default:
        return -dy;
    }
}

// 6t^5 - 15t^4 + 10t^3: zero first and second derivatives at the lattice.
float Fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

// Lattice cell index wrapped into [0, 256) without converting a huge float to int.
int CellIndex(float floored) {
    float r = std::fmod(floored, 256.0f);
    if (r < 0.0f) {
        r += 256.0f;
    }
    return static_cast<int>(r) & 255;
}

} // namespace

float PerlinNoise(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return 0.5f;
    }
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int xi = CellIndex(fx);
    const int yi = CellIndex(fy);
    const float dx = x - fx;
    const float dy = y - fy;

    const float n00 = Gradient(Hash(xi, yi), dx, dy);
    const float n10 = Gradient(Hash(xi + 1, yi), dx - 1.0f, dy);
    const float n01 = Gradient(Hash(xi, yi + 1), dx, dy - 1.0f);
    const float n11 = Gradient(Hash(xi + 1, yi + 1), dx - 1.0f, dy - 1.0f);

    const float u = Fade(dx);
    const float v = Fade(dy);
    const float nx0 = LerpUnclamped(n00, n10, u);
    const float nx1 = LerpUnclamped(n01, n11, u);
    const float n = LerpUnclamped(nx0, nx1, v);
    // With these gradients the raw value stays inside (-1, 1).
    return Clamp01(0.5f + 0.5f * n);
}

} // namespace eng::Mathf
