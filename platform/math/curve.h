#pragma once
// Authored 1-D curves: keyframes joined by cubic Hermite segments.
//
// Tangents are slopes in value units per time unit. Between keys a and b the curve is
//   p(s) = h00(s) a.value + h10(s) dt a.outTangent + h01(s) b.value + h11(s) dt b.inTangent
// with dt = b.time - a.time and s = (t - a.time) / dt in [0, 1]. An infinite tangent on either side
// makes the segment a step that holds a.value until b.time.

#include <vector>

namespace eng {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

// What happens outside the keyed time range. Default, Once and ClampForever hold the end value,
// Loop repeats the range, PingPong plays it forwards and backwards in turn.
enum class WrapMode : int { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

class AnimationCurve {
public:
    // Sorted by time. Code that edits keys directly must keep that order.
    std::vector<Keyframe> keys;
    WrapMode preWrapMode = WrapMode::ClampForever;
    WrapMode postWrapMode = WrapMode::ClampForever;

    AnimationCurve() = default;
    // Sorts the keys by time.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // 0 for an empty curve, the value of the only key for a one-key curve.
    float Evaluate(float t) const;

    // Inserts in time order and returns the key's index; -1 (and nothing added) when a key already
    // sits at that time. AddKey(time, value) adds flat tangents.
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0.0f, 0.0f}); }
    int AddKey(const Keyframe& key);
    void RemoveKey(int index);
    // The number of keys.
    int Length() const { return static_cast<int>(keys.size()); }
    // Time of the first and last key (0 for an empty curve).
    float StartTime() const { return keys.empty() ? 0.0f : keys.front().time; }
    float EndTime() const { return keys.empty() ? 0.0f : keys.back().time; }

    // A straight line from (t0, v0) to (t1, v1), held beyond.
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // An S-curve with flat ends from (t0, v0) to (t1, v1).
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    // The value v from t0 to t1 (and beyond).
    static AnimationCurve Constant(float t0, float t1, float v);
};

} // namespace eng
