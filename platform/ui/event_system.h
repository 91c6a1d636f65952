#pragma once
// Turns the frame's pointer events into UI events (see pointer_events.h for the delivery rules).
//
// Hit-testing walks the graphics from the topmost down (the reverse of the drawing order, see
// canvas.h) and takes the first one that is a raycast target, active and enabled, not under a canvas
// group that lets raycasts through, not clipped by a RectMask, and under the pointer. World canvases
// without a camera cannot be hit.
//
// A press goes to the hit element (its nearest down handler); drag and up then go to the elements
// chosen at the press wherever the pointer is (capture). A click follows the up when it happens over
// the element that was pressed and the pointer never moved dragThreshold pixels (times the screen's
// dpi scale) from the press; once it has, the drag begins, and a pressed element that is not the
// dragged one gets its up at once (a button in a scroll list lets go as the list scrolls).
// Enter and exit follow the pointer; with exitOnRelease (phones) a release also exits, so nothing
// stays highlighted under a lifted finger. Each pointer id is tracked on its own; with multi-touch off
// only pointer 0 is.

#include <map>
#include <vector>

#include "platform/core/input.h"
#include "platform/core/object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer_events.h"

namespace eng {

struct EventSystemSettings {
    float dragThreshold = 10;    // pixels at dpi scale 1
    bool multiTouch = true;      // false: events of pointers other than 0 are ignored
    bool exitOnRelease = true;   // a release also sends exit (touch screens)
    float multiClickTime = 0.3f; // seconds between presses that count as a double click
};

// One graphic in drawing order with the root canvas it is drawn on.
struct UiDrawItem {
    Ref<Graphic> graphic;
    Ref<Canvas> canvas;
};

struct UiRaycastHit {
    Graphic* graphic = nullptr;
    const CanvasCamera* camera = nullptr; // the canvas's event camera; null for overlays
    SceneObject* Object() const { return graphic != nullptr ? &graphic->SceneObject() : nullptr; }
};

class EventSystem {
public:
    explicit EventSystem(EventSystemSettings settings = {});
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The event system of the current UI system, or null.
    static EventSystem* Current();

    const EventSystemSettings& Settings() const { return settings_; }
    void SetDragThreshold(float pixels) { settings_.dragThreshold = pixels; }
    bool MultiTouchEnabled() const { return settings_.multiTouch; }
    // Turning it off cancels the presses of the other pointers.
    void SetMultiTouchEnabled(bool enabled);
    void SetExitOnRelease(bool exit) { settings_.exitOnRelease = exit; }

    // The graphics to hit-test, in drawing order (bottom first); the list must outlive its use here.
    void SetTargets(const std::vector<UiDrawItem>* items) { targets_ = items; }
    // Handles the pointer events of one frame; `now` is the unscaled time in seconds.
    void Process(const std::vector<PointerEvent>& events, double now);

    UiRaycastHit Raycast(Vector2 screenPoint) const;
    // Every graphic under the point, topmost first.
    std::vector<UiRaycastHit> RaycastAll(Vector2 screenPoint) const;
    // Whether the pointer was over a UI graphic after the last UI step.
    bool IsPointerOverUi(int pointerId = 0) const;
    // Whether a UI graphic is under the screen point. Game code in Update runs before the UI step of
    // the frame, so a joystick asks this about a new touch instead of IsPointerOverUi.
    bool IsPointOverUi(Vector2 screenPoint) const { return Raycast(screenPoint).graphic != nullptr; }
    // The pointer's state, or null when it has not been seen (or was forgotten).
    const PointerEventData* Pointer(int pointerId) const;

    SceneObject* CurrentSelected() const { return selected_.Get(); }
    // Moves the selection, calling OnDeselect on the old object's selectables and OnSelect on the new.
    void SetSelected(SceneObject* object);

    // Ends every press and hover as if the pointers were cancelled (screen changes, app pause).
    void CancelAll();

private:
    friend class UiSystem;
    struct PointerType {
        PointerEventData data;
        std::vector<Ref<SceneObject>> hovered; // from the scene root down to the hit object
        Ref<SceneObject> clickTarget;          // the click handler chosen at the press
        Ref<SceneObject> lastClickTarget;
        double lastPressTime = -1e9;
        bool down = false;
    };
    void Down(PointerType& p, Vector2 position, double now);
    void Move(PointerType& p, Vector2 position);
    void Release(PointerType& p, Vector2 position, bool cancelled);
    void UpdateHover(PointerType& p, SceneObject* hit);
    float Threshold() const;
    void ForgetOtherPointers();

    EventSystemSettings settings_;
    const std::vector<UiDrawItem>* targets_ = nullptr;
    std::map<int, PointerType> pointers_;
    int processing_ = 0; // nesting of Process: records are not erased under it
    Ref<SceneObject> selected_;
    bool selecting_ = false;
    EventSystem* previous_ = nullptr;
};

} // namespace eng
