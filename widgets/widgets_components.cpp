#include "widgets/widgets_components.h"

#include "widgets/ui_helpers.h"

namespace Torvik::widgets {

void Register(eng::ComponentRegistry& registry) {
    RegisterHelpers(registry);
}

} // namespace Torvik::widgets
