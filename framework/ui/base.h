#pragma once
// The base of the game's scene components (screens, widgets, gameplay objects): visibility as the
// object's active flag, its UI rectangles, delayed destruction and delayed calls.

#include <functional>

#include "platform/core/component.h"

namespace eng {
class RectTransform;
} // namespace eng

namespace Torvik {

class Base : public eng::Behaviour {
public:
    // Whether the object itself is active (its own flag, not its parents').
    virtual bool Visible() const;
    virtual void SetVisible(bool visible);

    // The object's UI rectangle, or null when it is not a UI element.
    eng::RectTransform* RectTransform() const;
    // The parent's UI rectangle, or null (no parent, or the parent is not a UI element).
    eng::RectTransform* ParentRectTransform() const;

    // Destroys the object (with its subtree) after `delay` seconds of game time.
    void DestroyObject(float delay = 0);
    // Removes only this component after `delay` seconds of game time.
    void DestroyScript(float delay = 0);

    // Waits no longer than this are not worth a frame: the callback runs before DelayCall returns.
    static constexpr float kImmediateDelay = 0.001f;
    // Calls `callback` after `seconds` of game time (it never comes while the time scale is 0), or at
    // once when `seconds` is at most kImmediateDelay. The wait belongs to this component: it is dropped,
    // callback unrun, when the object is deactivated or destroyed first, but not when the component is
    // only disabled. On an inactive object a wait cannot start and the callback never runs. The handle
    // is empty when the callback ran at once.
    eng::RoutineHandle DelayCall(float seconds, std::function<void()> callback);
};

} // namespace Torvik
