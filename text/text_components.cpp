#include "text/text_components.h"

namespace Torvik::text {

void Register(eng::ComponentRegistry& registry) {
    registry.Register<LocalTextUi>("LocalTextUi");
    registry.Register<LocalTextMesh>("LocalTextMesh");
}

} // namespace Torvik::text
