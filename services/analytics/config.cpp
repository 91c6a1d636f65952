#include "services/analytics/config.h"

#include "framework/config/app_info.h"
#include "framework/config/core.h"
#include "platform/base/log.h"
#include "platform/core/static_reset.h"
#include "platform/storage/preferences.h"

namespace Infrastructure {

DebugModeHooks& Config::Hooks() {
    static DebugModeHooks* hooks = [] {
        auto* h = new DebugModeHooks();
        eng::RegisterStaticReset([h] { *h = DebugModeHooks(); });
        return h;
    }();
    return *hooks;
}

bool Config::DebugMode() {
    return eng::Preferences::Current().GetInt(RemoteConfigNames::kDebugModeKey, 0) > 0;
}

void Config::SetDebugMode(bool on) {
    eng::Preferences& prefs = eng::Preferences::Current();
    prefs.SetInt(RemoteConfigNames::kDebugModeKey, on ? 1 : 0);
    // A switch the tester flips by hand must survive a kill, not only a clean quit.
    if (eng::Result saved = prefs.Save(); !saved) {
        eng::Log::Warning("[Config] Debug mode not saved: " + saved.Message());
    }
    const DebugModeHooks& h = Hooks();
    if (h.setConsoleEnabled) {
        h.setConsoleEnabled(on);
    }
    if (on && h.setBanner) {
        h.setBanner(false);
    }
}

std::string Config::ConsoleInfoText(std::string_view deviceIdText) {
    return "Ver: " + Torvik::AppInfo::Current().version + "\n" + "Id: " + std::string(deviceIdText);
}

void Config::OnInitialize() {
    const DebugModeHooks& h = Hooks();
    if (h.setConsoleDisplayInfo) {
        h.setConsoleDisplayInfo([](const std::string&) {
            const DebugModeHooks& current = Hooks();
            return ConsoleInfoText(current.consoleDeviceIdText ? current.consoleDeviceIdText()
                                                               : Torvik::Core::DeviceId());
        });
    }
    if (DebugMode()) {
        SetDebugMode(true);
    }
}

} // namespace Infrastructure
