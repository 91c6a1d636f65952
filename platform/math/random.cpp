#include "platform/math/random.h"

#include <cmath>

namespace eng {

std::uint64_t SplitMix64(std::uint64_t& state) {
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

namespace {

std::uint32_t RotateLeft(std::uint32_t v, int k) {
    return (v << k) | (v >> (32 - k));
}

} // namespace

void Random::Seed(std::uint64_t seed) {
    std::uint64_t state = seed;
    const std::uint64_t a = SplitMix64(state);
    const std::uint64_t b = SplitMix64(state);
    s_[0] = static_cast<std::uint32_t>(a);
    s_[1] = static_cast<std::uint32_t>(a >> 32);
    s_[2] = static_cast<std::uint32_t>(b);
    s_[3] = static_cast<std::uint32_t>(b >> 32);
    // The all-zero state would repeat zeros forever.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) {
        s_[0] = 1;
    }
}

std::uint32_t Random::NextUInt32() {
    const std::uint32_t result = RotateLeft(s_[1] * 5u, 7) * 9u;
    const std::uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = RotateLeft(s_[3], 11);
    return result;
}

float Random::Value() {
    // The top 24 bits fit a float exactly; dividing by 2^24 - 1 (not 2^24) makes 1 reachable.
    return static_cast<float>(NextUInt32() >> 8) / 16777215.0f;
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    std::uint64_t product = static_cast<std::uint64_t>(NextUInt32()) * span;
    auto low = static_cast<std::uint32_t>(product);
    if (low < span) {
        // 2^32 mod span values of the low word would favour some results; redraw those.
        const std::uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            product = static_cast<std::uint64_t>(NextUInt32()) * span;
            low = static_cast<std::uint32_t>(product);
        }
    }
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(product >> 32));
}

float Random::Range(float minInclusive, float maxInclusive) {
    const float t = Value();
    if (t >= 1.0f) {
        return maxInclusive;
    }
    return minInclusive + (maxInclusive - minInclusive) * t;
}

Vector2 Random::InsideUnitCircle() {
    for (;;) {
        const Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.SqrMagnitude() <= 1.0f) {
            return p;
        }
    }
}

Vector3 Random::InsideUnitSphere() {
    for (;;) {
        const Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.SqrMagnitude() <= 1.0f) {
            return p;
        }
    }
}

Vector3 Random::OnUnitSphere() {
    for (;;) {
        const Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        const float sqr = p.SqrMagnitude();
        // Points too near the centre would lose precision when scaled up.
        if (sqr <= 1.0f && sqr >= 1e-4f) {
            return p / std::sqrt(sqr);
        }
    }
}

Quaternion Random::RotationUniform() {
    // A point uniform in the 4-D ball, pushed out to the sphere, is a uniformly distributed rotation.
    for (;;) {
        const Quaternion q{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        const float sqr = Quaternion::Dot(q, q);
        if (sqr <= 1.0f && sqr >= 1e-4f) {
            const float inv = 1.0f / std::sqrt(sqr);
            return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
        }
    }
}

Random& Random::Global() {
    static Random instance(0);
    return instance;
}

} // namespace eng
