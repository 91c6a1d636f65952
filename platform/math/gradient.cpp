#include "platform/math/gradient.h"

namespace eng {

namespace {

// Finds the keys just before and after t (by time, in any stored order) and mixes what value()
// returns for them; Mix(a, b, f) blends with f in [0, 1].
template <class Key, class Value, class Get, class Mix>
Value Sample(const std::vector<Key>& keys, float t, GradientMode mode, Value fallback, Get value, Mix mix) {
    if (keys.empty()) {
        return fallback;
    }
    const Key* below = nullptr;
    const Key* above = nullptr;
    for (const Key& k : keys) {
        if (k.time <= t && (below == nullptr || k.time >= below->time)) {
            below = &k;
        }
        if (k.time >= t && (above == nullptr || k.time < above->time)) {
            above = &k;
        }
    }
    if (below == nullptr) {
        return value(*above);
    }
    if (above == nullptr) {
        return value(*below);
    }
    if (mode == GradientMode::Fixed || above->time <= below->time) {
        return value(*above);
    }
    const float f = (t - below->time) / (above->time - below->time);
    return mix(value(*below), value(*above), f);
}

} // namespace

Color Gradient::Evaluate(float t) const {
    t = Mathf::Clamp01(t);
    const Color rgb = Sample(
        colorKeys, t, mode, Color::White(), [](const GradientColorKey& k) { return k.color; },
        [](Color a, Color b, float f) { return Color::LerpUnclamped(a, b, f); });
    const float alpha = Sample(
        alphaKeys, t, mode, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; },
        [](float a, float b, float f) { return Mathf::LerpUnclamped(a, b, f); });
    return {rgb.r, rgb.g, rgb.b, alpha};
}

Gradient Gradient::FromTwoColors(Color from, Color to) {
    Gradient g;
    g.colorKeys = {{from, 0.0f}, {to, 1.0f}};
    g.alphaKeys = {{from.a, 0.0f}, {to.a, 1.0f}};
    return g;
}

} // namespace eng
