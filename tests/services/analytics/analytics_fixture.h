#pragma once
// A native plug-in for the analytics tests: it records every call (from any thread), answers the
// ad service's "isOnline" and the remote-configuration lookups from a script, and answers each
// "fetchRemoteConfig" with the next scripted result through the message sink, as the real plug-in
// does from its own thread.

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/time.h"
#include "platform/data/json_reader.h"
#include "platform/native/native_plugin.h"
#include "platform/testing/world_fixture.h"
#include "services/analytics/analytics.h"
#include "services/bridge/proxy.h"

namespace Infrastructure::testing {

struct PluginCall {
    std::string service;
    std::string method;
    std::vector<std::string> args;
    double realTime = 0; // when the call was made (main-thread calls only; 0 from workers)
};

struct SentEvent {
    std::string providers;
    std::string name;
    std::string json;
};

// What the fake answers; the test fills it before Initialize, the fake reads it on the main thread.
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

class FakeRecorder {
public:
    void Record(PluginCall call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::vector<PluginCall> Calls(std::string_view method = {}) const {
        std::lock_guard lock(mutex_);
        std::vector<PluginCall> out;
        for (const PluginCall& c : calls_) {
            if (method.empty() || c.method == method) {
                out.push_back(c);
            }
        }
        return out;
    }
    std::vector<SentEvent> Events(std::string_view name = {}) const {
        std::vector<SentEvent> out;
        for (const PluginCall& c : Calls("logEvent")) {
            if (name.empty() || c.args[1] == name) {
                out.push_back({c.args[0], c.args[1], c.args[2]});
            }
        }
        return out;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<PluginCall> calls_;
};

struct FakeShared {
    FakeRecorder recorder;
    FakeScript script;
    eng::NativeMessageSink sink;
};

class FakeService : public eng::NativeObject {
public:
    FakeService(std::string name, std::shared_ptr<FakeShared> shared) : name_(std::move(name)), shared_(shared) {}

    std::optional<std::string> Call(std::string_view method, const std::vector<std::string>& args) override {
        const bool onMain = mainThread_ == std::this_thread::get_id();
        shared_->recorder.Record({name_, std::string(method), args, onMain ? eng::Time::realtimeSinceStartup() : 0.0});
        FakeScript& script = shared_->script;
        if (method == "logEvent" && !script.failingEvent.empty() && args[1] == script.failingEvent) {
            throw std::runtime_error("the analytics service refused " + args[1]);
        }
        if (method == "isOnline") {
            return script.online ? "true" : "false";
        }
        if (method == "getRemoteConfigValue") {
            auto it = script.values.find(args[0]);
            return it == script.values.end() ? std::optional<std::string>(args[1]) : it->second;
        }
        if (method == "fetchRemoteConfig" && !script.fetchAnswers.empty()) {
            std::optional<std::string> answer = script.fetchAnswers.front();
            script.fetchAnswers.pop_front();
            if (answer) {
                shared_->sink("Nimbet", "OnRemoteConfigFetched", *answer);
            } else {
                shared_->sink("Nimbet", "OnRemoteConfigFetchFailed", "");
            }
        }
        return std::nullopt;
    }
    std::shared_ptr<eng::NativeObject> GetObject(std::string_view) override { return nullptr; }
    std::string name() const override { return name_; }

private:
    std::string name_;
    std::shared_ptr<FakeShared> shared_;
    std::thread::id mainThread_ = std::this_thread::get_id();
};

class FakeMain : public eng::NativeObject {
public:
    explicit FakeMain(std::shared_ptr<FakeShared> shared) : shared_(std::move(shared)) {}
    std::optional<std::string> Call(std::string_view, const std::vector<std::string>&) override { return std::nullopt; }
    std::shared_ptr<eng::NativeObject> GetObject(std::string_view getter) override {
        if (getter == "getRemoteConfig" && !shared_->script.remoteConfigPresent) {
            return nullptr;
        }
        return std::make_shared<FakeService>(std::string(getter), shared_);
    }
    std::string name() const override { return "fake.Nimbet"; }

private:
    std::shared_ptr<FakeShared> shared_;
};

class FakePlugin : public eng::NativePlugin {
public:
    explicit FakePlugin(std::shared_ptr<FakeShared> shared) : shared_(std::move(shared)) {}
    std::shared_ptr<eng::NativeObject> CreateObject(std::string_view) override {
        return std::make_shared<FakeMain>(shared_);
    }
    void SetMessageSink(eng::NativeMessageSink sink) override { shared_->sink = std::move(sink); }

private:
    std::shared_ptr<FakeShared> shared_;
};

// A headless world with the fake plug-in behind the bridge.
class AnalyticsTest : public eng::testing::WorldTest {
protected:
    AnalyticsTest() : shared_(std::make_shared<FakeShared>()) {}

    FakeScript& script() { return shared_->script; }
    FakeRecorder& plugin() { return shared_->recorder; }

    // Installs the fake and creates the bridge; analytics itself is initialised only when asked.
    void StartBridge() {
        eng::NativePlugin::Install(std::make_unique<FakePlugin>(shared_));
        Nimbet::Proxy::Initialize();
    }
    void StartAll() {
        StartBridge();
        Analytics::Initialize();
    }

    static eng::json::Value Parsed(const std::string& json) {
        eng::ResultOf<eng::json::Value> doc = eng::json::Parse(json);
        EXPECT_TRUE(doc) << json << ": " << doc.message();
        return doc ? *doc : eng::json::Value();
    }
    // Member names of a JSON object text, in order.
    static std::vector<std::string> Keys(const std::string& json) {
        std::vector<std::string> keys;
        eng::json::Value doc = Parsed(json);
        if (doc.isObject()) {
            for (const eng::json::Member& m : doc.members()) {
                keys.push_back(m.name);
            }
        }
        return keys;
    }

private:
    std::shared_ptr<FakeShared> shared_;
};

} // namespace Infrastructure::testing
