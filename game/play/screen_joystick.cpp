#include "game/play/screen_joystick.h"

#include "platform/core/static_reset.h"

namespace Orra {

namespace {

bool gActive = false;

const bool gResetRegistered = [] {
    eng::RegisterStaticReset([] { gActive = false; });
    return true;
}();

} // namespace

bool ScreenJoystick::IsActive() {
    return gActive;
}

void ScreenJoystick::SetIsActive(bool active) {
    gActive = active;
}

} // namespace Orra
