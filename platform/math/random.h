#pragma once
// Seeded pseudo-random numbers that repeat exactly on every platform and compiler.
//
// The generator is xoshiro128** (four 32-bit words of state) seeded through splitmix64. Every
// mapping to ranges, floats and shapes is written here with integer arithmetic, IEEE division and
// sqrt only (no standard-library distributions, no trigonometry), so a seed always replays the same
// values. Shapes are sampled by rejection, so they draw a varying number of words.
//
// The global instance is for game logic on the main thread; it is not synchronised.

#include <cstdint>

#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace eng {

// One step of splitmix64: advances state and returns a well-mixed 64-bit value. Also handy as a
// cheap hash of an integer.
std::uint64_t SplitMix64(std::uint64_t& state);

class Random {
public:
    explicit Random(std::uint64_t seed) { Seed(seed); }

    // Restarts the sequence; equal seeds give equal sequences.
    void Seed(std::uint64_t seed);

    std::uint32_t NextUInt32();
    // Uniform in [0, 1], both ends included (24 bits of resolution).
    float Value();
    // Uniform over [minInclusive, maxExclusive) without bias (Lemire's multiply-shift with
    // rejection of the short tail). Returns minInclusive when maxExclusive <= minInclusive.
    int Range(int minInclusive, int maxExclusive);
    // Uniform in [minInclusive, maxInclusive]; the bounds may come in either order.
    float Range(float minInclusive, float maxInclusive);
    // True with the given probability.
    bool Chance(float probability) { return Value() < probability; }

    // Uniform inside the unit disc / ball (boundary included).
    Vector2 InsideUnitCircle();
    Vector3 InsideUnitSphere();
    // Uniform on the unit sphere (length 1).
    Vector3 OnUnitSphere();
    // Uniform over all rotations.
    Quaternion RotationUniform();

    // The process-wide generator; seeded with 0 until InitGlobal is called.
    static Random& Global();
    static void InitGlobal(std::uint64_t seed) { Global().Seed(seed); }

private:
    std::uint32_t s_[4] = {};
};

} // namespace eng
