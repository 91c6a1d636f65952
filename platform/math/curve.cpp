#include "platform/math/curve.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/math/mathf.h"

namespace eng {

namespace {

// Maps t outside [start, end] back into it according to mode.
float WrapTime(float t, float start, float end, WrapMode mode) {
    const float length = end - start;
    switch (mode) {
    case WrapMode::Loop:
        return start + Mathf::Repeat(t - start, length);
    case WrapMode::PingPong:
        return start + Mathf::PingPong(t - start, length);
    case WrapMode::Default:
    case WrapMode::Once:
    case WrapMode::ClampForever:
        break;
    }
    return Mathf::Clamp(t, start, end);
}

float EvaluateSegment(const Keyframe& a, const Keyframe& b, float t) {
    const float dt = b.time - a.time;
    if (!(dt > 0.0f)) {
        return b.value;
    }
    const float m0 = a.outTangent;
    const float m1 = b.inTangent;
    if (!std::isfinite(m0) || !std::isfinite(m1)) {
        return a.value;
    }
    const float s = (t - a.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * m0 + h01 * b.value + h11 * dt * m1;
}

bool EarlierKey(const Keyframe& a, const Keyframe& b) {
    return a.time < b.time;
}

} // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k)) {
    std::stable_sort(keys.begin(), keys.end(), EarlierKey);
}

float AnimationCurve::Evaluate(float t) const {
    if (keys.empty()) {
        return 0.0f;
    }
    if (keys.size() == 1) {
        return keys.front().value;
    }
    const float start = keys.front().time;
    const float end = keys.back().time;
    if (t < start) {
        t = WrapTime(t, start, end, preWrapMode);
    } else if (t > end) {
        t = WrapTime(t, start, end, postWrapMode);
    }
    if (!(t > start)) {
        return keys.front().value;
    }
    if (!(t < end)) {
        return keys.back().value;
    }
    // The first key strictly after t closes the segment.
    const auto next =
        std::upper_bound(keys.begin(), keys.end(), t, [](float time, const Keyframe& k) { return time < k.time; });
    return EvaluateSegment(*(next - 1), *next, t);
}

int AnimationCurve::AddKey(const Keyframe& key) {
    const auto at = std::lower_bound(keys.begin(), keys.end(), key, EarlierKey);
    if (at != keys.end() && at->time == key.time) {
        return -1;
    }
    const auto index = at - keys.begin();
    keys.insert(at, key);
    return static_cast<int>(index);
}

void AnimationCurve::RemoveKey(int index) {
    if (index < 0 || index >= Length()) {
        return;
    }
    keys.erase(keys.begin() + index);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    const float slope = t1 == t0 ? 0.0f : (v1 - v0) / (t1 - t0);
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
    return AnimationCurve({{t0, v, 0.0f, 0.0f}, {t1, v, 0.0f, 0.0f}});
}

} // namespace eng
