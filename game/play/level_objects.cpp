#include "game/play/level_objects.h"

#include "game/config/physics_layer.h"
#include "game/play/playground.h"
#include "platform/base/log.h"
#include "platform/physics/collider.h"

namespace Orra {

void Elevator::Start() {
    Playground::SetEvalator(this);
}

void Deadzone::OnTriggerExit(eng::Collider& other) {
    if (other.SceneObject().Layer() != PhysicsLayer::Shredded()) {
        return;
    }
    eng::Log::Info("DEADZONE");
    Playground::SubShreddedObject(1);
}

void ExplodableObject::Start() {
    Playground::AddExplodableObject(1);
}

} // namespace Orra
