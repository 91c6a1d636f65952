#pragma once
// Pointer-driven helpers of lists and boards: an element the finger drags (with a grid and bounds),
// and the content of a long scroll list that switches off the entries out of view.

#include "framework/ui/base.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/data/fields.h"
#include "platform/data/math_json.h"
#include "platform/math/vector.h"
#include "platform/ui/pointer_events.h"

namespace eng {
class RectTransform;
} // namespace eng

namespace Torvik {

// Reports where a dragged element would go; it never moves the element itself: listeners of
// OnStateChanged read Position (the element's anchored position the pointer asks for, in the parent's
// rectangle) and Delta (the pointer's movement of the step, in screen pixels).
//
// Begin: the grab offset is the anchored position minus the pointer's point in the parent's rectangle
// (through the camera of the canvas under the pointer, else of the one pressed), then StartDrag.
// Each step: frozen elements ignore it; otherwise Position is the pointer's point plus the grab offset,
// rounded per axis to the nearest multiple of snap.threshold (an axis whose threshold is not above 0
// stays unrounded) and then clamped per axis to [bound.min, bound.max], and Dragging is raised.
// End: EndDrag, exactly once per drag.
//
// One element is dragged at a time (Current). CancelDrag ends that drag at its next step: the
// element lets go of the pointer's drag, so lifting the finger raises nothing more. An element switched
// off mid-drag drops its drag without EndDrag (its listeners may be going too).
class UIDragable : public Base, public eng::IBeginDragHandler, public eng::IDragHandler, public eng::IEndDragHandler {
public:
    enum class State { StartDrag = 0, Dragging = 1, EndDrag = 2 };
    struct Snap {
        bool activated = false;
        eng::Vector2 threshold{10, 10}; // grid step per axis, canvas units
        ENG_FIELDS(activated, threshold)
    };
    struct Bound {
        bool activated = false;
        eng::Vector2 min{0, 0};
        eng::Vector2 max{0, 0};
        ENG_FIELDS(activated, min, max)
    };

    Snap snap;
    Bound bound;
    bool isFreezed = false; // frozen elements ignore drag steps
    ENG_FIELDS(snap, bound, isFreezed)

    eng::Event<State>& OnStateChanged() { return onStateChanged_; }
    eng::Vector2 Position() const { return position_; }
    eng::Vector2 Delta() const { return delta_; }
    bool IsFreezed() const { return isFreezed; }
    void SetFreezed(bool freezed) { isFreezed = freezed; }
    bool IsDragging() const { return Current() == this; }

    // The element being dragged, or null.
    static UIDragable* Current();
    // Ends the current drag at its next step; nothing when no element is dragged.
    static void CancelDrag();

    // Snapping then bounding of one position, as a drag step applies them.
    eng::Vector2 Constrain(eng::Vector2 position) const;

    void OnBeginDrag(eng::PointerEventData& data) override;
    void OnDrag(eng::PointerEventData& data) override;
    void OnEndDrag(eng::PointerEventData& data) override;
    void OnDisable() override;

private:
    // The pointer's point in the parent's rectangle; false when it cannot be found.
    bool PointerInParent(const eng::PointerEventData& data, eng::Vector2& point) const;
    void Finish();

    bool dragging_ = false; // between StartDrag and EndDrag
    eng::Vector2 grabOffset_{0, 0};
    eng::Vector2 position_{0, 0};
    eng::Vector2 delta_{0, 0};
    eng::Event<State> onStateChanged_;
};

// On the content of a scroll view (whose parent is the viewport): shows the direct children that
// overlap the viewport and hides the others, four times a second of unscaled time while enabled (and
// on its first frame). Vertical lists need the content's and the entries' pivots at their top edge,
// horizontal ones at their left edge; extraOffset (y for vertical, x for horizontal lists) widens the
// far edge of the viewport (below, or to the right) so entries about to scroll in are ready.
// With manageChild an entry keeps its place in the layout and only its own children are switched;
// otherwise the entry itself is.
class UIScrollOptimizer : public eng::Behaviour {
public:
    enum class ScrollDirection { Horisontal = 0, Vertical = 1 };
    static constexpr float kInterval = 0.25f; // seconds between evaluations

    eng::Vector2 extraOffset{0, 0};
    bool manageChild = true;
    ScrollDirection scrollDirection = ScrollDirection::Vertical;
    ENG_FIELDS(extraOffset, manageChild, scrollDirection)

    void Start() override;
    void Update() override;
    // Evaluates every entry now.
    void Refresh();
    // Whether an entry at `position` (its anchored coordinate along the axis) of `size` (its extent
    // along the axis) is in view with the content at `content` in a viewport of extent `viewport`.
    bool Inside(float position, float size, float content, float viewport) const;

private:
    eng::Ref<eng::RectTransform> content_;
    eng::Ref<eng::RectTransform> viewport_;
    float sinceRefresh_ = 0;
};

} // namespace Torvik
