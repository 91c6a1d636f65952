#pragma once
// Show/hide motion of a UI element: slide, scale and fade between an off-screen "start" pose, the
// authored pose and an "end" pose.
//
// The element is authored where it is seen. At creation it moves to its start pose (before it is ever
// drawn); Show animates it into the authored pose, Hide out to the end pose. Every motion lasts exactly
// one second of unscaled time, so menus still move while the game is paused; the curve only shapes it.
// Position and scale follow the curve unclamped (a curve above 1 overshoots), alpha is clamped to the
// two end values. Position is the RectTransform's anchored position (the transform's local x, y on an
// element without one), scale the local scale, alpha the element's CanvasGroup (added when missing).
//
// Show and Hide alternate: a second Show (or a Hide of a hidden element) does nothing. Each waits for
// its delay (the element's own, plus a preset's, plus the caller's) before its motion starts; a Hide
// issued while a Show still waits cancels it, and a hide starts from wherever the element is when its
// delay ends. Hide returns the seconds after which the element may be destroyed: its delay plus half
// of the motion, so a closing screen disappears halfway through its elements' exit.
//
// An element's animation state machine (a component registered as "Animator") is switched off at once
// by Hide and back on when a show's motion ends, so it never fights the motion.
//
// Group operations reach only elements whose object is active, in the order they became active.
// Main thread only.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/data/math_json.h"
#include "platform/math/curve.h"
#include "platform/math/vector.h"

namespace eng {
class CanvasGroup;
class RectTransform;
class SceneObject;
} // namespace eng

namespace Torvik {

class UiShowHide final : public eng::Behaviour {
public:
    // What to show on the element's first frame.
    enum class AutoShow : int { Off = 0, This = 1, ThisAndChildren = 2 };

    // A pose of the element.
    struct State {
        float alpha = 1;
        eng::Vector3 position{0, 0, 0}; // anchored position, z = 0
        eng::Vector3 scale{1, 1, 1};    // local scale
    };

    // One motion: where the start (showing) or end (hiding) pose lies relative to the authored one.
    struct Config {
        float delay = 0; // seconds
        eng::AnimationCurve curve = eng::AnimationCurve::Linear(0, 0, 1, 1);
        eng::Vector3 direction{0, 0, 0}; // kUnitsPerDirection UI units per unit, away from the authored place
        eng::Vector3 scale{1, 1, 1};
        float alpha = 0;
        ENG_FIELDS(delay, curve, direction, scale, alpha)
    };

    // A direction of (0, 1, 0) enters from this far below the authored place and leaves as far above it.
    static constexpr float kUnitsPerDirection = 600;
    // How long after its delay a hidden element may be destroyed: half of the one-second motion.
    static constexpr float kDestroyAfterMotion = 0.5f;

    // Authored fields.
    AutoShow autoShow = AutoShow::Off;
    int startConfigId = 0; // preset for showing; 0 or less: none
    Config startConfig;
    int hideConfigId = 0; // preset for hiding
    Config hideConfig;
    ENG_FIELDS(autoShow, startConfigId, startConfig, hideConfigId, hideConfig)

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

    void Show(float additionalDelay = 0);
    // Seconds after which the element may be destroyed; 0 when it was not shown.
    float Hide(float additionalDelay = 0);

    // The canvas group's interactable flag, which Show and Hide never change: not "is shown" (see
    // isShowing). Setting it runs Show(0) or Hide(0).
    bool Visible() const;
    void SetVisible(bool visible);

    // Show or Hide every active element that is `parent` or lies below it. HideAll returns the largest
    // value Hide returned (0 when none was shown).
    static void ShowAll(eng::SceneObject& parent, float additionalDelay = 0);
    static float HideAll(eng::SceneObject& parent, float additionalDelay = 0);
    static void SetVisible(eng::SceneObject& parent, bool visible, float additionalDelay = 0);

    // Applies preset `id` to `dest`: the preset's curve, direction, scale and alpha replace dest's for
    // good. Returns dest.delay plus the preset's delay, or dest.delay alone when there is no such preset.
    static float GetConfigById(Config& dest, int id);

    // Run-time state.
    float Timer() const { return timer_; } // progress of the running motion; 1 or more: none runs
    float DelayTime() const { return delayTime_; }
    bool IsShowing() const { return isShowing_; }
    bool HasScheduledAction() const { return scheduled_ != Action::None; }
    const eng::AnimationCurve& Curve() const { return curve_; }
    const State& Initiate() const { return initiate_; }
    const State& Current() const { return current_; }
    const State& Destination() const { return destination_; }
    eng::CanvasGroup* CanvasGroup() const;
    eng::Behaviour* Animator() const;

    // The active elements in the order they became active.
    static std::vector<UiShowHide*> All();

private:
    enum class Action { None, Show, Hide };

    State StartPose() const;
    State EndPose() const;
    State CapturePose() const;
    void ApplyPose();
    void RunScheduled(Action action);
    void SetAnimatorEnabled(bool enabled);
    void SetBlocksRaycasts(bool blocks);

    float timer_ = 1;
    float delayTime_ = 0;
    bool isShowing_ = false;
    bool created_ = false; // Awake ran: the authored pose is known
    eng::AnimationCurve curve_ = eng::AnimationCurve::Linear(0, 0, 1, 1);
    State initiate_;
    State current_;
    State destination_;
    Action scheduled_ = Action::None;
    bool enableAnimatorAtEnd_ = false; // the end action
    eng::Ref<eng::CanvasGroup> canvasGroup_;
    eng::Ref<eng::RectTransform> rect_;
    eng::Ref<eng::Behaviour> animator_;
};

} // namespace Torvik
