#include "widgets/widgets_components.h"

#include "widgets/motion_components.h"

namespace Torvik::widgets {

void Register(eng::ComponentRegistry& registry) {
    RegisterMotion(registry);
}

} // namespace Torvik::widgets
