/*
 * Gives a button a springy squash, a click sound, and particles and fading that follow its
 * interactable state. Each frame the press state is polled: while held, the scale factor eases
 * towards the pressed size, and after release a damped spring brings it back to 1. The factor
 * multiplies a rest scale captured when the press begins, and one flag tells whether that capture
 * is in use.
 */
#include "widgets/ui_juicy_button.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/time.h"

namespace Torvik {

namespace {

// The spring is integrated in steps no longer than this, so stiff settings stay stable on long frames.
constexpr float kSpringStep = 1.0f / 240.0f;
// Below these the spring counts as settled and the authored scale is restored exactly.
constexpr float kRestDistance = 1e-4f;
constexpr float kRestSpeed = 1e-3f;

} // namespace

void UiJuicyButton::Awake() {
    if (!button) {
        button = SceneObject().GetComponent<eng::Button>();
    }
    canvasGroup_ = SceneObject().GetComponentInChildren<eng::CanvasGroup>(true);
    for (IJuicyParticles* p : SceneObject().GetComponentsInChildren<IJuicyParticles>(true)) {
        // References are kept as components, so an emitter that is not one is left out; Emitters
        // casts back to the interface.
        if (auto* c = dynamic_cast<eng::Component*>(p)) {
            particles_.emplace_back(c);
        }
    }
    if (eng::Button* b = button.Get()) {
        eng::ColorBlock colors = b->Colors();
        // The alpha moves from the button's disabled tint to the canvas group, where
        // SetInteractable applies it; an opaque tint keeps the two from multiplying.
        disabledColorAlpha = colors.disabledColor.a;
        colors.disabledColor.a = 1;
        b->SetColors(colors);
        clickSubscription_ = b->OnClick().Subscribe([this] {
            if (clickSound) {
                AudioPlayer::Play(clickSound);
            }
            onClick_.Invoke();
        });
    }
}

void UiJuicyButton::Start() {
    for (IJuicyParticles* p : Emitters()) {
        p->PlayParticles();
    }
}

std::vector<IJuicyParticles*> UiJuicyButton::Emitters() const {
    std::vector<IJuicyParticles*> out;
    for (const auto& ref : particles_) {
        // Casting a null pointer yields null, so an empty reference is skipped here as well.
        if (auto* p = dynamic_cast<IJuicyParticles*>(ref.Get())) {
            out.push_back(p);
        }
    }
    return out;
}

void UiJuicyButton::SetInteractable(bool value) {
    interactable_ = value;
    for (IJuicyParticles* p : Emitters()) {
        if (value) {
            p->PlayParticles();
        } else {
            p->StopEmitting();
        }
    }
    if (eng::CanvasGroup* group = canvasGroup_.Get()) {
        group->SetBlocksRaycasts(value);
        group->SetAlpha(value ? 1.0f : disabledColorAlpha);
    }
}

void UiJuicyButton::SetText(const std::string& text) {
    if (eng::Text* t = caption.Get()) {
        t->SetText(text);
    }
}

void UiJuicyButton::Update() {
    const eng::Button* b = button.Get();
    // Sliding off the button counts as a release, even with the pointer still down.
    const bool held = b != nullptr && b->IsPointerDown() && b->IsPointerInside();
    if (held || springing_) {
        StepSquash(eng::Time::UnscaledDeltaTime(), held);
    }
}

void UiJuicyButton::OnDisable() {
    // A button hidden mid-press comes back at rest.
    if (springing_) {
        squash_ = {1, 1};
        velocity_ = {0, 0};
        springing_ = false;
        ApplyScale();
    }
}

void UiJuicyButton::StepSquash(float seconds, bool held) {
    if (seconds <= 0) {
        return;
    }
    if (held) {
        // A press during the spring back keeps the earlier rest scale, because the transform then
        // holds a squashed one.
        if (!springing_) {
            // Captured at each press, so scale set by other widgets between presses is kept.
            restScale_ = Transform().LocalScale();
        }
        // Exponential easing makes the result independent of the frame rate: with pressRate 20,
        // 0.05 seconds leave about 37% of the distance, in one step or in several.
        const float keep = std::exp(-pressRate * seconds);
        squash_ = pressScale + (squash_ - pressScale) * keep;
        // The release therefore starts from rest, driven only by the spring's pull.
        velocity_ = {0, 0};
        springing_ = true;
    } else if (springing_) {
        float left = seconds;
        while (left > 0) {
            // A frame of 0.01 seconds is split into two full steps and a remainder of about
            // 0.0017.
            const float dt = std::min(left, kSpringStep);
            const eng::Vector2 accel = (eng::Vector2::One() - squash_) * springStiffness - velocity_ * springDamping;
            velocity_ = velocity_ + accel * dt;
            // Uses the velocity just updated; this order keeps the spring steadier than moving by
            // the old one.
            squash_ = squash_ + velocity_ * dt;
            left -= dt;
        }
        const eng::Vector2 off = squash_ - eng::Vector2::One();
        // Speed is tested too, since a swinging spring passes through 1 at its fastest.
        if (std::abs(off.x) < kRestDistance && std::abs(off.y) < kRestDistance && velocity_.Magnitude() < kRestSpeed) {
            squash_ = {1, 1};
            velocity_ = {0, 0};
            springing_ = false;
        }
    }
    ApplyScale();
}

void UiJuicyButton::ApplyScale() {
    // Depth keeps its rest value, as the squash has only two axes.
    Transform().SetLocalScale({restScale_.x * squash_.x, restScale_.y * squash_.y, restScale_.z});
}

} // namespace Torvik
