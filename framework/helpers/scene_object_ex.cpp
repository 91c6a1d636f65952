#include "framework/helpers/scene_object_ex.h"

#include "framework/helpers/transform_ex.h"
#include "platform/core/world.h"
#include "platform/resources/template.h"

namespace Torvik::SceneObjectEx {

eng::SceneObject* Clone(const eng::SceneObject* object, bool copyParent, bool copyTransform) {
    if (object == nullptr) {
        return nullptr;
    }
    eng::Transform* parent = copyParent ? object->transform().parent() : nullptr;
    eng::SceneObject* copy = eng::Clone(*object, parent);
    if (copy != nullptr && copyTransform) {
        TransformEx::CopyValuesFrom(&copy->transform(), &object->transform());
    }
    return copy;
}

eng::SceneObject* Clone(const eng::SceneObject* object, eng::Transform* parent, bool copyTransform) {
    eng::SceneObject* copy = Clone(object, false, copyTransform);
    if (copy != nullptr && parent != nullptr) {
        copy->transform().SetParent(parent, false);
    }
    return copy;
}

void DestroyNow(eng::SceneObject* object) {
    if (object == nullptr) {
        return;
    }
    object->transform().SetParent(nullptr, true);
    object->SetActive(false);
    object->world().Destroy(object);
}

} // namespace Torvik::SceneObjectEx
