/*
 * Turns a health fraction into a bar's text, fill and colour. OnValueChange passes only differing
 * values to UpdateVisual, which shows the bar and arms a timer; Update advances that timer each
 * frame and hides the bar when it runs out.
 */
#include "game/enemies/hp_bar.h"

#include "framework/helpers/composite_format.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"

namespace Orra {

void HPBar::OnValueChange(float newValue) {
    eng::Log::Info(
        Torvik::CompositeFormat::Format("[Damage] OnValueChange -- value:{0}, new value:{1}", {value, newValue}));
    if (newValue != value) {
        value = newValue;
        UpdateVisual();
    }
}

void HPBar::UpdateVisual() {
    eng::Log::Info(Torvik::CompositeFormat::Format("[HPBar] value: {0}", {value}));
    SetVisible(true);
    if (eng::Text* label = text.Get()) {
        // A fraction of 0.5 is shown as 50.
        label->SetText(Torvik::CompositeFormat::Format("{0}", {value * 100}));
    }
    if (eng::Image* fill = valueImage.Get()) {
        fill->SetFillAmount(value);
        fill->SetColor(color.Evaluate(value));
    }
    // Each change restarts the wait; a value at or below the threshold never fades.
    t = 0;
    changed = value > fadeThreshold;
}

void HPBar::Update() {
    if (changed && autoFade) {
        t += eng::Time::DeltaTime();
        if (t > kFadeSeconds) {
            t = 0;
            // Disarming here makes the bar hide once per change.
            changed = false;
            SetVisible(false);
        }
    }
    if (lookAtCamera) {
        eng::Canvas* own = canvas.Get();
        eng::Camera* main = eng::Camera::Main();
        if (own != nullptr && main != nullptr) {
            // Copying the camera's rotation, rather than aiming at its position, keeps the bar
            // parallel to the screen.
            own->Transform().SetRotation(main->Transform().Rotation());
        }
    }
}

} // namespace Orra
