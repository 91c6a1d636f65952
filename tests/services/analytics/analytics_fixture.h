#pragma once
// A headless world for the analytics tests, with the shared recording plug-in behind the bridge. The
// plug-in answers the ad service's "isOnline" and the remote-configuration lookups from a script, and
// answers each "fetchRemoteConfig" with the next scripted result through the message sink, as the
// real plug-in does from its own thread.

#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/data/json_reader.h"
#include "platform/testing/recording_plugin.h"
#include "platform/testing/world_fixture.h"
#include "services/analytics/analytics.h"
#include "services/bridge/proxy.h"

namespace Infrastructure::testing {

using PluginCall = eng::testing::RecordedCall;

struct SentEvent {
    std::string providers;
    std::string name;
    std::string json;
};

// What the plug-in answers; the test fills it before Initialize, the answers read it when called.
struct FakeScript {
    bool online = true;
    bool remoteConfigPresent = true;
    // Lookups: a key with none answers null; a missing key answers the default text.
    std::map<std::string, std::optional<std::string>> values;
    // One entry per fetch, in order: a JSON text for success, none for failure. Past the end a fetch
    // gets no answer at all.
    std::deque<std::optional<std::string>> fetchAnswers;
    // "logEvent" of this event name throws (after being recorded).
    std::string failingEvent;
};

// The recorded calls, read as analytics events.
class SentCalls {
public:
    explicit SentCalls(eng::testing::RecordingPlugin& plugin) : plugin_(&plugin) {}
    std::vector<PluginCall> Calls(std::string_view method = {}) const { return plugin_->Calls(method); }
    std::vector<SentEvent> Events(std::string_view name = {}) const {
        std::vector<SentEvent> out;
        for (const PluginCall& c : Calls("logEvent")) {
            if (name.empty() || c.args[1] == name) {
                out.push_back({c.args[0], c.args[1], c.args[2]});
            }
        }
        return out;
    }
    void Clear() const { plugin_->ClearCalls(); }

private:
    eng::testing::RecordingPlugin* plugin_;
};

class AnalyticsTest : public eng::testing::WorldTest {
protected:
    AnalyticsTest() { InstallPlugin(); }

    // Installs a fresh recording plug-in with the scripted answers; a test that resets the world's
    // statics (which drops the installed plug-in) calls it again.
    void InstallPlugin() {
        plugin_ = &eng::testing::RecordingPlugin::Install();
        plugin_->SetAnswer("Ad.isOnline", [this](const std::vector<std::string>&) -> std::optional<std::string> {
            return script_.online ? "true" : "false";
        });
        plugin_->SetAnswer("RemoteConfig.getRemoteConfigValue",
                           [this](const std::vector<std::string>& args) -> std::optional<std::string> {
                               auto it = script_.values.find(args[0]);
                               return it == script_.values.end() ? std::optional<std::string>(args[1]) : it->second;
                           });
        plugin_->SetAnswer("RemoteConfig.fetchRemoteConfig",
                           [this](const std::vector<std::string>&) -> std::optional<std::string> {
                               if (script_.fetchAnswers.empty()) {
                                   return std::nullopt;
                               }
                               std::optional<std::string> answer = script_.fetchAnswers.front();
                               script_.fetchAnswers.pop_front();
                               if (answer) {
                                   plugin_->Send("OnRemoteConfigFetched", *answer);
                               } else {
                                   plugin_->Send("OnRemoteConfigFetchFailed", "");
                               }
                               return std::nullopt;
                           });
        plugin_->SetAnswer("Analytics.logEvent",
                           [this](const std::vector<std::string>& args) -> std::optional<std::string> {
                               if (!script_.failingEvent.empty() && args[1] == script_.failingEvent) {
                                   throw std::runtime_error("the analytics service refused " + args[1]);
                               }
                               return std::nullopt;
                           });
    }

    FakeScript& Script() { return script_; }
    SentCalls Plugin() { return SentCalls(*plugin_); }

    // Creates the bridge over the plug-in; analytics itself is initialised only when asked.
    void StartBridge() {
        if (!script_.remoteConfigPresent) {
            plugin_->RemoveGetter("getRemoteConfig");
        }
        Nimbet::Proxy::Initialize();
    }
    void StartAll() {
        StartBridge();
        Analytics::Initialize();
    }

    static eng::json::Value Parsed(const std::string& json) {
        eng::ResultOf<eng::json::Value> doc = eng::json::Parse(json);
        EXPECT_TRUE(doc) << json << ": " << doc.Message();
        return doc ? *doc : eng::json::Value();
    }
    // Member names of a JSON object text, in order.
    static std::vector<std::string> Keys(const std::string& json) {
        std::vector<std::string> keys;
        eng::json::Value doc = Parsed(json);
        if (doc.IsObject()) {
            for (const eng::json::Member& m : doc.Members()) {
                keys.push_back(m.name);
            }
        }
        return keys;
    }

private:
    FakeScript script_;
    eng::testing::RecordingPlugin* plugin_ = nullptr;
};

} // namespace Infrastructure::testing
