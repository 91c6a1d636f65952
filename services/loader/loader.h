#pragma once
// The entry of the start-up: services register ordered asynchronous steps, text downloads and
// listeners of the one-shot OnLoadCompleted event while the engine initialises; on the first frame
// the loader runs the preload steps, then the downloads, then the postload steps, then notifies the
// listeners once.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/routine.h"

namespace Infrastructure {

struct OrderedAction {
    int order = 0; // smaller runs first
    // Starts an asynchronous step and returns the task to wait for.
    std::function<eng::Task<>()> action;
};

// Names one listener of OnLoadCompleted for its removal; the default value names none.
struct LoadCompletedListener {
    std::uint64_t id = 0;
};

struct DownloadText {
    bool changed = false;
    std::string name;
    std::string url;
    std::string text;
};

class Loader : public eng::Behaviour {
public:
    // Prefix of the preference holding the digest of the last text received for a download.
    static constexpr std::string_view kRequestKeyPrefix = "Quendal.Loader.Request.";
    static constexpr std::string_view kVersion = "19.6.2";
    static constexpr double kDownloadWaitSeconds = 5.0; // real time

    // A step registered after its list has run is never run.
    static void AddPreloadAction(int order, std::function<eng::Task<>()> action);
    static void AddPostloadAction(int order, std::function<eng::Task<>()> action);
    static void AddDownload(std::string name, std::string url);
    // The first entry with that name; none if there is no such entry, or if `onlyChanged` and the
    // entry's text did not change.
    static std::optional<std::string> GetDownloadedText(std::string_view name, bool onlyChanged);

    // Listeners are called once, in the order of subscription; a listener added after the event
    // has been raised is never called (and the returned value names none).
    static LoadCompletedListener AddOnLoadCompleted(std::function<void()> listener);
    // The listener is not called any more, even when it is removed while the event is being raised
    // (by itself or by an earlier listener). Removing one already called, already removed or never
    // added does nothing.
    static void RemoveOnLoadCompleted(LoadCompletedListener listener);
    static bool LoadCompleted();

    // Start-up hooks: phase 2 and phase 4.
    static void OnRuntimeInitializeFirst();
    static void OnRuntimeInitialize();
    // Adds both hooks to the app's start-up phases.
    static void RegisterStartupHooks();

    static const std::vector<OrderedAction>& PreloadActions();
    static const std::vector<OrderedAction>& PostloadActions();
    static const std::vector<DownloadText>& DownloadTexts();

    void Awake() override;
    void Start() override;

protected:
    // The start sequence; a subclass may not change it (the game's loader adds nothing).
    eng::Routine Run();

private:
    static eng::Task<> RunList(std::vector<OrderedAction>& list, const char* what);
    static eng::Task<> Download(std::size_t index);
    static void ApplyDownloaded(std::size_t index, const std::optional<std::string>& text);
};

} // namespace Infrastructure

namespace Orra {
// The game's loader; it adds nothing to the platform's.
class Loader : public Infrastructure::Loader {};
} // namespace Orra
