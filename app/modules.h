#pragma once
// The one place where the app collects what every module contributes before start-up. Nothing
// registers itself (static initialisers would be dropped by the linker from static libraries), so a
// module that is not called from here is missing from the game.

#include "platform/resources/component_registry.h"

namespace orra::app {

// Registers, module by module in layer order, the template components into `registry` and the asset
// loaders into `Resources`, then adds every module's start-up hooks. Once per run: a second call adds
// the hooks a second time.
void RegisterModules(eng::ComponentRegistry& registry);

} // namespace orra::app
