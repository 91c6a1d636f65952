#include "platform/animation/animation_events.h"

#include "platform/core/scene_object.h"

namespace eng {

bool DispatchAnimationEvent(SceneObject& object, const AnimationEvent& event) {
    if (!object.ActiveInHierarchy()) {
        return true; // nothing may run on an inactive object; not a missing receiver
    }
    bool handled = false;
    // Receivers may add components while handling: index rather than iterate.
    const auto& components = object.Components();
    const std::size_t count = components.size();
    for (std::size_t i = 0; i < count && i < components.size(); ++i) {
        Component* c = components[i].get();
        if (!c->Alive()) {
            continue;
        }
        if (auto* receiver = dynamic_cast<AnimationEventReceiver*>(c)) {
            handled = receiver->OnAnimationEvent(event.function, event.args) || handled;
        }
    }
    return handled;
}

} // namespace eng
