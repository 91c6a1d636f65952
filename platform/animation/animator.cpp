#include "platform/animation/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/animation_events.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"

namespace eng {

namespace {
const std::string kNoName;
} // namespace

void Animator::WarnOnce(const std::string& text) const {
    if (std::find(warned_.begin(), warned_.end(), text) == warned_.end()) {
        warned_.push_back(text);
        Log::Warning("Animator on '" + SceneObject().Name() + "': " + text);
    }
}

void Animator::SetController(AnimatorControllerPtr controller) {
    controller_ = std::move(controller);
    values_.clear();
    current_ = {};
    next_ = {};
    blender_.Clear();
    if (!controller_) {
        return;
    }
    for (const auto& p : controller_->Parameters()) {
        values_.push_back(p.type == AnimatorParameterType::Trigger ? 0.0f : p.defaultValue);
    }
    current_.state = controller_->DefaultState();
}

void Animator::Awake() {
    if (!controller_ && controllerAsset_) {
        SetController(controllerAsset_.Shared());
    }
}

void Animator::Update() {
    if (!controller_) {
        return;
    }
    Advance(settings_.unscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime());
}

const AnimatorController::State* Animator::StateOf(const Playing& p) const {
    if (!controller_ || p.state < 0) {
        return nullptr;
    }
    return &controller_->States()[p.state];
}

double Animator::Normalized(const Playing& p) const {
    const auto* s = StateOf(p);
    if (s == nullptr) {
        return 0.0;
    }
    const double len = s->clip ? s->clip->Length() : 0.0;
    return len > 0.0 ? p.time / len : p.time;
}

int Animator::ParameterIndex(std::string_view name, bool isTrigger, const char* what) const {
    const int i = controller_ ? controller_->FindParameter(name) : -1;
    if (i < 0) {
        WarnOnce(std::string(what) + ": no parameter " + std::string(name));
        return -1;
    }
    const bool trigger = controller_->Parameters()[i].type == AnimatorParameterType::Trigger;
    if (trigger != isTrigger) {
        WarnOnce(std::string(what) + ": parameter " + std::string(name) + " has another type");
        return -1;
    }
    return i;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (int i = ParameterIndex(name, false, "SetFloat"); i >= 0) {
        values_[i] = value;
    }
}

void Animator::SetInteger(std::string_view name, int value) {
    if (int i = ParameterIndex(name, false, "SetInteger"); i >= 0) {
        values_[i] = static_cast<float>(value);
    }
}

void Animator::SetBool(std::string_view name, bool value) {
    if (int i = ParameterIndex(name, false, "SetBool"); i >= 0) {
        values_[i] = value ? 1.0f : 0.0f;
    }
}

void Animator::SetTrigger(std::string_view name) {
    if (int i = ParameterIndex(name, true, "SetTrigger"); i >= 0) {
        values_[i] = 1.0f;
    }
}

void Animator::ResetTrigger(std::string_view name) {
    if (int i = ParameterIndex(name, true, "ResetTrigger"); i >= 0) {
        values_[i] = 0.0f;
    }
}

float Animator::GetFloat(std::string_view name) const {
    const int i = controller_ ? controller_->FindParameter(name) : -1;
    return i >= 0 ? values_[i] : 0.0f;
}

int Animator::GetInteger(std::string_view name) const {
    return static_cast<int>(std::lround(GetFloat(name)));
}

bool Animator::GetBool(std::string_view name) const {
    return GetFloat(name) != 0.0f;
}

bool Animator::HasParameter(std::string_view name) const {
    return controller_ && controller_->FindParameter(name) >= 0;
}

const std::string& Animator::CurrentStateName() const {
    const auto* s = StateOf(current_);
    return s ? s->name : kNoName;
}

const std::string& Animator::NextStateName() const {
    const auto* s = StateOf(next_);
    return s ? s->name : kNoName;
}

float Animator::NormalizedTime() const {
    return static_cast<float>(Normalized(current_));
}

bool Animator::ConditionsHold(const AnimatorController::Transition& t) const {
    for (const auto& c : t.conditions) {
        const float v = values_[c.parameter];
        bool ok = false;
        switch (c.mode) {
        case AnimatorConditionMode::If:
            ok = v != 0.0f;
            break;
        case AnimatorConditionMode::IfNot:
            ok = v == 0.0f;
            break;
        case AnimatorConditionMode::Greater:
            ok = v > c.threshold;
            break;
        case AnimatorConditionMode::Less:
            ok = v < c.threshold;
            break;
        case AnimatorConditionMode::Equals:
            ok = std::lround(v) == std::lround(c.threshold);
            break;
        case AnimatorConditionMode::NotEqual:
            ok = std::lround(v) != std::lround(c.threshold);
            break;
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool Animator::ExitTimeReached(const AnimatorController::Transition& t, double before, double after) const {
    if (!t.hasExitTime) {
        return true;
    }
    const double e = t.exitTime;
    if (e >= 1.0) {
        return after >= e;
    }
    // Below one pass: due each time a pass crosses its fraction.
    const double n = std::floor(after - e);
    return n >= 0.0 && n + e > before;
}

void Animator::Enter(int state, float normalizedTime, float duration) {
    const auto& s = controller_->States()[state];
    Playing p;
    p.state = state;
    p.time = s.clip ? std::max(normalizedTime, 0.0f) * s.clip->Length() : 0.0;
    if (duration <= 0.0f || current_.state < 0) {
        current_ = p;
        next_ = {};
        return;
    }
    if (next_.state >= 0) {
        current_ = next_; // cut into a running cross-fade: its destination becomes the source
    }
    next_ = p;
    fadeElapsed_ = 0;
    fadeDuration_ = duration;
}

void Animator::BeginTransition(const AnimatorController::Transition& t) {
    for (const auto& c : t.conditions) {
        if (controller_->Parameters()[c.parameter].type == AnimatorParameterType::Trigger) {
            values_[c.parameter] = 0.0f;
        }
    }
    Enter(t.to, t.offset, t.duration);
}

void Animator::Play(std::string_view state, float normalizedTime) {
    CrossFade(state, 0.0f, normalizedTime);
}

void Animator::CrossFade(std::string_view state, float seconds, float normalizedTime) {
    const int i = controller_ ? controller_->FindState(state) : -1;
    if (i < 0) {
        WarnOnce("no state " + std::string(state));
        return;
    }
    Enter(i, normalizedTime, std::isfinite(seconds) ? seconds : 0.0f);
    WritePose();
}

void Animator::FireEvents(const Playing& p, double from) {
    const auto* s = StateOf(p);
    if (s == nullptr || !s->clip) {
        return;
    }
    // Handlers may replace the controller or play another state: keep the clip alive meanwhile.
    const AnimationClipPtr clip = s->clip;
    events_.clear();
    clip->CollectEvents(from, p.time, p.fireStart, clip->WrapMode(), events_);
    const std::vector<const AnimationEvent*> due = events_;
    for (const AnimationEvent* e : due) {
        if (!DispatchAnimationEvent(SceneObject(), *e)) {
            WarnOnce("no receiver handles the event " + e->function + " of clip " + clip->Name());
        }
    }
}

void Animator::Advance(float seconds) {
    if (!controller_ || current_.state < 0) {
        return;
    }
    const float dt = std::isfinite(seconds) ? std::max(seconds * settings_.speed, 0.0f) : 0.0f;
    const double currentBefore = current_.time;
    current_.time += dt * std::max(StateOf(current_)->speed, 0.0f);
    const double nextBefore = next_.time;
    if (next_.state >= 0) {
        next_.time += dt * std::max(StateOf(next_)->speed, 0.0f);
        fadeElapsed_ += dt;
    }
    // Handlers may set parameters (seen below) or jump to another state (then nothing else is due).
    const Playing firing = next_.state >= 0 ? next_ : current_;
    (next_.state >= 0 ? next_ : current_).fireStart = false;
    const Playing currentSeen = current_;
    const Playing nextSeen = next_;
    FireEvents(firing, next_.state >= 0 ? nextBefore : currentBefore);
    if (!controller_ || current_.state < 0) {
        return; // a handler removed the controller
    }
    if (current_.state != currentSeen.state || current_.time != currentSeen.time || next_.state != nextSeen.state ||
        next_.time != nextSeen.time) {
        return;
    }
    double before = Normalized(Playing{current_.state, currentBefore, false});
    if (next_.state >= 0 && fadeElapsed_ >= fadeDuration_) {
        current_ = next_;
        next_ = {};
        before = Normalized(Playing{current_.state, nextBefore, false});
    }
    const double after = Normalized(current_);
    bool taken = false;
    const int target = next_.state >= 0 ? next_.state : current_.state;
    for (const auto& t : controller_->AnyStateTransitions()) {
        if (t.to == target && !t.canTransitionToSelf) {
            continue;
        }
        if (ExitTimeReached(t, before, after) && ConditionsHold(t)) {
            BeginTransition(t);
            taken = true;
            break;
        }
    }
    if (!taken && next_.state < 0) {
        for (const auto& t : StateOf(current_)->transitions) {
            if (ExitTimeReached(t, before, after) && ConditionsHold(t)) {
                BeginTransition(t);
                break;
            }
        }
    }
    WritePose();
}

void Animator::WritePose() {
    if (!controller_ || current_.state < 0) {
        return;
    }
    blender_.SetRoot(&SceneObject());
    blender_.Begin();
    const auto* cur = StateOf(current_);
    if (next_.state >= 0) {
        const auto* nxt = StateOf(next_);
        const float w = fadeDuration_ > 0.0f ? std::clamp(fadeElapsed_ / fadeDuration_, 0.0f, 1.0f) : 1.0f;
        if (cur->clip) {
            blender_.Add(cur->clip, cur->clip->WrapTime(current_.time), 1.0f - w);
        }
        if (nxt->clip) {
            blender_.Add(nxt->clip, nxt->clip->WrapTime(next_.time), w);
        }
    } else if (cur->clip) {
        blender_.Add(cur->clip, cur->clip->WrapTime(current_.time), 1.0f);
    }
    blender_.Apply();
}

} // namespace eng
