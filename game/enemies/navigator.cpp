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
    if (eng::NavMeshSurface* s = surface.Get(); s != nullptr && s->Alive()) {
        s->SetEnabled(true);
    }
}

} // namespace Orra
