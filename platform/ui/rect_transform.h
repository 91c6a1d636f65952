#pragma once
// The rectangle of a UI element, beside its object's transform.
//
// Units are canvas units: a screen-space canvas is screen pixels divided by its scale factor. The
// element's rectangle is placed inside its parent's rectangle by anchors (fractions of the parent's
// size, 0..1 from the bottom left), a pivot (the point of the element, as a fraction of its own size,
// that its position refers to), the anchored position (the pivot's offset from the anchor reference
// point, which lies between the anchors at the pivot's fractions) and the size delta (the size minus
// the distance between the anchors). With point anchors (anchorMin == anchorMax) the size delta is
// the size; with stretched anchors it is how much larger than the anchored area the element is.
//
// Layout writes the local x and y of the object's transform (z, rotation and scale stay the
// transform's own). It runs for an element whenever one of its settings changes and for every canvas
// tree in the UI step of each frame, which follows parent size changes (a rotated screen). An element
// whose parent has no RectTransform, or which carries the root canvas, is not placed: its rectangle is
// its size delta around its pivot at its transform's position.

#include <array>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/data/math_json.h"
#include "platform/math/rect.h"
#include "platform/math/vector.h"

namespace eng {

class CanvasCamera;

enum class RectAxis { Horizontal = 0, Vertical = 1 };

class RectTransform final : public Component {
public:
    void Awake() override;

    Vector2 AnchorMin() const { return anchorMin_; }
    Vector2 AnchorMax() const { return anchorMax_; }
    Vector2 Pivot() const { return pivot_; }
    Vector2 AnchoredPosition() const { return anchoredPosition_; }
    Vector2 SizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    void SetPivot(Vector2 v);
    void SetAnchoredPosition(Vector2 v);
    void SetSizeDelta(Vector2 v);

    // The lower-left and upper-right corners relative to the anchors' corners.
    Vector2 OffsetMin() const { return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_); }
    Vector2 OffsetMax() const { return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2::One() - pivot_); }
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);

    // The rectangle in local space: its origin is the pivot.
    eng::Rect Rect() const;
    // Makes the size along `axis` equal `size` with the current anchors (the size delta absorbs it).
    void SetSizeWithCurrentAnchors(RectAxis axis, float size);

    // Raised by layout when the rectangle's size changed (its first layout counts), with the new size.
    Event<Vector2>& OnSizeChanged() { return sizeChanged_; }

    // Corners in local and world space: bottom left, top left, top right, bottom right.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners() const;

    // The point of the element's plane under a screen pixel, in local space (origin at the pivot).
    // `camera` is the canvas's event camera, null for overlay canvases. False when the plane is seen
    // edge-on or lies behind the camera.
    bool ScreenPointToLocalPointInRectangle(Vector2 screenPoint, const CanvasCamera* camera, Vector2& local) const;
    bool RectangleContainsScreenPoint(Vector2 screenPoint, const CanvasCamera* camera) const;
    // The screen pixel of a world point as seen through `camera` (overlay canvases: the point's x, y).
    static Vector2 WorldToScreenPoint(const CanvasCamera* camera, Vector3 world);

    // The RectTransform this one is placed in, or null (see the header comment).
    RectTransform* LayoutParent() const;
    // Places the element in `parentRect` (its layout parent's rectangle) and raises onSizeChanged when due.
    void ApplyLayout(const eng::Rect& parentRect);
    // Sets the size delta, pivot and anchors in one go without placing (canvases drive their root this way).
    void Drive(Vector2 sizeDelta, Vector2 pivot);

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
        v("anchorMin", self.anchorMin_);
        v("anchorMax", self.anchorMax_);
        v("pivot", self.pivot_);
        v("anchoredPosition", self.anchoredPosition_);
        v("sizeDelta", self.sizeDelta_);
    }
    // Lays out against the layout parent now, if there is one.
    void Relayout();
    void ReportSize(Vector2 size);

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{0, 0};
    Vector2 sizeDelta_{100, 100};
    Vector2 reportedSize_{0, 0};
    bool sizeReported_ = false;
    Event<Vector2> sizeChanged_;
};

} // namespace eng
