#pragma once
// Scrolls a content rectangle inside a viewport by dragging.
//
// The content must be a direct child of the viewport (the viewport defaults to this object's own
// rectangle). Clamped movement keeps the content covering the viewport; content smaller than the
// viewport rests against the side its pivot names (a list with its pivot at the top starts at the
// top). After a drag the content glides on with inertia, slowing by decelerationRate per second.
// The normalized position is 0..1 on each axis: x 0 shows the left end, y 0 shows the bottom end;
// an axis along which the content fits reads 0 or 1.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/data/math_json.h"
#include "platform/resources/template_field_context.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_event.h"

namespace eng {

enum class ScrollMovementType { Unrestricted = 0, Clamped = 1 };

class ScrollRect final : public Behaviour, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    void OnDisable() override;

    RectTransform* Content() const { return content_.Get(); }
    void SetContent(RectTransform* content) { content_ = content; }
    RectTransform* Viewport() const;
    void SetViewport(RectTransform* viewport) { viewport_ = viewport; }
    bool Horizontal() const { return horizontal_; }
    void SetHorizontal(bool on) { horizontal_ = on; }
    bool Vertical() const { return vertical_; }
    void SetVertical(bool on) { vertical_ = on; }
    ScrollMovementType MovementType() const { return movementType_; }
    void SetMovementType(ScrollMovementType type) { movementType_ = type; }
    bool Inertia() const { return inertia_; }
    void SetInertia(bool on) { inertia_ = on; }
    // The fraction of the velocity kept after one second.
    float DecelerationRate() const { return decelerationRate_; }
    void SetDecelerationRate(float rate) { decelerationRate_ = rate; }
    // Canvas units per second.
    Vector2 Velocity() const { return velocity_; }
    void StopMovement() { velocity_ = Vector2::Zero(); }

    Vector2 NormalizedPosition() const;
    void SetNormalizedPosition(Vector2 position);
    UiEvent<Vector2>& OnValueChanged() { return onValueChanged_; }

    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    // Inertia, clamping and onValueChanged (the UI step calls it after the pointer events).
    void Tick(float unscaledDeltaTime);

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
        v("content", self.content_);
        v("viewport", self.viewport_);
        v("horizontal", self.horizontal_);
        v("vertical", self.vertical_);
        v("movementType", self.movementType_);
        v("inertia", self.inertia_);
        v("decelerationRate", self.decelerationRate_);
        v("onValueChanged", self.onValueChanged_);
    }
    struct Bounds2 {
        Vector2 min;
        Vector2 max;
        Vector2 Size() const { return max - min; }
    };
    // The content's rectangle in the viewport's local space.
    Bounds2 ContentBounds() const;
    // How far the content must move (in the viewport's space) to satisfy clamping.
    Vector2 ClampOffset() const;
    void MoveContentTo(Vector2 anchoredPosition);
    bool LocalPoint(const PointerEventData& data, Vector2& local) const;

    Ref<RectTransform> content_;
    Ref<RectTransform> viewport_;
    bool horizontal_ = true;
    bool vertical_ = true;
    ScrollMovementType movementType_ = ScrollMovementType::Clamped;
    bool inertia_ = true;
    float decelerationRate_ = 0.135f;
    UiEvent<Vector2> onValueChanged_;

    bool dragging_ = false;
    Vector2 pointerStart_{0, 0};
    Vector2 contentStart_{0, 0};
    Vector2 velocity_{0, 0};
    Vector2 previousPosition_{0, 0};
    bool hasPrevious_ = false;
    Vector2 reportedNormalized_{0, 0};
    bool reported_ = false; // the first tick records the position without raising onValueChanged
};

} // namespace eng
