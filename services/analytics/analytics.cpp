#include "services/analytics/analytics.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "platform/base/ascii.h"
#include "platform/core/startup.h"
#include "platform/core/static_reset.h"
#include "platform/core/time.h"
#include "platform/math/mathf.h"
#include "services/analytics/analytics_names.h"
#include "services/analytics/report_scrubber.h"
#include "services/analytics/send_gate.h"
#include "services/bridge/proxy.h"
#include "services/loader/loader.h"

namespace Infrastructure {

namespace Names = AnalyticsNames;

std::function<Analytics::Params()> Analytics::OnDefaulParams;
std::function<std::int32_t()> Analytics::SessionNumberSource;

namespace {

constexpr std::size_t kCacheCapacity = 16;
constexpr std::size_t kUniquesCapacity = 64;
constexpr double kFlushIntervalSeconds = 1.0; // real time

// One currency event waiting for the flush; the key is (event, item, currency, providers).
struct CacheItem {
    Analytics::Provider providers = Analytics::Provider::Default;
    std::string eventName;
    std::string item;
    std::string currency;
    std::int32_t value = 0;
};

struct AnalyticsState {
    bool initialized = false;
    bool startTimeSet = false;
    double startTime = 0; // real time since start when the event builder was first used
    std::vector<std::string> uniques;
    std::vector<CacheItem> cache; // in order of first use, like the original map's enumeration
    eng::LogSinkToken logSink;
    std::uint64_t generation = 0; // a flush loop of an earlier world stops when this changes
};

AnalyticsState& State() {
    static AnalyticsState* state = [] {
        auto* s = new AnalyticsState();
        s->uniques.reserve(kUniquesCapacity);
        s->cache.reserve(kCacheCapacity);
        eng::RegisterStaticReset([s] {
            const std::uint64_t generation = s->generation + 1;
            s->logSink.Reset();
            *s = AnalyticsState();
            s->generation = generation;
            Analytics::OnDefaulParams = nullptr;
            Analytics::SessionNumberSource = nullptr;
            SendGate::Instance().Reset();
        });
        return s;
    }();
    return *state;
}

std::string ExceptionText(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}

void LogFailure(std::string_view what) {
    eng::Log::Error(std::string(Names::kLogPrefix) + " " + std::string(what) + ": " +
                    ExceptionText(std::current_exception()));
}

// Hands a finished event to the plug-in. The caller holds the send lock.
void SendNow(const std::string& eventName, const std::string& json, Analytics::Provider providers) {
    const std::string names = Analytics::ProviderNames(providers);
    Nimbet::Proxy::Analytics::LogEvent(names, eventName, json);
    eng::Log::Info(std::string(Names::kLogPrefix) + " LogEvent " + names + " " + eventName + " " + json);
}

void SendReport(const CrashReport& report) {
    try {
        Analytics::Jsoner json;
        const ReportScrubber& scrubber = ReportScrubber::ForThisProcess();
        json.Add(Names::kCrashType, report.type).Add(Names::kCrashDescription, scrubber.Scrub(report.description));
        for (std::size_t i = 0; i < report.callStack.size(); ++i) {
            json.Add(std::string(Names::kCrashStackPrefix) + std::to_string(i), scrubber.Scrub(report.callStack[i]));
        }
        SendNow(std::string(Names::kCrashEvent), json.GetJsonAndClear(), Analytics::Provider::Default);
    } catch (...) {
        LogFailure("Crash report failed"); // dropped by the gate: this thread is sending a report
    }
}

void Enqueue(std::string_view kind, const std::string& item, const std::string& currency, std::int32_t value,
             Analytics::Provider providers) {
    AnalyticsState& s = State();
    for (CacheItem& c : s.cache) {
        if (c.eventName == kind && c.item == item && c.currency == currency && c.providers == providers) {
            // Several large earns within one second must not wrap the sum.
            c.value = eng::Mathf::SaturatingAdd(c.value, value);
            return;
        }
    }
    s.cache.push_back(CacheItem{providers, std::string(kind), item, currency, value});
}

eng::Task<> FlushLoop(std::uint64_t generation) {
    for (;;) {
        if (State().generation != generation) {
            co_return;
        }
        Analytics::Resources::Flush();
        SendGate::Instance().DrainIfIdle();
        co_await eng::WaitForSecondsRealtime{kFlushIntervalSeconds};
    }
}

std::string CrossId(const std::string& name) {
    std::string id;
    id.reserve(name.size());
    for (char c : name) {
        if (c == ' ') {
            continue;
        }
        id += eng::AsciiLower(c);
    }
    return id;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Design

void Analytics::Design::NewEvent(Provider providers, const std::string& eventName, bool appendDefaults,
                                 const Params& params) {
    State();
    SendGate::Instance().Run([&] {
        try {
            Jsoner json;
            json.AddParams(params);
            if (appendDefaults) {
                AppendDefaults(json);
            }
            SendNow(eventName, json.GetJsonAndClear(), providers);
        } catch (...) {
            LogFailure("NewEvent " + eventName + " failed");
        }
    });
}

void Analytics::Design::NewUniqueEvent(Provider providers, const std::string& eventName, bool appendDefaults,
                                       const Params& params) {
    AnalyticsState& s = State();
    bool first = false;
    SendGate::Instance().Run([&] {
        if (std::find(s.uniques.begin(), s.uniques.end(), eventName) == s.uniques.end()) {
            s.uniques.push_back(eventName);
            first = true;
        }
    });
    if (first) {
        NewEvent(providers, eventName, appendDefaults, params);
    }
}

void Analytics::Design::NewEvent(const std::string& eventName, const std::string& jsonParams, Provider providers) {
    State();
    SendGate::Instance().Run([&] {
        try {
            SendNow(eventName, jsonParams, providers);
        } catch (...) {
            LogFailure("NewEvent " + eventName + " failed");
        }
    });
}

void Analytics::Design::UpdateDefaultParams() {
    State();
    SendGate::Instance().Run([&] {
        try {
            Jsoner json;
            AppendDefaults(json);
            Nimbet::Proxy::Analytics::UpdateDefaultParams(json.GetJsonAndClear());
        } catch (...) {
            LogFailure("UpdateDefaultParams failed");
        }
    });
}

void Analytics::Design::AppendDefaults(Jsoner& json) {
    AnalyticsState& s = State();
    if (OnDefaulParams) {
        try {
            json.AddParams(OnDefaulParams());
        } catch (...) {
            LogFailure("OnDefaulParams failed");
        }
    }
    const std::int32_t sessions = SessionNumberSource ? SessionNumberSource() : 0;
    json.Add(Names::kSessionNumber, sessions);
    const double now = eng::Time::RealtimeSinceStartup();
    if (!s.startTimeSet) {
        s.startTimeSet = true;
        s.startTime = now;
    }
    json.Add(Names::kSessionTime, static_cast<std::int32_t>(std::max(0.0, std::floor(now - s.startTime))));
    json.Add(Names::kInternet, Nimbet::Proxy::Ad::IsOnline() ? Names::kOnline : Names::kOffline);
}

// ---------------------------------------------------------------------------------------------
// Level, currencies, cross promotion, rating, user properties

void Analytics::Level::Start(Provider providers, const Params& params) {
    Design::NewEvent(providers, std::string(Names::kLevelStart), true, params);
}

void Analytics::Level::End(Provider providers, const Params& params) {
    Design::NewEvent(providers, std::string(Names::kLevelEnd), true, params);
}

void Analytics::Resources::Earn(const std::string& item, const std::string& currency, std::int32_t value,
                                Provider providers) {
    Enqueue(Names::kEarnVirtualCurrency, item, currency, value, providers);
}

void Analytics::Resources::Spend(const std::string& item, const std::string& currency, std::int32_t value,
                                 Provider providers) {
    Enqueue(Names::kSpendVirtualCurrency, item, currency, value, providers);
}

void Analytics::Resources::Flush() {
    std::vector<CacheItem> due;
    due.swap(State().cache); // anything earned while these are sent waits for the next second
    State().cache.reserve(kCacheCapacity);
    for (const CacheItem& c : due) {
        Design::NewEvent(c.providers, c.eventName, true,
                         {Names::kCurrency, c.currency, Names::kValue, c.value, Names::kItemCategory, c.item});
    }
}

std::size_t Analytics::Resources::PendingCount() {
    return State().cache.size();
}

void Analytics::Ad::Cross::Show(const std::string& name, Provider providers) {
    Design::NewEvent(providers, std::string(Names::kAdCrossShow), true, {Names::kCrossId, CrossId(name)});
}

void Analytics::Ad::Cross::Clicked(const std::string& name, Provider providers) {
    Design::NewEvent(providers, std::string(Names::kAdCrossClick), true, {Names::kCrossId, CrossId(name)});
}

void Analytics::RateUs(std::int32_t rate) {
    Design::NewEvent(Provider::Default | Provider::Yandex, std::string(Names::kRateUs), false,
                     {Names::kRateResult, rate});
}

void Analytics::SetUserProperty(const std::string& key, const std::string& value) {
    State();
    SendGate::Instance().Run([&] {
        try {
            eng::Log::Info(std::string(Names::kLogPrefix) + " SetUserProperty " + key + " : " + value);
            Nimbet::Proxy::Analytics::SetUserProperty(key, value);
        } catch (...) {
            LogFailure("SetUserProperty " + key + " failed");
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Crash reports

void Analytics::Crash::Report(const std::string& type, const std::string& description,
                              const std::vector<std::string>& callStack) {
    SendGate::Instance().Submit(CrashReport{type, description, callStack});
}

void Analytics::Crash::OnLogMessage(const eng::LogMessage& message) {
    if (message.level == eng::LogLevel::Info) {
        return;
    }
    const std::string_view type =
        message.level == eng::LogLevel::Error ? Names::kCrashTypeException : Names::kCrashTypeWarning;
    SendGate::Instance().Submit(
        CrashReport{std::string(type), std::string(message.text), SplitStack(message.stackTrace)});
}

std::vector<std::string> Analytics::Crash::SplitStack(std::string_view stackTrace) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= stackTrace.size()) {
        std::size_t end = stackTrace.find('\n', start);
        if (end == std::string_view::npos) {
            end = stackTrace.size();
        }
        if (end > start) {
            lines.emplace_back(stackTrace.substr(start, end - start));
        }
        start = end + 1;
    }
    return lines;
}

std::size_t Analytics::Crash::DroppedCount() {
    return SendGate::Instance().DroppedCount();
}

// ---------------------------------------------------------------------------------------------
// Start-up

void Analytics::Initialize() {
    AnalyticsState& s = State();
    if (s.initialized) {
        return;
    }
    s.initialized = true;
    eng::Log::Info(std::string(Names::kLogPrefix) + " Initialized");
    SendGate::Instance().SetReportSender(&SendReport);
    s.startTimeSet = true;
    s.startTime = eng::Time::RealtimeSinceStartup();
    Loader::AddPreloadAction(Names::kPreloadFetchOrder, &Analytics::PreloadFetch);
    Loader::AddPostloadAction(Names::kPostloadUserPropertiesOrder, &Analytics::PostloadUserProperties);
    s.logSink = eng::Log::AddSink(&Crash::OnLogMessage);
    static_cast<void>(FlushLoop(s.generation));
}

bool Analytics::Initialized() {
    return State().initialized;
}

void Analytics::RegisterStartupHooks() {
    eng::Startup::Add(eng::StartupPhase::BeforeSceneLoad, "Analytics.Initialize", &Analytics::Initialize);
}

eng::Task<> Analytics::PreloadFetch() {
    static_cast<void>(RemoteConfig::WaitAndFetchRemoteConfig(0)); // not awaited: the fetch answers later
    co_await eng::NextFrame{};
}

eng::Task<> Analytics::PostloadUserProperties() {
    SetUserProperty(std::string(Names::kMarketProperty), std::string(Names::kMarketValue));
    SetUserProperty(std::string(Names::kAppTypeProperty), std::string(Names::kAppTypeValue));
    eng::Log::Info(std::string(Names::kLogPrefix) + " Wait for remote config...");
    const double start = eng::Time::GetTime();
    while (RemoteConfig::Status() == RemoteConfig::State::Fetching &&
           eng::Time::GetTime() - start < Names::kRemoteConfigWaitSeconds) {
        co_await eng::NextFrame{};
    }
}

} // namespace Infrastructure
