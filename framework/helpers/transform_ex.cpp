#include "framework/helpers/transform_ex.h"

namespace Torvik::TransformEx {

eng::Transform* CopyValuesFrom(eng::Transform* self, const eng::Transform* source) {
    if (self == nullptr || source == nullptr) {
        return self;
    }
    self->SetLocalScale(source->localScale());
    self->SetLocalRotation(source->localRotation());
    self->SetLocalPosition(source->localPosition());
    return self;
}

eng::Transform* SetChilderenActive(eng::Transform* self, bool active) {
    if (self == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < self->childCount(); ++i) {
        eng::SceneObject& child = self->GetChild(i).sceneObject();
        if (child.activeSelf() != active) {
            child.SetActive(active);
        }
    }
    return self;
}

eng::Transform* SetActiveChild(eng::Transform* self, int index) {
    if (self == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < self->childCount(); ++i) {
        eng::SceneObject& child = self->GetChild(i).sceneObject();
        const bool active = i == index;
        if (child.activeSelf() != active) {
            child.SetActive(active);
        }
    }
    return self;
}

eng::Transform* LookDirection(eng::Transform* self, eng::Vector3 forward, eng::Vector3 up) {
    if (self == nullptr) {
        return nullptr;
    }
    self->LookAt(self->position() + forward, up);
    return self;
}

eng::Transform* FindRecursive(eng::Transform* self, std::string_view name, bool justActivates) {
    if (self == nullptr) {
        return nullptr;
    }
    const int count = self->childCount();
    for (int i = 0; i < count; ++i) {
        eng::Transform& child = self->GetChild(i);
        if (child.sceneObject().name() == name && (!justActivates || child.sceneObject().activeInHierarchy())) {
            return &child;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (eng::Transform* found = FindRecursive(&self->GetChild(i), name, justActivates)) {
            return found;
        }
    }
    return nullptr;
}

eng::Vector3 GetWorldScale(const eng::Transform* self) {
    eng::Vector3 scale = eng::Vector3::one();
    for (const eng::Transform* t = self; t != nullptr; t = t->parent()) {
        const eng::Vector3 s = t->localScale();
        scale = {scale.x * s.x, scale.y * s.y, scale.z * s.z};
    }
    return scale;
}

} // namespace Torvik::TransformEx
