#include "platform/animation/legacy_animation.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/animation_events.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/math/mathf.h"

namespace eng {

void LegacyAnimation::Awake() {
    for (const auto& asset : clipAssets_) {
        if (asset && !Find(asset->Name().empty() ? asset.Path() : asset->Name())) {
            AddClip(asset.Shared(), asset->Name().empty() ? asset.Path() : asset->Name());
        }
    }
}

void LegacyAnimation::Start() {
    if (settings_.playAutomatically && !settings_.defaultClip.empty()) {
        Play(settings_.defaultClip);
    }
}

void LegacyAnimation::Update() {
    Advance(Time::DeltaTime());
}

ClipPlayback* LegacyAnimation::Find(std::string_view name) {
    for (ClipPlayback& s : states_) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

const ClipPlayback* LegacyAnimation::Find(std::string_view name) const {
    return const_cast<LegacyAnimation*>(this)->Find(name);
}

ClipPlayback* LegacyAnimation::State(std::string_view name) {
    return Find(name);
}

void LegacyAnimation::AddClip(AnimationClipPtr clip, std::string name) {
    if (!clip) {
        return;
    }
    if (name.empty()) {
        name = clip->Name();
    }
    if (settings_.defaultClip.empty()) {
        settings_.defaultClip = name;
    }
    ClipPlayback* s = Find(name);
    if (s == nullptr) {
        states_.emplace_back();
        s = &states_.back();
        s->name = std::move(name);
    }
    s->wrapMode = clip->WrapMode();
    s->clip = std::move(clip);
    blender_.Clear();
}

void LegacyAnimation::RemoveClip(std::string_view name) {
    std::erase_if(states_, [&](const ClipPlayback& s) { return s.name == name; });
    blender_.Clear();
}

void LegacyAnimation::Halt(ClipPlayback& s) {
    s.enabled = false;
    s.weight = s.targetWeight = 0;
    s.time = 0;
    s.fireStart = true;
}

bool LegacyAnimation::Play(std::string_view name) {
    ClipPlayback* target = Find(name);
    if (target == nullptr) {
        Log::Warning("LegacyAnimation on '" + SceneObject().Name() + "': no clip " + std::string(name));
        return false;
    }
    for (ClipPlayback& s : states_) {
        if (&s != target) {
            Halt(s);
        }
    }
    if (!target->enabled) {
        target->time = 0;
        target->fireStart = true;
    }
    target->enabled = true;
    target->weight = target->targetWeight = 1;
    target->fadeRate = 0;
    Sample();
    return true;
}

bool LegacyAnimation::CrossFade(std::string_view name, float seconds) {
    ClipPlayback* target = Find(name);
    if (target == nullptr) {
        Log::Warning("LegacyAnimation on '" + SceneObject().Name() + "': no clip " + std::string(name));
        return false;
    }
    if (!(seconds > 0.0f)) {
        return Play(name);
    }
    const float rate = 1.0f / seconds;
    for (ClipPlayback& s : states_) {
        if (&s == target || !s.enabled) {
            continue;
        }
        s.targetWeight = 0;
        s.fadeRate = rate;
    }
    if (!target->enabled) {
        target->time = 0;
        target->fireStart = true;
        target->weight = 0;
        target->enabled = true;
    }
    target->targetWeight = 1;
    target->fadeRate = rate;
    return true;
}

void LegacyAnimation::Stop() {
    for (ClipPlayback& s : states_) {
        Halt(s);
    }
}

void LegacyAnimation::Stop(std::string_view name) {
    if (ClipPlayback* s = Find(name)) {
        Halt(*s);
    }
}

bool LegacyAnimation::IsPlaying(std::string_view name) const {
    const ClipPlayback* s = Find(name);
    return s != nullptr && s->enabled;
}

bool LegacyAnimation::IsPlaying() const {
    return std::any_of(states_.begin(), states_.end(), [](const ClipPlayback& s) { return s.enabled; });
}

void LegacyAnimation::Rewind() {
    for (ClipPlayback& s : states_) {
        s.time = 0;
        s.fireStart = true;
    }
}

void LegacyAnimation::Rewind(std::string_view name) {
    if (ClipPlayback* s = Find(name)) {
        s->time = 0;
        s->fireStart = true;
    }
}

void LegacyAnimation::Advance(float seconds) {
    const float dt = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    // Names rather than pointers: a handler may add or remove clips.
    std::vector<std::pair<std::string, double>> firing;
    for (ClipPlayback& s : states_) {
        if (!s.enabled) {
            continue;
        }
        const double before = s.time;
        s.time += dt * std::max(s.speed, 0.0f);
        s.weight = s.fadeRate > 0 ? Mathf::MoveTowards(s.weight, s.targetWeight, s.fadeRate * dt) : s.targetWeight;
        if (s.targetWeight > 0.0f) {
            firing.emplace_back(s.name, before);
        }
    }
    for (const auto& [name, before] : firing) {
        ClipPlayback* s = Find(name);
        if (s == nullptr || !s->enabled) {
            continue;
        }
        const AnimationClipPtr clip = s->clip;
        events_.clear();
        clip->CollectEvents(before, s->time, s->fireStart, s->wrapMode, events_);
        s->fireStart = false;
        const std::vector<const AnimationEvent*> due = events_;
        for (const AnimationEvent* e : due) {
            DispatchAnimationEvent(SceneObject(), *e);
        }
    }
    Sample();
    // Once-clips end after their last pose was written; faded-out clips stop.
    for (ClipPlayback& s : states_) {
        if (!s.enabled) {
            continue;
        }
        const bool once = s.wrapMode == WrapMode::Once || s.wrapMode == WrapMode::Default;
        if ((once && s.time >= s.Length()) || (s.targetWeight == 0.0f && s.weight == 0.0f)) {
            Halt(s);
        }
    }
}

void LegacyAnimation::Sample() {
    blender_.SetRoot(&SceneObject());
    blender_.Begin();
    for (const ClipPlayback& s : states_) {
        if (s.enabled && s.weight > 0.0f) {
            blender_.Add(s.clip, s.clip->WrapTime(s.time, s.wrapMode), s.weight);
        }
    }
    blender_.Apply();
}

} // namespace eng
