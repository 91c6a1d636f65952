#include "services/loader/loader.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "framework/config/core.h"
#include "framework/http/http.h"
#include "platform/base/log.h"
#include "platform/core/startup.h"
#include "platform/core/world.h"
#include "platform/storage/preferences.h"

namespace Infrastructure {

namespace {

struct LoaderState {
    std::vector<OrderedAction> preload;
    std::vector<OrderedAction> postload;
    std::vector<DownloadText> downloads;
    // In subscription order; a removed listener keeps its place with an empty function, so that
    // raising the event can walk the list by index while listeners remove others.
    std::vector<std::pair<std::uint64_t, std::function<void()>>> listeners;
    std::uint64_t lastListenerId = 0;
    bool completed = false;
};

LoaderState& State() {
    static LoaderState* state = [] {
        auto* s = new LoaderState();
        eng::RegisterStaticReset([s] { *s = LoaderState(); });
        return s;
    }();
    return *state;
}

void LogException(const std::string& what, std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        eng::Log::Error(what + ": " + ex.what());
    } catch (...) {
        eng::Log::Error(what + ": unknown exception");
    }
}

} // namespace

void Loader::AddPreloadAction(int order, std::function<eng::Task<>()> action) {
    State().preload.push_back({order, std::move(action)});
}

void Loader::AddPostloadAction(int order, std::function<eng::Task<>()> action) {
    State().postload.push_back({order, std::move(action)});
}

void Loader::AddDownload(std::string name, std::string url) {
    DownloadText d;
    d.name = std::move(name);
    d.url = std::move(url);
    State().downloads.push_back(std::move(d));
}

std::optional<std::string> Loader::GetDownloadedText(std::string_view name, bool onlyChanged) {
    for (const DownloadText& d : State().downloads) {
        if (d.name == name) {
            if (!onlyChanged || d.changed) {
                return d.text;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

LoadCompletedListener Loader::AddOnLoadCompleted(std::function<void()> listener) {
    LoaderState& s = State();
    if (s.completed) {
        return {}; // raised already: never called
    }
    s.listeners.emplace_back(++s.lastListenerId, std::move(listener));
    return {s.lastListenerId};
}

void Loader::RemoveOnLoadCompleted(LoadCompletedListener listener) {
    if (listener.id == 0) {
        return;
    }
    for (auto& [id, fn] : State().listeners) {
        if (id == listener.id) {
            fn = nullptr;
            return;
        }
    }
}

bool Loader::LoadCompleted() {
    return State().completed;
}

const std::vector<OrderedAction>& Loader::PreloadActions() {
    return State().preload;
}
const std::vector<OrderedAction>& Loader::PostloadActions() {
    return State().postload;
}
const std::vector<DownloadText>& Loader::DownloadTexts() {
    return State().downloads;
}

void Loader::OnRuntimeInitializeFirst() {
    eng::Log::Info("Torvik version " + std::string(Torvik::Core::Version));
    eng::Log::Info("Quendal version " + std::string(kVersion));
    eng::Log::SetStackTraceForInfo(false);
}

void Loader::OnRuntimeInitialize() {
    eng::SceneObject* o = eng::World::Current().CreateObject("Loader");
    eng::World::Current().MakePersistent(o);
    o->AddComponent<Orra::Loader>();
}

void Loader::RegisterStartupHooks() {
    eng::Startup::Add(eng::StartupPhase::BeforeSplashScreen, "Loader.OnRuntimeInitializeFirst",
                      &Loader::OnRuntimeInitializeFirst);
    eng::Startup::Add(eng::StartupPhase::AfterSceneLoad, "Loader.OnRuntimeInitialize", &Loader::OnRuntimeInitialize);
}

void Loader::Awake() {
    eng::Time::SetTargetFrameRate(60);
    eng::Time::SetTimeScale(1);
}

// Start runs on the first frame after creation, after every hook of the last start-up phase, so
// all registrations are complete.
void Loader::Start() {
    StartRoutine(Run());
}

eng::Task<> Loader::RunList(std::vector<OrderedAction>& list, const char* what) {
    std::vector<OrderedAction> steps;
    steps.swap(list); // a step registered while the list runs is too late and never runs
    std::stable_sort(steps.begin(), steps.end(),
                     [](const OrderedAction& a, const OrderedAction& b) { return a.order < b.order; });
    for (OrderedAction& step : steps) {
        std::string label = std::string("Loader ") + what + " step " + std::to_string(step.order);
        eng::Task<> task;
        try {
            task = step.action ? step.action() : eng::Task<>();
        } catch (...) {
            LogException(label + " failed", std::current_exception());
            continue;
        }
        if (!task.Valid()) {
            continue;
        }
        std::exception_ptr failure;
        try {
            co_await task;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            LogException(label + " failed", failure);
        }
    }
}

void Loader::ApplyDownloaded(std::size_t index, const std::optional<std::string>& text) {
    if (!text || text->empty() || index >= State().downloads.size()) {
        return; // an empty answer leaves the entry as it was
    }
    DownloadText& entry = State().downloads[index];
    const std::string digest = Torvik::Core::ComputeMD5(*text, "");
    const std::string key = std::string(kRequestKeyPrefix) + entry.name;
    eng::Preferences& prefs = eng::Preferences::Current();
    entry.text = *text;
    entry.changed = prefs.GetString(key, "") != digest;
    if (entry.changed) {
        prefs.SetString(key, digest);
    }
}

eng::Task<> Loader::Download(std::size_t index) {
    auto waiting = std::make_shared<bool>(true);
    // The answer is applied whenever it comes, also after the start-up stopped waiting for it.
    Torvik::Http::DownloadText(
        State().downloads[index].url,
        [waiting, index](const std::optional<std::string>& text) {
            *waiting = false;
            ApplyDownloaded(index, text);
        },
        0, 1);
    const double start = eng::Time::RealtimeSinceStartup();
    while (*waiting && eng::Time::RealtimeSinceStartup() - start < kDownloadWaitSeconds) {
        co_await eng::NextFrame{};
    }
}

eng::Routine Loader::Run() {
    co_await RunList(State().preload, "preload");

    std::vector<eng::Task<>> downloads;
    for (std::size_t i = 0; i < State().downloads.size(); ++i) {
        downloads.push_back(Download(i));
    }
    for (eng::Task<>& d : downloads) {
        co_await d;
    }

    co_await RunList(State().postload, "postload");

    LoaderState& s = State();
    s.completed = true;
    // Nothing is added from here on, so the list keeps its length while listeners run.
    for (std::size_t i = 0; i < s.listeners.size(); ++i) {
        // Moved out so that a listener removing itself does not destroy the function it runs in.
        std::function<void()> listener = std::move(s.listeners[i].second);
        s.listeners[i].second = nullptr;
        if (!listener) {
            continue;
        }
        try {
            listener();
        } catch (...) {
            LogException("OnLoadCompleted listener failed", std::current_exception());
        }
    }
    s.listeners.clear();
}

} // namespace Infrastructure
