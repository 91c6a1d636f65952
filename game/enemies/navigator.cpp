#include "game/enemies/navigator.h"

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
    s->SetEnabled(true);
    // Templates carry no baked mesh: the level as built is baked here, once.
    if (eng::Result baked = s->BuildNavMesh(); !baked) {
        eng::Log::Error("[Navigator] " + Name() + ": the navigation mesh could not be baked: " + baked.Message());
    }
}

} // namespace Orra
