#include "framework/helpers/scene_object_ex.h"

#include "framework/helpers/transform_ex.h"
#include "platform/core/world.h"
#include "platform/resources/template.h"

namespace Torvik::SceneObjectEx {

eng::SceneObject* Clone(const eng::SceneObject* object, bool copyParent, bool copyTransform) {
    if (object == nullptr) {
        return nullptr;
    }
    eng::Transform* parent = copyParent ? object->Transform().Parent() : nullptr;
    eng::SceneObject* copy = eng::Clone(*object, parent);
    if (copy != nullptr && copyTransform) {
        TransformEx::CopyValuesFrom(&copy->Transform(), &object->Transform());
    }
    return copy;
}

eng::SceneObject* Clone(const eng::SceneObject* object, eng::Transform* parent, bool copyTransform) {
    eng::SceneObject* copy = Clone(object, false, copyTransform);
    if (copy != nullptr && parent != nullptr) {
        copy->Transform().SetParent(parent, false);
    }
    return copy;
}

void DestroyNow(eng::SceneObject* object) {
    if (object == nullptr) {
        return;
    }
    object->Transform().SetParent(nullptr, true);
    object->SetActive(false);
    object->World().Destroy(object);
}

} // namespace Torvik::SceneObjectEx
