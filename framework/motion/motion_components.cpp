#include "framework/motion/motion_components.h"

#include "framework/motion/ui_show_hide.h"

namespace Torvik::motion {

void Register(eng::ComponentRegistry& registry) {
    registry.Register<UiShowHide>("UiShowHide");
}

} // namespace Torvik::motion
