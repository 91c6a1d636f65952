#pragma once
// A value between minValue and maxValue set by pressing or dragging along the slider.
//
// The track the pointer is mapped onto is the parent rectangle of the handle (else of the fill,
// else this object's own). The fill is stretched from the start of its parent to the value, the
// handle's anchors are put at the value.

#include "platform/core/object.h"
#include "platform/resources/template_field_context.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace eng {

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider final : public Selectable, public IDragHandler {
public:
    void OnEnable() override;

    float MinValue() const { return minValue_; }
    float MaxValue() const { return maxValue_; }
    void SetRange(float min, float max);
    bool WholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool whole);
    SliderDirection Direction() const { return direction_; }
    void SetDirection(SliderDirection direction);

    float Value() const;
    // Clamped to the range (and rounded with wholeNumbers); raises onValueChanged when it changes.
    void SetValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }
    float NormalizedValue() const;
    void SetNormalizedValue(float value);
    UiEvent<float>& OnValueChanged() { return onValueChanged_; }

    RectTransform* FillRect() const { return fillRect_.Get(); }
    void SetFillRect(RectTransform* fill);
    RectTransform* HandleRect() const { return handleRect_.Get(); }
    void SetHandleRect(RectTransform* handle);

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;

    template <class V>
    void VisitFields(V& v) {
        VisitAll(*this, v);
    }
    template <class V>
    void VisitFields(V& v) const {
        VisitAll(*this, v);
    }

private:
    template <class Self, class V>
    static void VisitAll(Self& self, V& v) {
        VisitSelectable(self, v);
        v("minValue", self.minValue_);
        v("maxValue", self.maxValue_);
        v("wholeNumbers", self.wholeNumbers_);
        v("direction", self.direction_);
        v("value", self.value_);
        v("fillRect", self.fillRect_);
        v("handleRect", self.handleRect_);
        v("onValueChanged", self.onValueChanged_);
    }
    float Sanitize(float value) const;
    void Set(float value, bool notify);
    void UpdateVisuals();
    void SetFromPointer(const PointerEventData& data);
    bool Reversed() const {
        return direction_ == SliderDirection::RightToLeft || direction_ == SliderDirection::TopToBottom;
    }
    int Axis() const {
        return direction_ == SliderDirection::BottomToTop || direction_ == SliderDirection::TopToBottom ? 1 : 0;
    }

    float minValue_ = 0;
    float maxValue_ = 1;
    bool wholeNumbers_ = false;
    SliderDirection direction_ = SliderDirection::LeftToRight;
    float value_ = 0;
    Ref<RectTransform> fillRect_;
    Ref<RectTransform> handleRect_;
    UiEvent<float> onValueChanged_;
};

} // namespace eng
