#include "platform/animation/animation_clip.h"

#include <algorithm>
#include <cmath>

#include "platform/storage/files.h"

namespace eng {

AnimatedPropertyId ParseAnimatedProperty(std::string_view name) {
    struct Prefix {
        std::string_view text;
        AnimatedPropertyKind kind;
        int components;
    };
    static const Prefix prefixes[] = {
        {"localPosition.", AnimatedPropertyKind::Position, 3},
        {"localEulerAngles.", AnimatedPropertyKind::EulerAngles, 3},
        {"localRotation.", AnimatedPropertyKind::Rotation, 4},
        {"localScale.", AnimatedPropertyKind::Scale, 3},
    };
    AnimatedPropertyId id;
    if (name == "active") {
        id.kind = AnimatedPropertyKind::Active;
        return id;
    }
    for (const Prefix& p : prefixes) {
        if (name.size() == p.text.size() + 1 && name.substr(0, p.text.size()) == p.text) {
            static constexpr std::string_view axes = "xyzw";
            const std::size_t axis = axes.find(name.back());
            if (axis != std::string_view::npos && static_cast<int>(axis) < p.components) {
                id.kind = p.kind;
                id.component = static_cast<int>(axis);
                return id;
            }
        }
    }
    id.custom = std::string(name);
    return id;
}

namespace {

void MakeLinear(AnimationCurve& curve) {
    auto& keys = curve.keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        float in = 0, out = 0;
        if (i > 0) {
            in = (keys[i].value - keys[i - 1].value) / std::max(keys[i].time - keys[i - 1].time, 1e-6f);
        }
        if (i + 1 < keys.size()) {
            out = (keys[i + 1].value - keys[i].value) / std::max(keys[i + 1].time - keys[i].time, 1e-6f);
        }
        keys[i].inTangent = i > 0 ? in : out;
        keys[i].outTangent = i + 1 < keys.size() ? out : in;
    }
}

} // namespace

ResultOf<AnimationClipPtr> AnimationClip::Create(const AnimationClipDesc& desc) {
    using R = ResultOf<AnimationClipPtr>;
    auto clip = std::make_shared<AnimationClip>();
    clip->name_ = desc.name;
    switch (desc.wrapMode) {
    case WrapMode::Default:
    case WrapMode::Once:
        clip->wrapMode_ = WrapMode::Once;
        break;
    case WrapMode::Loop:
    case WrapMode::PingPong:
    case WrapMode::ClampForever:
        clip->wrapMode_ = desc.wrapMode;
        break;
    default:
        return R::Fail("clip " + desc.name + ": unknown wrap mode " + std::to_string(static_cast<int>(desc.wrapMode)));
    }
    float last = 0;
    for (const AnimationCurveDesc& c : desc.curves) {
        if (c.property.empty()) {
            return R::Fail("clip " + desc.name + ": a curve on '" + c.path + "' names no property");
        }
        Curve curve{c.path, ParseAnimatedProperty(c.property), c.curve};
        std::sort(curve.curve.keys.begin(), curve.curve.keys.end(),
                  [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
        if (c.linear) {
            MakeLinear(curve.curve);
        }
        last = std::max(last, curve.curve.EndTime());
        clip->curves_.push_back(std::move(curve));
    }
    for (const AnimationEventDesc& e : desc.events) {
        if (e.function.empty() || !(e.time >= 0.0f)) {
            return R::Fail("clip " + desc.name + ": an event needs a function name and a time >= 0");
        }
        clip->events_.push_back({e.time, e.function, {e.floatParameter, e.intParameter, e.stringParameter, e.time}});
        last = std::max(last, e.time);
    }
    std::stable_sort(clip->events_.begin(), clip->events_.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    if (!(desc.length >= 0.0f) || !std::isfinite(desc.length)) {
        return R::Fail("clip " + desc.name + ": the length must be >= 0");
    }
    clip->length_ = desc.length > 0.0f ? desc.length : last;
    return AnimationClipPtr(std::move(clip));
}

ResultOf<AnimationClipPtr> AnimationClip::FromJson(std::string_view text) {
    AnimationClipDesc desc;
    if (Result r = eng::FromJson(text, desc); !r) {
        return ResultOf<AnimationClipPtr>::Fail("clip: " + r.Message());
    }
    return Create(desc);
}

ResultOf<AnimationClipPtr> AnimationClip::Load(const std::string& path) {
    auto text = ReadAllText(path);
    if (!text) {
        return ResultOf<AnimationClipPtr>::Fail(text.Message());
    }
    return FromJson(*text);
}

float AnimationClip::WrapTime(double time, eng::WrapMode wrap) const {
    const double len = length_;
    if (len <= 0.0) {
        return 0.0f;
    }
    time = std::max(time, 0.0);
    switch (wrap) {
    case WrapMode::Loop:
        return static_cast<float>(std::fmod(time, len));
    case WrapMode::PingPong: {
        const double t = std::fmod(time, 2.0 * len);
        return static_cast<float>(t <= len ? t : 2.0 * len - t);
    }
    default:
        return static_cast<float>(std::min(time, len));
    }
}

void AnimationClip::CollectEvents(double from, double to, bool includeFrom, eng::WrapMode wrap,
                                  std::vector<const AnimationEvent*>& out) const {
    if (events_.empty() || to < from) {
        return;
    }
    auto inRange = [&](double t) { return (t > from || (includeFrom && t == from)) && t <= to; };
    const double len = length_;
    const bool loops = (wrap == WrapMode::Loop || wrap == WrapMode::PingPong) && len > 0.0;
    if (!loops) {
        for (const AnimationEvent& e : events_) {
            if (inRange(e.time)) {
                out.push_back(&e);
            }
        }
        return;
    }
    const double period = wrap == WrapMode::Loop ? len : 2.0 * len;
    const auto firstPass = static_cast<long long>(std::floor(from / period));
    const auto lastPass = static_cast<long long>(std::floor(to / period));
    for (long long k = firstPass; k <= lastPass; ++k) {
        const double base = static_cast<double>(k) * period;
        // Occurrences within one period, in time order.
        std::vector<std::pair<double, const AnimationEvent*>> pass;
        for (const AnimationEvent& e : events_) {
            if (wrap == WrapMode::Loop) {
                // An event at the very end coincides with the next pass's start: keep one.
                if (e.time < len || len == 0.0) {
                    pass.emplace_back(base + e.time, &e);
                } else {
                    pass.emplace_back(base + len, &e);
                }
            } else {
                pass.emplace_back(base + e.time, &e);
                if (e.time > 0.0f && e.time < len) {
                    pass.emplace_back(base + 2.0 * len - e.time, &e);
                }
            }
        }
        std::stable_sort(pass.begin(), pass.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [t, e] : pass) {
            if (inRange(t)) {
                out.push_back(e);
            }
        }
    }
}

} // namespace eng
