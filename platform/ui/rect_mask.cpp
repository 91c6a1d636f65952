#include "platform/ui/rect_mask.h"

#include "platform/core/scene_object.h"
#include "platform/ui/rect_transform.h"

namespace eng {

bool RectMask::IsVisibleAt(const SceneObject& object, Vector2 screenPoint, const CanvasCamera* camera) {
    for (const SceneObject* o = &object; o != nullptr; o = o->parent()) {
        const RectMask* mask = o->GetComponent<RectMask>();
        if (mask == nullptr || !mask->enabled()) {
            continue;
        }
        const RectTransform* rt = o->GetComponent<RectTransform>();
        if (rt != nullptr && !rt->RectangleContainsScreenPoint(screenPoint, camera)) {
            return false;
        }
    }
    return true;
}

} // namespace eng
