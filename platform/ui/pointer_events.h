#pragma once
// Pointer events and the interfaces that components implement to receive them.
//
// The event system hit-tests the graphics under a pointer and sends each event to the nearest object,
// from the hit graphic's object up through its parents, that has an active and enabled component
// implementing the event's interface; every such component of that object receives it. Enter and exit
// are the exception: they go to each object that the pointer entered or left (the hit object and its
// parents), without bubbling. Positions are screen pixels, origin at the bottom left.

#include <cstdint>

#include "platform/core/object.h"
#include "platform/core/scene_object.h"
#include "platform/math/vector.h"

namespace eng {

class CanvasCamera;

enum class PointerButton : std::uint8_t { Left = 0 };

// The state of one pointer (the mouse or a finger), kept from its press to its release.
struct PointerEventData {
    int pointerId = 0;
    Vector2 position{0, 0};
    Vector2 delta{0, 0};         // since the previous event of this pointer
    Vector2 pressPosition{0, 0}; // where it went down
    PointerButton button = PointerButton::Left;
    int clickCount = 0;    // presses in quick succession on the same element, counting this one
    double clickTime = 0;  // unscaled time of the last press
    bool dragging = false; // a drag began (the pointer moved beyond the threshold)
    bool eligibleForClick = false;

    Ref<SceneObject> pointerEnter;    // the object hit now
    Ref<SceneObject> pointerPress;    // the object that received the press (and will receive up)
    Ref<SceneObject> rawPointerPress; // the object hit at the press, handler or not
    Ref<SceneObject> pointerDrag;     // the object that receives the drag events
    // Cameras of the canvases hit at the press and now; null for overlay canvases. Valid while the
    // event is delivered.
    const CanvasCamera* pressEventCamera = nullptr;
    const CanvasCamera* enterEventCamera = nullptr;

    // Marks the event as handled (handlers may read it; the event system resets it before each event).
    void Use() { used_ = true; }
    bool Used() const { return used_; }
    void ResetUsed() { used_ = false; }

private:
    bool used_ = false;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};

} // namespace eng
