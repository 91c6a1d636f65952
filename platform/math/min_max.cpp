#include "platform/math/min_max.h"

#include <utility>

namespace eng {

MinMaxValue MinMaxValue::FromConstant(float value) {
    MinMaxValue v;
    v.mode = MinMaxMode::Constant;
    v.constantMin = value;
    v.constantMax = value;
    return v;
}

MinMaxValue MinMaxValue::FromTwoConstants(float min, float max) {
    MinMaxValue v;
    v.mode = MinMaxMode::TwoConstants;
    v.constantMin = min;
    v.constantMax = max;
    return v;
}

MinMaxValue MinMaxValue::FromCurve(float multiplier, AnimationCurve curve) {
    MinMaxValue v;
    v.mode = MinMaxMode::Curve;
    v.curveMultiplier = multiplier;
    v.curveMax = std::move(curve);
    return v;
}

MinMaxValue MinMaxValue::FromTwoCurves(float multiplier, AnimationCurve min, AnimationCurve max) {
    MinMaxValue v;
    v.mode = MinMaxMode::TwoCurves;
    v.curveMultiplier = multiplier;
    v.curveMin = std::move(min);
    v.curveMax = std::move(max);
    return v;
}

float MinMaxValue::Evaluate(float t, float blend) const {
    switch (mode) {
    case MinMaxMode::Constant:
        return constantMax;
    case MinMaxMode::TwoConstants:
        return Mathf::LerpUnclamped(constantMin, constantMax, blend);
    case MinMaxMode::Curve:
        return curveMax.Evaluate(t) * curveMultiplier;
    case MinMaxMode::TwoCurves:
        return Mathf::LerpUnclamped(curveMin.Evaluate(t), curveMax.Evaluate(t), blend) * curveMultiplier;
    }
    return constantMax;
}

float MinMaxValue::Evaluate(Random& rng, float t) const {
    const bool twoValued = mode == MinMaxMode::TwoConstants || mode == MinMaxMode::TwoCurves;
    return Evaluate(t, twoValued ? rng.Value() : 1.0f);
}

MinMaxColor MinMaxColor::FromColor(Color c) {
    MinMaxColor v;
    v.mode = MinMaxColorMode::Color;
    v.colorMin = c;
    v.colorMax = c;
    return v;
}

MinMaxColor MinMaxColor::FromTwoColors(Color min, Color max) {
    MinMaxColor v;
    v.mode = MinMaxColorMode::TwoColors;
    v.colorMin = min;
    v.colorMax = max;
    return v;
}

MinMaxColor MinMaxColor::FromGradient(Gradient g) {
    MinMaxColor v;
    v.mode = MinMaxColorMode::Gradient;
    v.gradientMax = std::move(g);
    return v;
}

MinMaxColor MinMaxColor::FromTwoGradients(Gradient min, Gradient max) {
    MinMaxColor v;
    v.mode = MinMaxColorMode::TwoGradients;
    v.gradientMin = std::move(min);
    v.gradientMax = std::move(max);
    return v;
}

Color MinMaxColor::Evaluate(float t, float blend) const {
    switch (mode) {
    case MinMaxColorMode::Color:
        return colorMax;
    case MinMaxColorMode::TwoColors:
        return Color::LerpUnclamped(colorMin, colorMax, blend);
    case MinMaxColorMode::Gradient:
        return gradientMax.Evaluate(t);
    case MinMaxColorMode::TwoGradients:
        return Color::LerpUnclamped(gradientMin.Evaluate(t), gradientMax.Evaluate(t), blend);
    }
    return colorMax;
}

Color MinMaxColor::Evaluate(Random& rng, float t) const {
    const bool twoValued = mode == MinMaxColorMode::TwoColors || mode == MinMaxColorMode::TwoGradients;
    return Evaluate(t, twoValued ? rng.Value() : 1.0f);
}

} // namespace eng
