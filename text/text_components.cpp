/*
 * Adds three component classes to the caller's registry, each under a name equal to its class
 * name.
 */
#include "text/text_components.h"

#include "text/language_switch.h"

namespace Torvik::text {

void Register(eng::ComponentRegistry& registry) {
    registry.Register<LocalTextUi>("LocalTextUi");
    registry.Register<LocalTextMesh>("LocalTextMesh");
    registry.Register<LanguageSwitchButton>("LanguageSwitchButton");
}

} // namespace Torvik::text
