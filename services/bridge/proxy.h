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
    static Proxy* Instance();

    struct Ad {
        static bool IsOnline();                       // absent service: true
        static bool IsReady(const std::string& type); // absent service: false
        static void Show(const std::string& type, const std::string& placementName);
        static void Hide(const std::string& type);
        static void ShowAdMobDebugger();
        static void ShowMaxDebugger();
    };
    struct Analytics {
        static void LogEvent(const std::string& providers, const std::string& eventName,
                             const std::string& parametersJson);
        static void SetUserProperty(const std::string& key, const std::string& value);
        static void UpdateDefaultParams(const std::string& parametersJson);
    };
    struct RemoteConfig {
        static void FetchRemoteConfig();
        // Absent service or a null answer: none.
        static std::optional<std::string> GetRemoteConfigValue(const std::string& key, const std::string& defaultText);
    };
    struct Rate {
        static void Show();
    };
    struct Sharing {
        static void ShareText(const std::string& text);
        static void ShareFile(const std::string& path, const std::string& text);
        static void ShareLog();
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
