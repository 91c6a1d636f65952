#pragma once
// Makes the motion components known to templates under their class names ("UiShowHide"), with their
// authored fields. Call at start-up before loading templates (again is harmless).

#include "platform/resources/component_registry.h"

namespace Torvik::motion {

void Register(eng::ComponentRegistry& registry);

} // namespace Torvik::motion
