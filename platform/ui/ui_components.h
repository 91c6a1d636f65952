#pragma once
// Makes the UI components known to templates under their class names ("Image", "Button", ...),
// with their authored fields. Call once at start-up before loading templates (again is harmless).

#include "platform/resources/component_registry.h"

namespace eng::ui {

void Register(ComponentRegistry& registry);

} // namespace eng::ui
