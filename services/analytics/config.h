#pragma once
// The infrastructure's configuration asset ("Configs/InfrastructureConfig"): the designer-authored
// defaults of the platform services (update mode, banner height, local notifications), the
// infrastructure's version, and the persistent debug-mode switch.
//
// Its data key differs from the game's `Config` because the asset takes its name from the tag type
// InfrastructureConfig. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/config/static_config.h"
#include "platform/data/fields.h"
#include "services/analytics/remote_config_names.h"

namespace Infrastructure {

namespace Model {

struct Update {
    enum class Mode : std::int32_t { Null = 0, Soft = 1, Force = 2 };
    // Only the authored asset sets it; with Force the loading popup never closes.
    Mode mode = Mode::Null;
    ENG_FIELDS(mode)
};

struct AdPlaces {
    // Fraction of the screen height the banner takes at the bottom, 0..1.
    float bannerHeight = 0.075f;
    ENG_FIELDS(bannerHeight)
};

// Also the JSON form of the remote key "notifications".
struct Notifications {
    struct Item {
        enum class Mode : std::int32_t { QuitDelay = 0, DailyDelay = 1 };
        Mode mode = Mode::QuitDelay; // kept in the data; scheduling treats both alike
        std::int32_t delaySeconds = 86400;
        std::vector<std::string> texts; // used in rotation
        ENG_FIELDS(mode, delaySeconds, texts)
    };
    // A remote copy replaces the authored one only when this is greater than 0.
    std::int32_t notifications = 0;
    std::vector<Item> items;
    ENG_FIELDS(notifications, items)
};

} // namespace Model

// Names the asset file; never instantiated.
struct InfrastructureConfig {};

// What debug mode switches in modules built later: the framework's debug console and the banner.
// Unset hooks do nothing.
struct DebugModeHooks {
    // Console.Enabled = on.
    std::function<void(bool on)> setConsoleEnabled;
    // Console.OnDisplayInfo = rewrite (the console's information text in, the text to show out).
    std::function<void(std::function<std::string(const std::string&)> rewrite)> setConsoleDisplayInfo;
    // The console's device-id text (Console.DisplayDeviceID); unset: Core's device id as it is.
    std::function<std::string()> consoleDeviceIdText;
    // Ad.Banner = shown.
    std::function<void(bool shown)> setBanner;
};

class Config : public Torvik::StaticConfig<Config, InfrastructureConfig> {
public:
    static constexpr std::string_view Version = RemoteConfigNames::kInfrastructureVersion;

    Model::Update update;
    Model::AdPlaces adPlaces;
    Model::Notifications notifications;
    ENG_FIELDS(update, adPlaces, notifications)

    // The asset's "version" (1 when it authors none): the one reading of the infrastructure
    // configuration's version, which stored profile records are converted to.
    static int AssetVersion() { return Instance().version; }

    // The loaded asset's objects (the asset loads on first use). Notifications may be replaced by a
    // remote copy.
    static Model::Update& Update() { return Instance().update; }
    static Model::AdPlaces& AdPlaces() { return Instance().adPlaces; }
    static Model::Notifications& Notifications() { return Instance().notifications; }

    // Stored in the preferences under "FoundationConfigs.DebugMode" (an int, on when > 0). Writing
    // stores 1 or 0 and saves the preferences, switches the console on or off, and switching on
    // hides the banner.
    static bool DebugMode();
    static void SetDebugMode(bool on);

    // "Ver: " + the application's version + "\n" + "Id: " + deviceIdText.
    static std::string ConsoleInfoText(std::string_view deviceIdText);

    static DebugModeHooks& Hooks();

    // Gives the console its information text and re-applies a stored debug mode to this run.
    void OnInitialize() override;
};

} // namespace Infrastructure
