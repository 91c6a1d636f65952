#include <charconv>
#include <cmath>
#include <exception>

#include "framework/helpers/basic_ex.h"
#include "platform/base/log.h"
#include "platform/core/static_reset.h"
#include "services/analytics/analytics.h"
#include "services/analytics/analytics_names.h"
#include "services/analytics/remote_config_names.h"
#include "services/analytics/send_gate.h"
#include "services/bridge/proxy.h"

namespace Infrastructure {

namespace {

struct RemoteConfigState {
    Analytics::RemoteConfig::State state = Analytics::RemoteConfig::State::Fetching;
    std::int32_t tries = 0;
};

RemoteConfigState& Remote() {
    static RemoteConfigState* state = [] {
        auto* s = new RemoteConfigState();
        eng::RegisterStaticReset([s] { *s = RemoteConfigState(); });
        return s;
    }();
    return *state;
}

std::string Prefix() {
    return std::string(AnalyticsNames::kLogPrefix);
}

void LogLookup(const std::string& key, std::string_view defaultText) {
    eng::Log::Info(Prefix() + " GetRemoteConfigValue " + key + " : " + std::string(defaultText));
}

void LogCallFailure(const std::string& key) {
    std::string what = "unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    eng::Log::Error(Prefix() + " GetRemoteConfigValue " + key + " failed: " + what);
}

// The plug-in's answer, or none for an absent service, a null answer or a failing call (logged).
std::optional<std::string> Ask(const std::string& key, const std::string& defaultText) {
    try {
        return Nimbet::Proxy::RemoteConfig::GetRemoteConfigValue(key, defaultText);
    } catch (...) {
        LogCallFailure(key);
        return std::nullopt;
    }
}

} // namespace

Analytics::RemoteConfig::State Analytics::RemoteConfig::Status() {
    return Remote().state;
}

std::int32_t Analytics::RemoteConfig::Tries() {
    return Remote().tries;
}

std::string Analytics::RemoteConfig::Get(const std::string& key, const std::string& defaultValue) {
    LogLookup(key, defaultValue);
    return Ask(key, defaultValue).value_or(defaultValue);
}

std::int32_t Analytics::RemoteConfig::Get(const std::string& key, std::int32_t defaultValue) {
    char buffer[16];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, defaultValue);
    const std::string defaultText(buffer, written.ptr);
    LogLookup(key, defaultText);
    return Torvik::BasicEx::ToInt(Ask(key, defaultText), defaultValue);
}

float Analytics::RemoteConfig::Get(const std::string& key, float defaultValue) {
    const std::string defaultText = Jsoner::FormatNumber(defaultValue);
    LogLookup(key, defaultText);
    const float value = Torvik::BasicEx::ToFloat(Ask(key, defaultText), defaultValue);
    return std::isfinite(value) ? value : defaultValue;
}

eng::Task<> Analytics::RemoteConfig::WaitAndFetchRemoteConfig(double delay) {
    if (delay > 0) {
        co_await eng::WaitForSecondsRealtime{delay};
    }
    ++Remote().tries;
    Nimbet::Proxy::Events::OnRemoteConfigFetched = &RemoteConfig::OnReceived;
    Nimbet::Proxy::Events::OnRemoteConfigFailed = &RemoteConfig::OnFailed;
    eng::Log::Info(Prefix() + " FetchRemoteConfig...");
    try {
        Nimbet::Proxy::RemoteConfig::FetchRemoteConfig();
    } catch (const std::exception& e) {
        eng::Log::Error(Prefix() + " FetchRemoteConfig failed: " + e.what());
    }
}

void Analytics::RemoteConfig::OnReceived(const std::string& json) {
    Remote().state = State::Received;
    eng::Log::Info(Prefix() + " Remote config received :\n" + json);
    const std::string name = Get(std::string(RemoteConfigNames::kAbTestName), std::string());
    const std::string variant = Get(std::string(RemoteConfigNames::kAbTestVariant), std::string());
    if (!name.empty() && !variant.empty()) {
        // Straight to the plug-in, without the SetUserProperty log line.
        SendGate::Instance().Run([&] {
            try {
                Nimbet::Proxy::Analytics::SetUserProperty(name + std::string(RemoteConfigNames::kAbTestPropertySuffix),
                                                          variant);
            } catch (const std::exception& e) {
                eng::Log::Error(Prefix() + " setUserProperty failed: " + e.what());
            }
        });
    }
}

void Analytics::RemoteConfig::OnFailed() {
    eng::Log::Info(Prefix() + " Failed to fetch remote config!");
    if (Remote().tries < RemoteConfigNames::kMaxFetches) {
        static_cast<void>(WaitAndFetchRemoteConfig(RemoteConfigNames::kRetryDelaySeconds));
    } else {
        Remote().state = State::Failed;
    }
}

} // namespace Infrastructure
