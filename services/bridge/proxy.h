#pragma once
// The one channel to the native services plug-in: the persistent "Nimbet" object, its service
// objects, calls by name with the documented defaults when a service is absent, and the callbacks
// re-raised on the main thread through single-handler events.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace Nimbet {

class Proxy : public eng::Behaviour {
public:
    static constexpr const char* kObjectName = "Nimbet";

    // Creates the persistent "Nimbet" object with the bridge and fetches the services (start-up phase 3).
    static Proxy* Initialize();
    // Initialize in start-up phase 3, as "Nimbet.Proxy.Initialize".
    static void RegisterStartupHooks();
    static Proxy* instance();

    struct Ad {
        static bool isOnline();                       // absent service: true
        static bool isReady(const std::string& type); // absent service: false
        static void show(const std::string& type, const std::string& placementName);
        static void hide(const std::string& type);
        static void showAdMobDebugger();
        static void showMaxDebugger();
    };
    struct Analytics {
        static void logEvent(const std::string& providers, const std::string& eventName,
                             const std::string& parametersJson);
        static void setUserProperty(const std::string& key, const std::string& value);
        static void updateDefaultParams(const std::string& parametersJson);
    };
    struct RemoteConfig {
        static void fetchRemoteConfig();
        // Absent service or a null answer: none.
        static std::optional<std::string> getRemoteConfigValue(const std::string& key, const std::string& defaultText);
    };
    struct Rate {
        static void show();
    };
    struct Sharing {
        static void shareText(const std::string& text);
        static void shareFile(const std::string& path, const std::string& text);
        static void shareLog();
    };

    // Single-handler events, set by assignment, raised on the main thread.
    struct Events {
        static std::function<void(const std::string&)> OnAdClosed;            // JSON: "displayed", "reward_earned"
        static std::function<void(const std::string&)> OnRemoteConfigFetched; // JSON
        static std::function<void()> OnRemoteConfigFailed;
        static std::function<void(bool)> OnPlayServiceSigninResult;
        static std::function<void(bool)> OnPlayServiceSaveResult;
        static std::function<void(const std::string&)> OnPlayServiceLoadData;
        static std::function<void(bool)> OnRateAppResult;
    };

    // A callback addressed to "Nimbet" by method name (any thread).
    static void ReceiveMessage(const std::string& method, const std::string& argument);

private:
    void Awake() override;
    void OnDestroy() override;
    // Runs the queued callbacks once per frame while the bridge lives.
    static eng::Routine Pump();
};

} // namespace Nimbet
