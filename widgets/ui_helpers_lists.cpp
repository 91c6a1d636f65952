/*
 * Turns pointer events into a constrained position that listeners apply, and switches the entries
 * of a scroll list by whether they overlap the viewport. One drag record is shared by all
 * elements: it names the current one and carries a cancel request that the next step picks up.
 * Steps and the end do nothing unless the begin succeeded, and a release and a cancel both end in
 * Finish. The list part finds its two rectangles at start, then polls on a timer and tests each
 * direct child along one axis.
 */
#include "widgets/ui_helpers_lists.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/static_reset.h"
#include "platform/core/time.h"
#include "platform/ui/rect_transform.h"

namespace Torvik {

namespace {

float RoundToStep(float value, float step) {
    // Halves round away from zero: with step 10, 25 becomes 30 and -25 becomes -30.
    return step > 0 ? std::round(value / step) * step : value;
}

// Clamped to [low, high]; a range given the wrong way round yields `high` instead of undefined order.
float ClampSafe(float value, float low, float high) {
    return std::min(std::max(value, low), high);
}

// The one drag in progress across every element.
struct DragData {
    eng::Ref<UIDragable> current;
    bool cancelRequested = false;
};

DragData& Drag() {
    static DragData data;
    // A function-local static is initialised once, so the reset is registered on the first call
    // only.
    static const bool registered = [] {
        eng::RegisterStaticReset([] { Drag() = DragData(); });
        return true;
    }();
    (void)registered;
    return data;
}

} // namespace

// --- UIDragable ---

UIDragable* UIDragable::Current() {
    return Drag().current.Get();
}

void UIDragable::CancelDrag() {
    if (Current() != nullptr) {
        Drag().cancelRequested = true;
    }
}

eng::Vector2 UIDragable::Constrain(eng::Vector2 p) const {
    // Snapping comes first so that the bounds have the last word, even off the grid: with step 10
    // and a maximum of 25, 27 snaps to 30 and ends at 25.
    if (snap.activated) {
        p = {RoundToStep(p.x, snap.threshold.x), RoundToStep(p.y, snap.threshold.y)};
    }
    if (bound.activated) {
        p = {ClampSafe(p.x, bound.min.x, bound.max.x), ClampSafe(p.y, bound.min.y, bound.max.y)};
    }
    return p;
}

bool UIDragable::PointerInParent(const eng::PointerEventData& data, eng::Vector2& point) const {
    const eng::RectTransform* parent = ParentRectTransform();
    if (parent == nullptr) {
        return false;
    }
    const eng::CanvasCamera* camera = data.enterEventCamera != nullptr ? data.enterEventCamera : data.pressEventCamera;
    return parent->ScreenPointToLocalPointInRectangle(data.position, camera, point);
}

void UIDragable::OnBeginDrag(eng::PointerEventData& data) {
    const eng::RectTransform* own = RectTransform();
    eng::Vector2 pointer;
    if (own == nullptr || !PointerInParent(data, pointer)) {
        return;
    }
    // Keeps the element from jumping to the pointer: grabbed at x 90 while standing at 100, the
    // offset is 10, so a pointer at 120 asks for 130.
    grabOffset_ = own->AnchoredPosition() - pointer;
    position_ = own->AnchoredPosition();
    delta_ = {0, 0};
    dragging_ = true;
    Drag().current = this;
    Drag().cancelRequested = false;
    onStateChanged_.SafeInvoke(State::StartDrag);
}

void UIDragable::OnDrag(eng::PointerEventData& data) {
    // The begin may have been refused for want of a parent rectangle or a pointer position,
    // leaving no grab offset to work with.
    if (!dragging_) {
        return;
    }
    // Tested before the frozen check, so a frozen element's drag can still be cancelled.
    if (Drag().cancelRequested) {
        // Letting go of the pointer's drag keeps its release from ending this drag a second time.
        data.pointerDrag = nullptr;
        Finish();
        return;
    }
    if (isFreezed) {
        return;
    }
    eng::Vector2 pointer;
    if (!PointerInParent(data, pointer)) {
        return;
    }
    Drag().current = this;
    position_ = Constrain(pointer + grabOffset_);
    delta_ = data.delta;
    onStateChanged_.SafeInvoke(State::Dragging);
}

void UIDragable::OnEndDrag(eng::PointerEventData&) {
    if (dragging_) {
        Finish();
    }
}

void UIDragable::OnDisable() {
    // A drag cut short by switching the element off ends silently: its listeners may be gone too.
    if (Current() == this) {
        Drag() = DragData();
    }
    dragging_ = false;
}

void UIDragable::Finish() {
    // The state is cleared before the event is raised, so EndDrag listeners already see this
    // element as not dragging.
    dragging_ = false;
    Drag().cancelRequested = false;
    if (Current() == this) {
        Drag().current = nullptr;
    }
    onStateChanged_.SafeInvoke(State::EndDrag);
}

// --- UIScrollOptimizer ---

void UIScrollOptimizer::Start() {
    content_ = SceneObject().GetComponent<eng::RectTransform>();
    viewport_ = content_ ? content_->LayoutParent() : nullptr;
    Refresh();
}

void UIScrollOptimizer::Update() {
    sinceRefresh_ += eng::Time::UnscaledDeltaTime();
    // Refresh itself zeroes the timer, so a manual call also puts off the next timed one by a full
    // interval.
    if (sinceRefresh_ >= kInterval) {
        Refresh();
    }
}

bool UIScrollOptimizer::Inside(float p, float s, float c, float v) const {
    if (scrollDirection == ScrollDirection::Vertical) {
        // The first test asks whether the entry's bottom lies below the viewport's top, the second
        // whether its top lies above the viewport's bottom. With v = 400 and c = 0, an entry at
        // -300 of height 100 gives -400 < 0 and 100 > 0, so it shows; at -500 the second sum is
        // -100 and it hides, unless extraOffset.y exceeds 100.
        return p + s + c < 0 && p + c + v + extraOffset.y > 0;
    }
    // The same overlap test with the axis pointing right; an entry that only touches an edge
    // counts as outside.
    return p + s + c > 0 && p + c - (v + extraOffset.x) < 0;
}

void UIScrollOptimizer::Refresh() {
    sinceRefresh_ = 0;
    const eng::RectTransform* content = content_.Get();
    const eng::RectTransform* viewport = viewport_.Get();
    if (content == nullptr || viewport == nullptr) {
        return;
    }
    const bool vertical = scrollDirection == ScrollDirection::Vertical;
    const float c = vertical ? content->AnchoredPosition().y : content->AnchoredPosition().x;
    const float v = vertical ? viewport->Rect().height : viewport->Rect().width;
    for (const auto& child : SceneObject().Children()) {
        const eng::RectTransform* entry = child->GetComponent<eng::RectTransform>();
        if (entry == nullptr) {
            continue;
        }
        const float p = vertical ? entry->AnchoredPosition().y : entry->AnchoredPosition().x;
        // Vertical entries extend downward from their top pivot, so their extent counts negative.
        const float s = vertical ? -entry->Rect().height : entry->Rect().width;
        const bool inside = Inside(p, s, c, v);
        if (manageChild) {
            for (const auto& part : child->Children()) {
                part->SetActive(inside);
            }
        } else {
            child->SetActive(inside);
        }
    }
}

} // namespace Torvik
