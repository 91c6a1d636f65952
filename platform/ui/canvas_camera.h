#pragma once
// What the UI needs from a camera: screen-space-camera and world-space canvases are placed and
// hit-tested through it. The renderer's camera component implements this interface; the UI keeps
// the camera as a Ref<Component> and reaches the interface with a dynamic_cast, so this layer
// never depends on the renderer.

#include "platform/math/rect.h"
#include "platform/math/vector.h"

namespace eng {

class CanvasCamera {
public:
    virtual ~CanvasCamera() = default;
    // x, y in screen pixels (origin bottom left), z the distance in front of the camera in world units.
    virtual Vector3 WorldToScreenPoint(Vector3 world) const = 0;
    // The ray from the camera through a screen pixel, in world space.
    virtual Ray ScreenPointToRay(Vector2 screen) const = 0;
};

} // namespace eng
