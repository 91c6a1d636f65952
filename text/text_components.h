#pragma once
// The localization module's scene components and their registration.
//
// LocalKit::RegisterStartupHooks loads the strings at start-up (text/local_kit.h).
//
// Register (call at start-up after Torvik::ui::Register, and in a test's set-up after resetting
// resources): "LocalTextUi", "LocalTextMesh" and "LanguageSwitchButton" (text/language_switch.h) with
// their fields. LocalText is their base and is not placed itself.

#include "platform/resources/component_registry.h"
#include "text/local_kit.h"
#include "text/local_text.h"

namespace Torvik::text {

void Register(eng::ComponentRegistry& registry);

} // namespace Torvik::text
