#include "framework/motion/motion_components.h"

#include "framework/motion/ui_show_hide.h"

namespace Torvik {

void RegisterMotionComponents(eng::ComponentRegistry& registry) {
    registry.Register<UiShowHide>("UiShowHide");
}

} // namespace Torvik
