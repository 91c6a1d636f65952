#pragma once
// Colour ramps over t in [0, 1]: colour keys give the rgb, alpha keys the alpha, each interpolated on
// its own. Key times are in [0, 1] and may be given in any order; up to eight of each is the
// authoring limit (more still evaluate).

#include <vector>

#include "platform/math/color.h"

namespace eng {

struct GradientColorKey {
    Color color; // alpha ignored
    float time = 0.0f;
};

struct GradientAlphaKey {
    float alpha = 1.0f;
    float time = 0.0f;
};

// Blend interpolates linearly between neighbouring keys. Fixed steps: each key's value holds over
// the span that ends at its time, so the value jumps just after a key's time to the next key's.
enum class GradientMode : int { Blend = 0, Fixed = 1 };

struct Gradient {
    std::vector<GradientColorKey> colorKeys;
    std::vector<GradientAlphaKey> alphaKeys;
    GradientMode mode = GradientMode::Blend;

    // t is clamped to [0, 1]. Before the first key (after the last) the first (last) key's value
    // holds. No colour keys mean white rgb, no alpha keys mean alpha 1; an empty gradient is white.
    Color Evaluate(float t) const;

    // Two-key gradients for code.
    static Gradient FromTwoColors(Color from, Color to);
};

} // namespace eng
