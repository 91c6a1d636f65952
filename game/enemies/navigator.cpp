#include "game/enemies/navigator.h"

#include <cstdint>

#include "game/config/physics_layer.h"
#include "platform/base/log.h"

namespace Orra {

void Navigator::Start() {
    if (!surface.Alive()) {
        eng::Log::Warning("[Navigator] " + Name() + " has no navigation surface");
        return;
    }
    StartRoutine(EnableSurface());
}

eng::Routine Navigator::EnableSurface() {
    co_await eng::NextFrame{};
    eng::NavMeshSurface* s = surface.Get();
    if (s == nullptr || !s->Alive()) {
        co_return;
    }
    // Only what stays put shapes the floor: the robot, the enemies, dirt, coins and bullets are on the
    // level at bake time but move, and their colliders would leave holes where they stood.
    eng::NavMeshSurface::SettingsType settings = s->Settings();
    for (const int moving : {PhysicsLayer::Player(), PhysicsLayer::Enemy(), PhysicsLayer::Shredded(),
                             PhysicsLayer::Money(), PhysicsLayer::Bullet()}) {
        settings.layerMask &= ~static_cast<std::uint32_t>(PhysicsLayer::Mask(moving));
    }
    s->SetSettings(settings);
    s->SetEnabled(true);
    // Templates carry no baked mesh: the level as built is baked here, once.
    if (eng::Result baked = s->BuildNavMesh(); !baked) {
        eng::Log::Error("[Navigator] " + Name() + ": the navigation mesh could not be baked: " + baked.Message());
    }
}

} // namespace Orra
