#include "game/config/analytics.h"

#include "game/config/profile.h"

namespace Orra {

namespace {

// Sends the event only while the flag is clear. The flag is set before sending, so a call made from
// inside the send cannot send it a second time.
bool SendFirstTime(bool Model::FTUE::*flag, const char* eventName) {
    bool& done = Profile::FirstTime().*flag;
    if (done) {
        return false;
    }
    done = true;
    Analytics::NewEvent(eventName);
    return true;
}

} // namespace

void Analytics::NewEvent(const std::string& eventName) {
    Design::NewEvent(Provider::Default, eventName, false, {});
}

void Analytics::YoutubeButtonClicked() {
    NewEvent("youtube_clicked");
}

bool Analytics::FirstKill() {
    return SendFirstTime(&Model::FTUE::firstKill, "FTUE_first_kill");
}
bool Analytics::FirstLose() {
    return SendFirstTime(&Model::FTUE::firstLose, "FTUE_first_lose");
}
bool Analytics::FirstDestruction() {
    return SendFirstTime(&Model::FTUE::firstDestruction, "FTUE_first_destruction");
}
bool Analytics::FirstDamage() {
    return SendFirstTime(&Model::FTUE::firstDamage, "FTUE_first_damage");
}
bool Analytics::FirstClean() {
    return SendFirstTime(&Model::FTUE::firstClean, "FTUE_first_clean");
}
bool Analytics::FirstPowerUp() {
    return SendFirstTime(&Model::FTUE::firstPower_up, "FTUE_first_power_up");
}
bool Analytics::FirstToggle() {
    return SendFirstTime(&Model::FTUE::firstToggle, "FTUE_first_toggle");
}
bool Analytics::FirstGetKey() {
    return SendFirstTime(&Model::FTUE::firstGetKey, "FTUE_get_key");
}
bool Analytics::FirstUseKey() {
    return SendFirstTime(&Model::FTUE::firstUseKey, "FTUE_use_key");
}

} // namespace Orra
