#pragma once
// The touch joystick's input switch. The playground turns it on only while the level is played;
// steering itself comes with the joystick's own work.

namespace Orra {

class ScreenJoystick {
public:
    static bool IsActive();
    static void SetIsActive(bool active);
};

} // namespace Orra
