#pragma once
// A health bar: a fill image, a text and a colour over the health fraction, on the robot's playing
// screen or on a world canvas above an enemy.
//
// Every change shown (UpdateVisual) shows the bar and restarts the fade timer; with `autoFade`, a bar
// whose value is above `fadeThreshold` hides itself kFadeSeconds after its last change, while one at
// or below the threshold stays shown. With `lookAtCamera` its canvas turns the way the main camera
// faces, every frame.

#include "framework/ui/base.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/data/math_json.h"
#include "platform/math/gradient.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace Orra {

class HPBar : public Torvik::Base {
public:
    static constexpr float kFadeSeconds = 3;

    float value = 1; // health fraction 0..1
    eng::Ref<eng::Text> text;
    eng::Ref<eng::Image> valueImage;
    eng::Gradient color;
    bool autoFade = false;
    float fadeThreshold = 0.5f;
    bool lookAtCamera = false;
    eng::Ref<eng::Canvas> canvas;
    ENG_FIELDS(value, text, valueImage, color, autoFade, fadeThreshold, lookAtCamera, canvas)

    // Run-time state: a change above the threshold waits to fade, `t` seconds so far.
    bool changed = false;
    float t = 0;

    // A new health fraction; the visuals change only when it differs from the shown one.
    void OnValueChange(float newValue);
    // Shows the bar with the text (value × 100), fill and colour of `value`.
    void UpdateVisual();

    void Update() override;
};

} // namespace Orra
