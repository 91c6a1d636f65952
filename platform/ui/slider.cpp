#include "platform/ui/slider.h"

#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/math/mathf.h"

namespace eng {

void Slider::OnEnable() {
    Selectable::OnEnable();
    value_ = Sanitize(value_);
    UpdateVisuals();
}

void Slider::SetRange(float min, float max) {
    minValue_ = min;
    maxValue_ = max;
    Set(value_, true);
}

void Slider::SetWholeNumbers(bool whole) {
    wholeNumbers_ = whole;
    Set(value_, true);
}

void Slider::SetDirection(SliderDirection direction) {
    direction_ = direction;
    UpdateVisuals();
}

float Slider::Sanitize(float value) const {
    const float low = Mathf::Min(minValue_, maxValue_);
    const float high = Mathf::Max(minValue_, maxValue_);
    float v = std::isnan(value) ? low : Mathf::Clamp(value, low, high);
    if (wholeNumbers_) {
        v = std::round(v);
    }
    return v;
}

float Slider::Value() const {
    return Sanitize(value_);
}

float Slider::NormalizedValue() const {
    if (Mathf::Approximately(minValue_, maxValue_)) {
        return 0;
    }
    return Mathf::InverseLerp(minValue_, maxValue_, Value());
}

void Slider::SetNormalizedValue(float value) {
    SetValue(Mathf::Lerp(minValue_, maxValue_, value));
}

void Slider::SetFillRect(RectTransform* fill) {
    fillRect_ = fill;
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* handle) {
    handleRect_ = handle;
    UpdateVisuals();
}

void Slider::Set(float value, bool notify) {
    const float v = Sanitize(value);
    const bool changed = v != value_;
    value_ = v;
    UpdateVisuals();
    if (changed && notify) {
        onValueChanged_.Invoke(v);
    }
}

void Slider::UpdateVisuals() {
    const float n = NormalizedValue();
    const int a = Axis();
    if (RectTransform* fill = fillRect_.Get()) {
        Vector2 min{0, 0};
        Vector2 max{1, 1};
        if (Reversed()) {
            min[a] = 1 - n;
        } else {
            max[a] = n;
        }
        fill->SetAnchors(min, max);
    }
    if (RectTransform* handle = handleRect_.Get()) {
        Vector2 min{0, 0};
        Vector2 max{1, 1};
        min[a] = max[a] = Reversed() ? 1 - n : n;
        handle->SetAnchors(min, max);
    }
}

void Slider::SetFromPointer(const PointerEventData& data) {
    const RectTransform* track = nullptr;
    if (const RectTransform* h = handleRect_.Get()) {
        track = h->LayoutParent();
    } else if (const RectTransform* f = fillRect_.Get()) {
        track = f->LayoutParent();
    }
    if (track == nullptr) {
        track = SceneObject().GetComponent<RectTransform>();
    }
    Vector2 local;
    if (track == nullptr || !track->ScreenPointToLocalPointInRectangle(data.position, data.pressEventCamera, local)) {
        return;
    }
    const Rect r = track->Rect();
    const int a = Axis();
    const float extent = r.Size()[a];
    if (extent <= 0) {
        return;
    }
    float n = Mathf::Clamp01((local[a] - r.Min()[a]) / extent);
    if (Reversed()) {
        n = 1 - n;
    }
    SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (IsInteractable()) {
        SetFromPointer(data);
    }
}

void Slider::OnDrag(PointerEventData& data) {
    if (IsInteractable()) {
        SetFromPointer(data);
    }
}

} // namespace eng
