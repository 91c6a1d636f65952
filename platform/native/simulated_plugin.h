#pragma once
// The native services plug-in as it behaves on the desktop: the same objects, getters, calls and
// callbacks as the phone's, answered from a worker thread of its own, so that the game meets the
// same threading it meets on a device.
//
// What it answers is read from a behaviour file, in layers: the packaged "Native/Simulation.json",
// then "simulation.json" in the persistent-data directory, then the file named with
// SetBehaviourFile (the `--simulation FILE` switch). Each layer changes only the members it names;
// a map (the remote values) is replaced as a whole. A layer that is missing is skipped; one that does
// not parse is logged and skipped.
//
// Services of the main object "com.quendal.nimbet.Nimbet" and what they do here:
//   getAd            isOnline, isReady(type), show(type, placement) closes after the configured time
//                    (or through the overlay's close button, see SetInteractiveAds)
//                    with OnAdClosed {"displayed":"true|false","reward_earned":"true|false"}; hide;
//                    showAdMobDebugger, showMaxDebugger (logged)
//   getAnalytics     logEvent(providers, event, params), setUserProperty(key, value),
//                    updateDefaultParams(params): one JSON line each in "analytics.jsonl"
//   getRemoteConfig  fetchRemoteConfig answers OnRemoteConfigFetched (the values as a JSON object) or
//                    OnRemoteConfigFetchFailed after the delay; getRemoteConfigValue(key, default)
//                    gives the served value once a fetch has succeeded, else the default text
//   getRateApp       show answers OnRateAppResult "true"/"false"
//   getSharing       shareText, shareFile, shareLog copy into "shared/" of the data directory
//   getPlayServices, getPrivacy: present, every call logged and answered with nothing
// The class "com.quendal.nimbet.Notifications" is the local-notification service: registerChannel,
// schedule and cancelAll write one JSON line each in "notifications.jsonl" and deliver nothing;
// getOpeningPayload answers `notifications.openingPayload` (none when empty), as if that
// notification had opened the game.
// A service named in `absentServices` makes its getter fail (returns null).
//
// Timing: delays are seconds of the plug-in's own clock, the steady clock unless a manual clock was
// asked for (tests advance it with AdvanceClock and wait for the answers with WaitUntilIdle). Every
// delay and duration the behaviour holds lies in 0..kMaxDelaySeconds (one hour): a layer or
// SetBehaviour that gives a negative or NaN one gets 0, a larger or infinite one gets the maximum,
// each with a warning that names the member. A fetch delayed by the maximum is still answered, an
// hour later; shutting the plug-in down never waits for a delay.
// Thread-safety: calls on the objects come from the main thread (analytics calls from any thread);
// the sink is called from the worker only.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/data/fields.h"
#include "platform/device/sharing.h"
#include "platform/native/native_plugin.h"

namespace eng {

// How one kind of advertisement behaves.
struct SimulatedAdKind {
    bool fill = true;         // isReady answers this; an unfilled show closes at once, not displayed
    double showSeconds = 3.0; // how long a filled show stays open
    bool reward = true;       // rewarded only: whether the viewer earns the reward
    ENG_FIELDS(fill, showSeconds, reward)
};

struct SimulatedAds {
    bool online = true;
    SimulatedAdKind interstitial;
    SimulatedAdKind rewarded;
    SimulatedAdKind banner;
    ENG_FIELDS(online, interstitial, rewarded, banner)
};

struct SimulatedRemoteConfig {
    double delaySeconds = 0.5; // from the fetch call to its answer
    int failures = 0;          // this many fetches fail before one succeeds
    bool failForever = false;  // every fetch fails
    // Served values: a text is served as it is, anything else as its JSON text.
    std::map<std::string, json::Value> values;
    ENG_FIELDS(delaySeconds, failures, failForever, values)
};

struct SimulatedRate {
    double delaySeconds = 1.0;
    bool result = true;
    ENG_FIELDS(delaySeconds, result)
};

struct SimulatedNotifications {
    std::string openingPayload; // the payload text of the notification that opened the game
    ENG_FIELDS(openingPayload)
};

struct SimulationBehaviour {
    // Getter names ("getPrivacy") whose service does not exist.
    std::vector<std::string> absentServices;
    SimulatedAds ads;
    SimulatedRemoteConfig remoteConfig;
    SimulatedRate rate;
    SimulatedNotifications notifications;
    ENG_FIELDS(absentServices, ads, remoteConfig, rate, notifications)
};

struct SimulatedPluginSettings {
    // Delays run on a clock only AdvanceClock moves (tests).
    bool manualClock = false;
    // Read the behaviour layers when the main object is created; off: Behaviour() is the defaults
    // until SetBehaviour.
    bool loadBehaviourFiles = true;
};

class SimulatedPlugin final : public NativePlugin {
public:
    static constexpr const char* kClassName = "com.quendal.nimbet.Nimbet";
    static constexpr const char* kPackagedBehaviour = "Native/Simulation";
    static constexpr const char* kOverrideFileName = "simulation.json";
    static constexpr const char* kNotificationsClassName = "com.quendal.nimbet.Notifications";
    static constexpr const char* kAnalyticsFileName = "analytics.jsonl";
    static constexpr const char* kNotificationsFileName = "notifications.jsonl";
    static constexpr const char* kSharedFolder = DesktopSharing::kFolder;
    static constexpr double kMaxDelaySeconds = 3600;

    explicit SimulatedPlugin(SimulatedPluginSettings settings = {});
    ~SimulatedPlugin() override;
    SimulatedPlugin(const SimulatedPlugin&) = delete;
    SimulatedPlugin& operator=(const SimulatedPlugin&) = delete;

    std::shared_ptr<NativeObject> CreateObject(std::string_view className) override;
    void SetMessageSink(NativeMessageSink sink) override;

    // The file named on the command line, read as the last layer (empty: none). Process-wide, so the
    // app may set it before the plug-in exists.
    static void SetBehaviourFile(std::filesystem::path path);
    static const std::filesystem::path& BehaviourFile();

    // With a window, a filled interstitial or rewarded show opens SimulatedAdOverlay and closes when
    // the viewer presses its close button; without (the default, and headless runs) it closes by
    // itself after the configured time. Process-wide; the app sets it when it opens a window.
    static void SetInteractiveAds(bool interactive);
    static bool InteractiveAds();

    // Reads every layer into a copy of the defaults.
    static SimulationBehaviour LoadBehaviour();
    // Applies one JSON text over `behaviour`; what fails to read is reported and left as it was, times
    // out of range are clamped (see Timing).
    static Result ApplyBehaviour(std::string_view text, SimulationBehaviour& behaviour);

    SimulationBehaviour Behaviour() const;
    void SetBehaviour(SimulationBehaviour behaviour);

    // Manual clock only: moves it forward and wakes the worker.
    void AdvanceClock(double seconds);
    // Blocks until no answer is due on the plug-in's clock and the worker is not sending one.
    void WaitUntilIdle();
    // How long the worker sleeps for an answer due in `seconds`: 0 for none, NaN or negative,
    // at most kMaxDelaySeconds (it wakes, looks again and sleeps on), and always representable.
    static std::chrono::nanoseconds WaitSlice(double seconds);
    // Answers scheduled but not yet sent.
    std::size_t PendingAnswers() const;

    class State;

private:
    std::shared_ptr<State> state_;
};

} // namespace eng
