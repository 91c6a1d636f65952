#pragma once
// The registration of the widgets module: every widget component by its template name.

#include "platform/resources/component_registry.h"

namespace Torvik::widgets {

// Call at start-up after the audio module's Register.
void Register(eng::ComponentRegistry& registry);

} // namespace Torvik::widgets
