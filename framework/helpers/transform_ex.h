#pragma once
// Scene-node helpers. Every operation given a null node does nothing and returns null, so calls
// chain safely. The rectangle helpers work on UI elements (RectTransform); their points are in the
// element's local space (origin at its pivot, canvas units) unless they say screen pixels.

#include <string_view>

#include "platform/core/scene_object.h"
#include "platform/math/vector.h"
#include "platform/ui/rect_transform.h"

namespace eng {
class Canvas;
class CanvasCamera;
} // namespace eng

namespace Torvik::TransformEx {

// Copies local scale, rotation and position from `source`; when both are rectangles, then also the
// maximum and minimum anchors, the size delta and the 3-D anchored position, in that order. The pivot
// is left alone. Returns `self`.
eng::Transform* CopyValuesFrom(eng::Transform* self, const eng::Transform* source);

// Sets the active flag of every direct child whose flag differs. Returns `self`.
eng::Transform* SetChilderenActive(eng::Transform* self, bool active);

// Activates direct child `index` and deactivates the others; an index out of range deactivates all.
eng::Transform* SetActiveChild(eng::Transform* self, int index);

// Turns the node to look at its own position plus `forward`, with `up`.
eng::Transform* LookDirection(eng::Transform* self, eng::Vector3 forward, eng::Vector3 up = eng::Vector3::Up());

// Direct children first (a match is returned at once; with `justActivates` only children active
// in the hierarchy match), then each child's subtree in child order.
eng::Transform* FindRecursive(eng::Transform* self, std::string_view name, bool justActivates = false);

// The product of the local scales from the node up to the root.
eng::Vector3 GetWorldScale(const eng::Transform* self);

// The node's rectangle, or null when it is not a UI element.
eng::RectTransform* AsRectTransform(const eng::Transform* self);

// The 3-D anchored position: the anchored position with the local z (zero for null).
eng::Vector3 GetAnchordPosition(const eng::RectTransform* self);
// Writes the anchored position and the local z. Returns `self`.
eng::RectTransform* SetAnchordPosition(eng::RectTransform* self, eng::Vector3 position);
// Writes the anchored position's y only. Returns `self`.
eng::RectTransform* SetAnchordPositionY(eng::RectTransform* self, float y);
// Makes the height, or the width and then the height, equal the given size with the current anchors
// (the size delta absorbs the difference). Returns `self`.
eng::RectTransform* SetAnchordHeight(eng::RectTransform* self, float height);
eng::RectTransform* SetAnchordSize(eng::RectTransform* self, eng::Vector2 size);

// The centre of `self` (the mean of its world corners) in `destination`'s local space, as seen
// through `camera` (null for overlay canvases). Zero when either is null or the point cannot be
// placed on `destination`'s plane.
eng::Vector2 LocalPointToLocalPointInRectangle(const eng::RectTransform* self, const eng::RectTransform* destination,
                                               const eng::CanvasCamera* camera);

// `worldPoint` projected to the screen by `camera` (the main camera when null; with no camera at all
// its x and y are taken as pixels) and then into `self`'s local space. The camera takes part in that
// second step only when `canvas` does not render as a screen overlay; a null canvas stands for the
// root canvas above `self`. Zero when `self` is null or the point cannot be placed on its plane.
eng::Vector2 WorldPointToLocalPoint(const eng::RectTransform* self, eng::Vector3 worldPoint,
                                    const eng::CanvasCamera* camera = nullptr, const eng::Canvas* canvas = nullptr);

// The scene's main camera as the UI sees cameras: the first active and enabled camera component on an
// object tagged "MainCamera", else the first active and enabled one; null when there is none.
const eng::CanvasCamera* MainCamera();

// Without `inactives` the usual upward search (active objects only); with it every node from this
// one up to the root is searched, inactive ones included.
template <class T>
T* GetComponentInParent(const eng::Transform* self, bool inactives) {
    if (self == nullptr) {
        return nullptr;
    }
    return self->SceneObject().GetComponentInParent<T>(inactives);
}

// The T on direct child `index`, else the first T below that child; null when out of range.
template <class T>
T* GetChild(const eng::Transform* self, int index) {
    if (self == nullptr || index < 0 || index >= self->ChildCount()) {
        return nullptr;
    }
    eng::SceneObject& child = self->GetChild(index).SceneObject();
    if (T* t = child.GetComponent<T>()) {
        return t;
    }
    return child.GetComponentInChildren<T>();
}

} // namespace Torvik::TransformEx
