#pragma once
// Values that effects and spawners draw anew each time: a constant, a random pick between two
// constants, a curve over normalised time, or a random blend between two curves; and the same for
// colours with gradients.
//
// Only the two-valued modes consume random numbers (one Value() per evaluation), so single-valued
// modes never disturb a seeded sequence. t is the normalised time (0..1 over a lifetime or a loop).

#include "platform/math/color.h"
#include "platform/math/curve.h"
#include "platform/math/gradient.h"
#include "platform/math/random.h"

namespace eng {

enum class MinMaxMode : int { Constant = 0, Curve = 1, TwoCurves = 2, TwoConstants = 3 };

struct MinMaxValue {
    MinMaxMode mode = MinMaxMode::Constant;
    // Constant mode reads constantMax.
    float constantMin = 0.0f;
    float constantMax = 0.0f;
    // Curve mode reads curveMax; both curves are scaled by curveMultiplier.
    AnimationCurve curveMin;
    AnimationCurve curveMax;
    float curveMultiplier = 1.0f;

    static MinMaxValue FromConstant(float value);
    static MinMaxValue FromTwoConstants(float min, float max);
    static MinMaxValue FromCurve(float multiplier, AnimationCurve curve);
    static MinMaxValue FromTwoCurves(float multiplier, AnimationCurve min, AnimationCurve max);

    float Evaluate(Random& rng, float t = 0.0f) const;
    // The same with the blend between the two values given (0 = min, 1 = max), for callers that keep
    // one random draw per particle.
    float Evaluate(float t, float blend) const;
};

enum class MinMaxColorMode : int { Color = 0, Gradient = 1, TwoColors = 2, TwoGradients = 3 };

struct MinMaxColor {
    MinMaxColorMode mode = MinMaxColorMode::Color;
    // Color mode reads colorMax, Gradient mode gradientMax.
    Color colorMin = Color::White();
    Color colorMax = Color::White();
    Gradient gradientMin;
    Gradient gradientMax;

    static MinMaxColor FromColor(Color c);
    static MinMaxColor FromTwoColors(Color min, Color max);
    static MinMaxColor FromGradient(Gradient g);
    static MinMaxColor FromTwoGradients(Gradient min, Gradient max);

    // Two-valued modes blend all four channels with one random factor.
    Color Evaluate(Random& rng, float t = 0.0f) const;
    Color Evaluate(float t, float blend) const;
};

} // namespace eng
