#pragma once
// The UI helpers of the widgets module and their registration: draggable elements and the scroll
// list optimiser (ui_helpers_lists.h), the juicy button (ui_juicy_button.h), legacy clip players and
// the older colour animation (ui_helpers_animation.h), Bezier lines, the progress bar, the fit-to-width
// projection and the brush marker (ui_helpers_shapes.h).

#include "platform/resources/component_registry.h"

namespace Torvik::widgets {

// Every helper component under its class name; called by Register.
void RegisterHelpers(eng::ComponentRegistry& registry);

} // namespace Torvik::widgets
