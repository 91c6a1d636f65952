#pragma once
// Clips the UI below this object to its rectangle: the renderer cuts what it draws there and the
// pointer cannot hit a graphic outside it (the rows of a scroll list that have scrolled out of view).

#include "platform/core/component.h"

namespace eng {

class CanvasCamera;
class SceneObject;
struct Vector2;

class RectMask final : public Behaviour {
public:
    // True when no enabled mask on the object or its parents hides the screen point.
    static bool IsVisibleAt(const eng::SceneObject& object, Vector2 screenPoint, const CanvasCamera* camera);
};

} // namespace eng
