#pragma once
// Makes the motion and colour widgets known to templates under their class names ("AutoMoveAlways",
// "Shaker"), with their authored fields. Called from the module's Register.

#include "platform/resources/component_registry.h"

namespace Torvik::widgets {

void RegisterMotion(eng::ComponentRegistry& registry);

} // namespace Torvik::widgets
