#include "framework/helpers/pointer_event_ex.h"

#include "platform/core/input.h"
#include "platform/core/world.h"

namespace Torvik::PointerEventEx {

eng::PointerEventData* GetEventData(eng::EventSystem* eventSystem, std::optional<eng::PointerEventData>& cached) {
    if (eventSystem == nullptr) {
        eventSystem = eng::EventSystem::Current();
    }
    if (eventSystem == nullptr || !eng::World::HasCurrent()) {
        return nullptr;
    }
    const eng::Vector2 position = eng::Input::PointerPosition();
    const eng::Vector2 previous = cached ? cached->position : position;
    cached.emplace();
    eng::PointerEventData& data = *cached;
    data.pointerId = 0;
    data.position = position;
    data.delta = position - previous;
    data.button = eng::PointerButton::Left;
    for (const eng::UiRaycastHit& hit : eventSystem->RaycastAll(position)) {
        eng::SceneObject* object = hit.Object();
        if (object != nullptr && object->Alive()) {
            data.pointerEnter = object;
            data.enterEventCamera = hit.camera;
            break;
        }
    }
    return &data;
}

} // namespace Torvik::PointerEventEx
