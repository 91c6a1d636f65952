#include "platform/ui/rect_mask.h"

#include "platform/core/scene_object.h"
#include "platform/ui/rect_transform.h"

namespace eng {

bool RectMask::IsVisibleAt(const eng::SceneObject& object, Vector2 screenPoint, const CanvasCamera* camera) {
    for (const eng::SceneObject* o = &object; o != nullptr; o = o->Parent()) {
        const RectMask* mask = o->GetComponent<RectMask>();
        if (mask == nullptr || !mask->Enabled()) {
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
