#pragma once
// Keyframed clips: curves on properties of a node and its descendants, and events at times.
//
// JSON:
//   {"name": "Walk", "length": 1.0, "wrapMode": 2,
//    "curves": [{"path": "Body/LegL", "property": "localEulerAngles.x", "linear": false,
//                "curve": {"keys": [{"time": 0, "value": -20}, {"time": 0.5, "value": 20}, {"time": 1, "value":
//                -20}]}}],
//    "events": [{"time": 0.5, "function": "Kick", "floatParameter": 0, "intParameter": 0, "stringParameter": ""}]}
// `path` is relative to the animated object ("" is the object itself, "a/b" a descendant, found by
// child names). Properties:
//   localPosition.x|y|z, localScale.x|y|z      metres / factors
//   localEulerAngles.x|y|z                     degrees, applied as the engine's Euler order
//   localRotation.x|y|z|w                      quaternion components (normalised when applied)
//   active                                     the object is active while the value is above 0.5
//   any name registered with AnimatedProperties (the renderer registers material.color.r|g|b|a)
// `linear` replaces the keys' tangents with the slopes of the straight lines between keys.
// wrapMode uses the curve's WrapMode values (1 Once, 2 Loop, 4 PingPong, 8 ClampForever; 0 is Once).
// A length of 0 (the default) is taken from the last key or event.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/data/math_json.h"
#include "platform/math/curve.h"

namespace eng {

struct AnimationCurveDesc {
    std::string path;
    std::string property;
    bool linear = false;
    AnimationCurve curve;
    ENG_FIELDS(path, property, linear, curve)
};

struct AnimationEventDesc {
    float time = 0;
    std::string function;
    float floatParameter = 0;
    int intParameter = 0;
    std::string stringParameter;
    ENG_FIELDS(time, function, floatParameter, intParameter, stringParameter)
};

struct AnimationClipDesc {
    std::string name;
    float length = 0;
    WrapMode wrapMode = WrapMode::Once;
    std::vector<AnimationCurveDesc> curves;
    std::vector<AnimationEventDesc> events;
    ENG_FIELDS(name, length, wrapMode, curves, events)
};

// What a curve drives.
enum class AnimatedPropertyKind { Position, EulerAngles, Rotation, Scale, Active, Custom };

struct AnimatedPropertyId {
    AnimatedPropertyKind kind = AnimatedPropertyKind::Custom;
    int component = 0;  // x, y, z, w = 0..3
    std::string custom; // the registered name, for Custom
};
// Parses a property name; unknown names become Custom (resolved when the clip is bound).
AnimatedPropertyId ParseAnimatedProperty(std::string_view name);

// The arguments an event passes to its receivers.
struct AnimationEventArgs {
    float floatParameter = 0;
    int intParameter = 0;
    std::string stringParameter;
    float time = 0; // seconds into the clip
};

struct AnimationEvent {
    float time = 0;
    std::string function;
    AnimationEventArgs args;
};

class AnimationClip;
using AnimationClipPtr = std::shared_ptr<AnimationClip>; // immutable once built

class AnimationClip {
public:
    struct Curve {
        std::string path;
        AnimatedPropertyId property;
        AnimationCurve curve;
    };

    static ResultOf<AnimationClipPtr> Create(const AnimationClipDesc& desc);
    static ResultOf<AnimationClipPtr> FromJson(std::string_view text);
    static ResultOf<AnimationClipPtr> Load(const std::string& path);

    const std::string& Name() const { return name_; }
    float Length() const { return length_; }
    eng::WrapMode WrapMode() const { return wrapMode_; }
    bool Looping() const { return wrapMode_ == WrapMode::Loop || wrapMode_ == WrapMode::PingPong; }
    const std::vector<Curve>& Curves() const { return curves_; }
    // Sorted by time.
    const std::vector<AnimationEvent>& Events() const { return events_; }

    // Maps time since the clip started (any value >= 0) to the time sampled, by `wrap`.
    float WrapTime(double time, eng::WrapMode wrap) const;
    float WrapTime(double time) const { return WrapTime(time, wrapMode_); }

    // Appends the events passed while play time went from `from` to `to` (seconds since the clip
    // started, unwrapped; from <= to): those with from < t <= to, and t == from too when
    // `includeFrom`. Looping clips fire their events once per pass; others at most once.
    void CollectEvents(double from, double to, bool includeFrom, eng::WrapMode wrap,
                       std::vector<const AnimationEvent*>& out) const;

private:
    std::string name_;
    float length_ = 0;
    eng::WrapMode wrapMode_ = WrapMode::Once;
    std::vector<Curve> curves_;
    std::vector<AnimationEvent> events_;
};

} // namespace eng
