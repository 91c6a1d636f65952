#pragma once
// Registers the screens' components and lets the game's bootstrap open the main menu.

#include "platform/resources/component_registry.h"

namespace Orra::screens {

void Register(eng::ComponentRegistry& registry);

} // namespace Orra::screens
