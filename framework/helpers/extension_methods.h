#pragma once
// The game's own small helpers: shuffling, mask tests, clamped blends and a pixel circle.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/layers.h"
#include "platform/math/color.h"
#include "platform/math/random.h"
#include "platform/math/vector.h"

namespace eng {
class Texture2D;
}

namespace Torvik::ExtensionMethods {

// The one generator behind Shuffle (a fixed default seed; tests reseed it).
eng::Random& ShuffleRandom();
void SeedShuffle(std::uint64_t seed);

// In place: for n from the count down to 2, draw k in [0, n) and swap the elements at n - 1 and k.
template <class T>
void Shuffle(std::vector<T>& list) {
    eng::Random& random = ShuffleRandom();
    for (int n = static_cast<int>(list.size()); n > 1; --n) {
        const int k = random.Range(0, n);
        std::swap(list[static_cast<std::size_t>(n - 1)], list[static_cast<std::size_t>(k)]);
    }
}

// Whether bit `layer` is set in the mask.
inline bool Contains(eng::LayerMask mask, int layer) {
    return mask.Contains(layer);
}
// Whether the two masks share a set bit.
inline bool Contains(int mask, int value) {
    return (mask & value) != 0;
}

// Component-wise blend of start and end by the components of t, each clamped to [0, 1]; `self` is
// only there so the call reads like the other extension helpers.
eng::Vector2 Lerp(eng::Vector2 self, eng::Vector2 start, eng::Vector2 end, eng::Vector2 t);
eng::Vector3 Lerp(eng::Vector3 self, eng::Vector3 start, eng::Vector3 end, eng::Vector3 t);
eng::Vector2 Lerp(eng::Vector2 self, eng::Vector2 end, eng::Vector2 t);
eng::Vector3 Lerp(eng::Vector3 self, eng::Vector3 end, eng::Vector3 t);

// Component-wise blend of angles in degrees along the shorter arc, t clamped to [0, 1].
eng::Vector3 LerpAngle(eng::Vector3 a, eng::Vector3 b, float t);

// Sets every pixel (i, j) with (x - i)^2 + (y - j)^2 < radius^2 that lies inside the texture; the
// caller uploads the texture afterwards.
void DrawCircle(eng::Texture2D& texture, eng::Color color, int x, int y, int radius);

} // namespace Torvik::ExtensionMethods
