#include "services/bridge/proxy.h"

#include <array>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "framework/helpers/basic_ex.h"
#include "framework/helpers/composite_format.h"
#include "platform/base/log.h"
#include "platform/core/main_thread_queue.h"
#include "platform/core/startup.h"
#include "platform/core/world.h"
#include "platform/native/native_plugin.h"
#include "services/bridge/plugin_log.h"

namespace Nimbet {

std::function<void(const std::string&)> Proxy::Events::OnAdClosed;
std::function<void(const std::string&)> Proxy::Events::OnRemoteConfigFetched;
std::function<void()> Proxy::Events::OnRemoteConfigFailed;
std::function<void(bool)> Proxy::Events::OnPlayServiceSigninResult;
std::function<void(bool)> Proxy::Events::OnPlayServiceSaveResult;
std::function<void(const std::string&)> Proxy::Events::OnPlayServiceLoadData;
std::function<void(bool)> Proxy::Events::OnRateAppResult;

namespace {

// The plug-in's main class: the one place that names it.
constexpr const char* kMainClassName = "com.quendal.nimbet.Nimbet";
constexpr const char* kLog = "[Nimbet]";

enum class Service : std::size_t { Ad, Analytics, RemoteConfig, PlayServices, RateApp, Sharing, Privacy };
constexpr std::size_t ServiceCount = 7;

// Getters in the order they are fetched, by Service.
constexpr std::array<const char*, ServiceCount> kGetters = {
    "getAd", "getAnalytics", "getRemoteConfig", "getPlayServices", "getRateApp", "getSharing", "getPrivacy"};

struct BridgeState {
    // Guards the service objects: analytics calls may come from any thread.
    std::mutex mutex;
    std::shared_ptr<eng::NativeObject> main;
    std::array<std::shared_ptr<eng::NativeObject>, ServiceCount> services;
    eng::Ref<Proxy> instance; // main thread only

    std::mutex logMutex;
    PluginLog::Sink consoleSink;
};

// Callbacks waiting for the main thread. Lives for the whole process, so a plug-in thread that
// answers late never meets a destroyed queue.
eng::MainThreadQueue& Queue() {
    static auto* queue = new eng::MainThreadQueue();
    return *queue;
}

void ResetState(BridgeState& s) {
    {
        std::lock_guard lock(s.mutex);
        s.main.reset();
        s.services = {};
        s.instance = nullptr;
    }
    {
        std::lock_guard lock(s.logMutex);
        s.consoleSink = nullptr;
    }
    Queue().Clear();
    Proxy::Events::OnAdClosed = nullptr;
    Proxy::Events::OnRemoteConfigFetched = nullptr;
    Proxy::Events::OnRemoteConfigFailed = nullptr;
    Proxy::Events::OnPlayServiceSigninResult = nullptr;
    Proxy::Events::OnPlayServiceSaveResult = nullptr;
    Proxy::Events::OnPlayServiceLoadData = nullptr;
    Proxy::Events::OnRateAppResult = nullptr;
}

BridgeState& State() {
    static BridgeState* state = [] {
        auto* s = new BridgeState();
        eng::RegisterStaticReset([s] { ResetState(*s); });
        return s;
    }();
    return *state;
}

std::shared_ptr<eng::NativeObject> ServiceObject(Service service) {
    BridgeState& s = State();
    std::lock_guard lock(s.mutex);
    return s.services[static_cast<std::size_t>(service)];
}

// Calls a method of a service; none when the service is absent or the call fails (logged).
std::optional<std::string> CallService(Service service, const char* method, const std::vector<std::string>& args) {
    std::shared_ptr<eng::NativeObject> object = ServiceObject(service);
    if (!object) {
        return std::nullopt;
    }
    try {
        return object->Call(method, args);
    } catch (const std::exception& e) {
        eng::Log::Error(std::string(kLog) + " " + method + " failed: " + e.what());
    } catch (...) {
        eng::Log::Error(std::string(kLog) + " " + method + " failed");
    }
    return std::nullopt;
}

bool CallBool(Service service, const char* method, const std::vector<std::string>& args, bool absent) {
    std::optional<std::string> answer = CallService(service, method, args);
    return answer ? Torvik::BasicEx::ToBoolean(*answer) : absent;
}

template <class F, class... A>
void Raise(const F& handler, A&&... args) {
    if (handler) {
        handler(std::forward<A>(args)...);
    }
}

// The main-thread action of a callback; empty for a name the bridge does not know. The handler is
// read when the action runs, so a handler assigned in between is the one called.
std::function<void()> ActionFor(const std::string& method, const std::string& argument) {
    using E = Proxy::Events;
    if (method == "OnAdClosed") {
        return [argument] { Raise(E::OnAdClosed, argument); };
    }
    if (method == "OnRemoteConfigFetched") {
        return [argument] { Raise(E::OnRemoteConfigFetched, argument); };
    }
    if (method == "OnRemoteConfigFetchFailed") {
        return [] { Raise(E::OnRemoteConfigFailed); };
    }
    const bool flag = Torvik::BasicEx::ToBoolean(argument);
    if (method == "OnSignInResult") {
        return [flag] { Raise(E::OnPlayServiceSigninResult, flag); };
    }
    if (method == "OnSaveResult") {
        return [flag] { Raise(E::OnPlayServiceSaveResult, flag); };
    }
    if (method == "OnLoadResult") {
        return [argument] { Raise(E::OnPlayServiceLoadData, argument); };
    }
    if (method == "OnRateAppResult") {
        return [flag] { Raise(E::OnRateAppResult, flag); };
    }
    return {};
}

} // namespace

void Proxy::RegisterStartupHooks() {
    eng::Startup::Add(eng::StartupPhase::BeforeSceneLoad, "Nimbet.Proxy.Initialize", [] { Initialize(); });
}

Proxy* Proxy::Initialize() {
    if (Proxy* existing = Instance()) {
        return existing;
    }
    eng::Log::Info(std::string(kLog) + "Initializing Nimbet...");
    eng::World& world = eng::World::Current();
    eng::SceneObject* object = world.CreateObject(kObjectName);
    world.MakePersistent(object);
    Proxy* proxy = object->AddComponent<Proxy>();

    eng::NativePlugin& plugin = eng::NativePlugin::Current();
    plugin.SetMessageSink([](const std::string& target, const std::string& method, const std::string& argument) {
        if (target != kObjectName) {
            eng::Log::Warning(std::string(kLog) + " a message for '" + target + "' was dropped: " + method);
            return;
        }
        ReceiveMessage(method, argument);
    });

    std::shared_ptr<eng::NativeObject> main;
    try {
        main = plugin.CreateObject(kMainClassName);
    } catch (const std::exception& e) {
        eng::Log::Error(std::string(kLog) + " creating " + kMainClassName + " failed: " + e.what());
    }
    std::array<std::shared_ptr<eng::NativeObject>, ServiceCount> services;
    if (!main) {
        eng::Log::Warning(std::string(kLog) + " Error! Can't find class " + kMainClassName);
    } else {
        for (std::size_t i = 0; i < ServiceCount; ++i) {
            try {
                services[i] = main->GetObject(kGetters[i]);
            } catch (const std::exception& e) {
                eng::Log::Error(std::string(kLog) + " " + kGetters[i] + " failed: " + e.what());
            }
            if (!services[i]) {
                eng::Log::Warning(Torvik::CompositeFormat::Format("{0} Error! Can't find field name {1}->{2}",
                                                                  {kLog, main->Name(), kGetters[i]}));
            }
        }
    }
    {
        BridgeState& s = State();
        std::lock_guard lock(s.mutex);
        s.main = std::move(main);
        s.services = std::move(services);
        s.instance = proxy;
    }
    eng::Log::Info(std::string(kLog) + "Initialized Nimbet");
    return proxy;
}

Proxy* Proxy::Instance() {
    BridgeState& s = State();
    std::lock_guard lock(s.mutex);
    return s.instance.Get();
}

void Proxy::Awake() {
    StartRoutine(Pump());
}

void Proxy::OnDestroy() {
    BridgeState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.instance.Get() == this) {
        s.instance = nullptr;
    }
}

eng::Routine Proxy::Pump() {
    for (;;) {
        Queue().Drain();
        co_await eng::NextFrame{};
    }
}

void Proxy::ReceiveMessage(const std::string& method, const std::string& argument) {
    if (method == "OnLogReceived") {
        PluginLog::Receive(argument);
        return;
    }
    std::function<void()> action = ActionFor(method, argument);
    if (!action) {
        eng::Log::Warning(std::string(kLog) + " Unknown callback " + method + " : " + argument);
        return;
    }
    eng::Log::Info(std::string(kLog) + " " + method + " : " + argument);
    Queue().Post(std::move(action));
}

// --- Services ---

bool Proxy::Ad::IsOnline() {
    return CallBool(Service::Ad, "isOnline", {}, true);
}

bool Proxy::Ad::IsReady(const std::string& type) {
    return CallBool(Service::Ad, "isReady", {type}, false);
}

void Proxy::Ad::Show(const std::string& type, const std::string& placementName) {
    CallService(Service::Ad, "show", {type, placementName});
}

void Proxy::Ad::Hide(const std::string& type) {
    CallService(Service::Ad, "hide", {type});
}

void Proxy::Ad::ShowAdMobDebugger() {
    CallService(Service::Ad, "showAdMobDebugger", {});
}

void Proxy::Ad::ShowMaxDebugger() {
    CallService(Service::Ad, "showMaxDebugger", {});
}

void Proxy::Analytics::LogEvent(const std::string& providers, const std::string& eventName,
                                const std::string& parametersJson) {
    CallService(Service::Analytics, "logEvent", {providers, eventName, parametersJson});
}

void Proxy::Analytics::SetUserProperty(const std::string& key, const std::string& value) {
    CallService(Service::Analytics, "setUserProperty", {key, value});
}

void Proxy::Analytics::UpdateDefaultParams(const std::string& parametersJson) {
    CallService(Service::Analytics, "updateDefaultParams", {parametersJson});
}

void Proxy::RemoteConfig::FetchRemoteConfig() {
    CallService(Service::RemoteConfig, "fetchRemoteConfig", {});
}

std::optional<std::string> Proxy::RemoteConfig::GetRemoteConfigValue(const std::string& key,
                                                                     const std::string& defaultText) {
    return CallService(Service::RemoteConfig, "getRemoteConfigValue", {key, defaultText});
}

void Proxy::Rate::Show() {
    std::shared_ptr<eng::NativeObject> rate = ServiceObject(Service::RateApp);
    eng::Log::Info(std::string("objectRateApp: ") + (rate ? rate->Name() : std::string("null")));
    CallService(Service::RateApp, "show", {});
}

void Proxy::Sharing::ShareText(const std::string& text) {
    CallService(Service::Sharing, "shareText", {text});
}

void Proxy::Sharing::ShareFile(const std::string& path, const std::string& text) {
    CallService(Service::Sharing, "shareFile", {path, text});
}

void Proxy::Sharing::ShareLog() {
    CallService(Service::Sharing, "shareLog", {});
}

// --- Plug-in log lines ---

void PluginLog::SetConsoleSink(Sink sink) {
    BridgeState& s = State();
    std::lock_guard lock(s.logMutex);
    s.consoleSink = std::move(sink);
}

eng::Color PluginLog::ColorFor(std::string_view line) {
    if (!line.empty() && line.front() == 'E') {
        return {0.8f, 0.45f, 0.45f, 1.0f};
    }
    if (!line.empty() && line.front() == 'W') {
        return {0.8f, 0.75f, 0.45f, 1.0f};
    }
    return {0.7f, 0.7f, 0.7f, 1.0f};
}

void PluginLog::Receive(const std::string& line) {
    if (line.empty()) {
        return;
    }
    Sink sink;
    {
        BridgeState& s = State();
        std::lock_guard lock(s.logMutex);
        sink = s.consoleSink;
    }
    if (sink) {
        sink(line, ColorFor(line));
    }
}

} // namespace Nimbet
