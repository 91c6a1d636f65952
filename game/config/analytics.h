#pragma once
// The game's analytics shortcuts: plain design events to the default provider (no parameters, no
// default parameters) and the first-time events, each sent once per profile.

#include <string>

#include "services/analytics/analytics.h"

namespace Orra {

class Analytics : public Infrastructure::Analytics {
public:
    static void NewEvent(const std::string& eventName);
    static void YoutubeButtonClicked(); // "youtube_clicked"

    // Each logs its "FTUE_..." event and sets the profile flag, only while the flag is clear.
    // True when the event was sent.
    static bool FirstKill();        // "FTUE_first_kill"
    static bool FirstLose();        // "FTUE_first_lose"
    static bool FirstDestruction(); // "FTUE_first_destruction"
    static bool FirstDamage();      // "FTUE_first_damage"
    static bool FirstClean();       // "FTUE_first_clean"
    static bool FirstPowerUp();     // "FTUE_first_power_up"
    static bool FirstToggle();      // "FTUE_first_toggle"
    static bool FirstGetKey();      // "FTUE_get_key"
    static bool FirstUseKey();      // "FTUE_use_key"
};

} // namespace Orra
