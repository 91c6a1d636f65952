#pragma once
// The button every screen uses: a quick squash while pressed, a springy release, a click sound, UI
// particles that play while it can be pressed, and a fade (through a canvas group) while it cannot.

#include <vector>

#include "audio/audio_player.h"
#include "framework/ui/base.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/data/math_json.h"
#include "platform/math/vector.h"
#include "platform/resources/asset_ref.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_event.h"

namespace Torvik {

// What the button asks of a UI particle emitter on its object or below: play, or stop emitting while
// the particles already out live on.
class IJuicyParticles {
public:
    virtual ~IJuicyParticles() = default;
    virtual void PlayParticles() = 0;
    virtual void StopEmitting() = 0;
};

// Created: the button (its own Button unless set) forwards its clicks to OnClick, after the click
// sound; the canvas group is the first one on the object or below; disabledColorAlpha takes the alpha
// of the button's disabled colour, which is then set to 1 (the canvas group fades instead, and the
// button's own interactable flag is never touched). The emitters are every IJuicyParticles on the
// object or below (inactive ones too); they start on the first frame.
//
// SetInteractable: true plays the emitters, lets the canvas group block hits and gives it alpha 1;
// false stops their emission, lets hits pass through the group (so the button cannot be pressed) and
// gives it disabledColorAlpha. Without a canvas group only the emitters follow.
//
// The press: while the button is held with the pointer over it the object's scale eases to pressScale
// (times its authored scale) at pressRate per second; let go, a damped spring (stiffness per second
// squared, damping per second) brings it back past its authored scale and settles there. Both run on
// unscaled time, so buttons of a paused game still answer.
class UiJuicyButton : public Base {
public:
    eng::Ref<eng::Button> button;
    eng::Ref<eng::Text> caption;
    float disabledColorAlpha = 1;
    eng::AssetRef<AudioPlayerProfile> clickSound; // played on the AudioPlayer; none: silent
    eng::Vector2 pressScale{0.9f, 0.86f};         // a slight squash: lower more than narrower
    float pressRate = 40;
    float springStiffness = 500;
    float springDamping = 16;
    ENG_FIELDS(button, caption, disabledColorAlpha, clickSound, pressScale, pressRate, springStiffness, springDamping)

    eng::UiEvent<>& OnClick() { return onClick_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool value);
    void SetText(const std::string& text);
    void SetActive(bool value) { SetVisible(value); }

    eng::CanvasGroup* CanvasGroup() const { return canvasGroup_.Get(); }
    // The squash now, as a factor of the authored scale (1, 1 at rest).
    eng::Vector2 Squash() const { return squash_; }

    // Advances the squash by `seconds` with the button held or not (Update calls it).
    void StepSquash(float seconds, bool held);

private:
    std::vector<IJuicyParticles*> Emitters() const;
    void ApplyScale();

    eng::Ref<eng::CanvasGroup> canvasGroup_;
    std::vector<eng::Ref<eng::Component>> particles_;
    eng::UiEvent<> onClick_;
    eng::Subscription clickSubscription_;
    eng::Vector3 restScale_{1, 1, 1};
    eng::Vector2 squash_{1, 1};
    eng::Vector2 velocity_{0, 0};
    bool interactable_ = true;
    bool springing_ = false;
};

} // namespace Torvik
