#pragma once
// The state-machine animation component.
//
// Each frame (after ordinary Updates, so parameters set this frame count) the animator advances
// its state by the frame time times `speed` times the state's speed, fires the clip events that
// time passed, takes at most one transition, and writes the blended pose. A trigger stays set
// until a transition that tests it is taken, which consumes it. During a cross-fade both states
// advance and the pose blends linearly by elapsed / duration; only the destination state fires
// events, so a motion that is cut off never fires what it had not reached. A disabled animator
// (SetEnabled(false)) neither advances nor writes; enabling it resumes where it stopped.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/animator_controller.h"
#include "platform/animation/pose_blender.h"
#include "platform/core/component.h"
#include "platform/resources/asset_ref.h"

namespace eng {

class Animator final : public Behaviour {
public:
    // Authored settings; templates add the controller: {"controller": {"asset": "Animations/Robot"}}.
    struct Settings {
        float speed = 1;
        bool unscaledTime = false; // animate on unscaled frame time (UI that moves while paused)
        ENG_FIELDS(speed, unscaledTime)
    };

    Animator() = default;
    explicit Animator(const Settings& settings) : settings_(settings) {}

    int ExecutionOrder() const override { return 1000; }
    void Awake() override;
    void Update() override;

    template <class V>
    void VisitFields(V& v) {
        settings_.VisitFields(v);
        v("controller", controllerAsset_);
    }
    template <class V>
    void VisitFields(V& v) const {
        settings_.VisitFields(v);
        v("controller", controllerAsset_);
    }

    // Replaces the controller: parameters take their defaults and the default state starts.
    void SetController(AnimatorControllerPtr controller);
    const AnimatorControllerPtr& Controller() const { return controller_; }

    // Advances by `seconds` of animation time (before `speed`); Update calls it with the frame time.
    void Advance(float seconds);

    // Parameters by name; unknown names or the wrong type log one warning each and do nothing.
    void SetFloat(std::string_view name, float value);
    void SetInteger(std::string_view name, int value);
    void SetBool(std::string_view name, bool value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    bool GetBool(std::string_view name) const; // also reads whether a trigger is set
    bool HasParameter(std::string_view name) const;

    // Jumps to a state at a normalised time, or cross-fades to it over `seconds`.
    void Play(std::string_view state, float normalizedTime = 0);
    void CrossFade(std::string_view state, float seconds, float normalizedTime = 0);

    // The state playing (the source while a cross-fade runs); empty without a controller.
    const std::string& CurrentStateName() const;
    bool IsInState(std::string_view state) const { return CurrentStateName() == state; }
    bool IsInTransition() const { return next_.state >= 0; }
    // The destination of the running cross-fade, empty when none.
    const std::string& NextStateName() const;
    // Seconds into the current state over its clip's length (grows past 1 as it loops).
    float NormalizedTime() const;

    float Speed() const { return settings_.speed; }
    void SetSpeed(float speed) { settings_.speed = speed; }
    bool UnscaledTime() const { return settings_.unscaledTime; }
    void SetUnscaledTime(bool unscaled) { settings_.unscaledTime = unscaled; }
    // Forgets the nodes found so far (after the model's hierarchy was rebuilt).
    void Rebind() { blender_.Clear(); }

private:
    struct Playing {
        int state = -1;
        double time = 0;       // seconds since the state started, unwrapped
        bool fireStart = true; // events at the starting time are still due
    };
    const AnimatorController::State* StateOf(const Playing& p) const;
    double Normalized(const Playing& p) const;
    int ParameterIndex(std::string_view name, bool isTrigger, const char* what) const;
    bool ConditionsHold(const AnimatorController::Transition& t) const;
    bool ExitTimeReached(const AnimatorController::Transition& t, double before, double after) const;
    void BeginTransition(const AnimatorController::Transition& t);
    void Enter(int state, float normalizedTime, float duration);
    void FireEvents(const Playing& p, double from);
    void WritePose();
    void WarnOnce(const std::string& text) const;

    Settings settings_;
    AssetRef<AnimatorController> controllerAsset_; // taken in Awake when no controller was set
    AnimatorControllerPtr controller_;
    std::vector<float> values_;
    Playing current_;
    Playing next_;
    float fadeElapsed_ = 0;
    float fadeDuration_ = 0;
    PoseBlender blender_;
    std::vector<const AnimationEvent*> events_;
    mutable std::vector<std::string> warned_;
};

} // namespace eng
