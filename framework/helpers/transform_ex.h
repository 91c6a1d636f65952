#pragma once
// Scene-node helpers. Every operation given a null node does nothing and returns null, so calls
// chain safely. The anchored-rectangle helpers join once the UI layer's RectTransform exists.

#include <string_view>

#include "platform/core/scene_object.h"
#include "platform/math/vector.h"

namespace Torvik::TransformEx {

// Copies local scale, rotation and position from `source`. Returns `self`.
eng::Transform* CopyValuesFrom(eng::Transform* self, const eng::Transform* source);

// Sets the active flag of every direct child whose flag differs. Returns `self`.
eng::Transform* SetChilderenActive(eng::Transform* self, bool active);

// Activates direct child `index` and deactivates the others; an index out of range deactivates all.
eng::Transform* SetActiveChild(eng::Transform* self, int index);

// Turns the node to look at its own position plus `forward`, with `up`.
eng::Transform* LookDirection(eng::Transform* self, eng::Vector3 forward, eng::Vector3 up = eng::Vector3::up());

// Direct children first (a match is returned at once; with `justActivates` only children active
// in the hierarchy match), then each child's subtree in child order.
eng::Transform* FindRecursive(eng::Transform* self, std::string_view name, bool justActivates = false);

// The product of the local scales from the node up to the root.
eng::Vector3 GetWorldScale(const eng::Transform* self);

// Without `inactives` the usual upward search (active objects only); with it every node from this
// one up to the root is searched, inactive ones included.
template <class T>
T* GetComponentInParent(const eng::Transform* self, bool inactives) {
    if (self == nullptr) {
        return nullptr;
    }
    return self->sceneObject().GetComponentInParent<T>(inactives);
}

// The T on direct child `index`, else the first T below that child; null when out of range.
template <class T>
T* GetChild(const eng::Transform* self, int index) {
    if (self == nullptr || index < 0 || index >= self->childCount()) {
        return nullptr;
    }
    eng::SceneObject& child = self->GetChild(index).sceneObject();
    if (T* t = child.GetComponent<T>()) {
        return t;
    }
    return child.GetComponentInChildren<T>();
}

} // namespace Torvik::TransformEx
