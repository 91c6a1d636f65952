#pragma once
// Makes the screen manager's components known to templates under their class names ("GameManager",
// "GameCanvas", "GameState", "Popup_Confirm"), with their authored fields. Call at start-up before
// loading templates, after the engine's UI and the motion components (again is harmless).

#include "platform/resources/component_registry.h"

namespace Torvik::ui {

void Register(eng::ComponentRegistry& registry);

} // namespace Torvik::ui
