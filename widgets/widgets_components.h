#pragma once
// The widgets module's scene components and their registration.
//
// Register (call at start-up after Torvik::audio::Register, and in a test's set-up after resetting
// resources): every widget component under its template name, one line each.

#include "platform/resources/component_registry.h"

namespace Torvik::widgets {

void Register(eng::ComponentRegistry& registry);

} // namespace Torvik::widgets
