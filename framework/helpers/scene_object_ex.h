#pragma once
// Object helpers: copies of live objects, component lookups and immediate removal from the scene.
// Given null they do nothing and return null.

#include "platform/core/scene_object.h"

namespace Torvik::SceneObjectEx {

// A copy of `object` (same name, subtree and components, through the engine's clone). With
// `copyParent` it is placed under the source's parent keeping its local layout, else it becomes a
// root of the current scene; with `copyTransform` its local values are copied from the source.
eng::SceneObject* Clone(const eng::SceneObject* object, bool copyParent = true, bool copyTransform = true);
// Cloned without a parent, then put under `parent` keeping the local layout.
eng::SceneObject* Clone(const eng::SceneObject* object, eng::Transform* parent, bool copyTransform = true);

// The T of the copy of the component's object.
template <class T>
T* Clone(const T* component, bool copyParent = true, bool copyTransform = true) {
    if (component == nullptr) {
        return nullptr;
    }
    eng::SceneObject* copy = Clone(&component->sceneObject(), copyParent, copyTransform);
    return copy != nullptr ? copy->GetComponent<T>() : nullptr;
}
template <class T>
T* Clone(const T* component, eng::Transform* parent, bool copyTransform = true) {
    if (component == nullptr) {
        return nullptr;
    }
    eng::SceneObject* copy = Clone(&component->sceneObject(), parent, copyTransform);
    return copy != nullptr ? copy->GetComponent<T>() : nullptr;
}

// The T on the component's object, else (with `includeChildren`) the first T below it.
template <class T>
T* GetComponent(const eng::Component* component, bool includeChildren, bool includeInactive = false) {
    if (component == nullptr) {
        return nullptr;
    }
    eng::SceneObject& object = component->SceneObject();
    if (T* t = object.GetComponent<T>()) {
        return t;
    }
    return includeChildren ? object.GetComponentInChildren<T>(includeInactive) : nullptr;
}

// Detaches the object from its parent, deactivates it (it stops taking callbacks at once) and
// destroys it at the end of the frame.
void DestroyNow(eng::SceneObject* object);

} // namespace Torvik::SceneObjectEx
