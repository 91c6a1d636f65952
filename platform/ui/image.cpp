#include "platform/ui/image.h"

#include <cmath>

#include "platform/math/mathf.h"

namespace eng {

void Image::SetSprite(UiAsset sprite) {
    sprite_ = std::move(sprite);
    SetVerticesDirty();
}

void Image::SetType(ImageType type) {
    type_ = type;
    SetVerticesDirty();
}

void Image::SetFillMethod(eng::FillMethod method) {
    fillMethod_ = method;
    SetVerticesDirty();
}

void Image::SetFillOrigin(int origin) {
    fillOrigin_ = origin >= 0 && origin <= 3 ? origin : 0;
    SetVerticesDirty();
}

float Image::FillAmount() const {
    return std::isnan(fillAmount_) ? 0.0f : Mathf::Clamp01(fillAmount_);
}

void Image::SetFillAmount(float amount) {
    const float clamped = std::isnan(amount) ? 0.0f : Mathf::Clamp01(amount);
    if (clamped != fillAmount_) {
        fillAmount_ = clamped;
        SetVerticesDirty();
    }
}

void Image::SetFillClockwise(bool clockwise) {
    fillClockwise_ = clockwise;
    SetVerticesDirty();
}

void Image::SetFillCenter(bool fill) {
    fillCenter_ = fill;
    SetVerticesDirty();
}

void Image::SetPreserveAspect(bool preserve) {
    preserveAspect_ = preserve;
    SetVerticesDirty();
}

} // namespace eng
