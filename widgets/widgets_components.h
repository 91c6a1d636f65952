#pragma once
// Makes the UI widgets known to templates under their class names, with their authored fields.
// Call at start-up before loading templates (again is harmless).

#include "platform/resources/component_registry.h"

namespace Torvik::widgets {

void Register(eng::ComponentRegistry& registry);

} // namespace Torvik::widgets
