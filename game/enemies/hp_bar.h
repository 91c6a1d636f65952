#pragma once
// A health bar: a fill image, a text and a colour over the health fraction, on the robot's playing
// screen or on a world canvas above an enemy. It can fade out a while after the health last changed
// and turn to face the main camera.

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
    float value = 1; // health fraction 0..1
    eng::Ref<eng::Text> text;
    eng::Ref<eng::Image> valueImage;
    eng::Gradient color;
    bool autoFade = false;
    float fadeThreshold = 0.5f;
    bool lookAtCamera = false;
    eng::Ref<eng::Canvas> canvas;
    ENG_FIELDS(value, text, valueImage, color, autoFade, fadeThreshold, lookAtCamera, canvas)

    // A new health fraction; the visuals change only when it differs from the shown one.
    void OnValueChange(float newValue);
    void UpdateVisual();
};

} // namespace Orra
