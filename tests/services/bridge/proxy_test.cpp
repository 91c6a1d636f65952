#include "services/bridge/proxy.h"

#include <atomic>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/native/simulated_plugin.h"
#include "platform/testing/recording_plugin.h"
#include "platform/testing/world_fixture.h"
#include "services/bridge/plugin_log.h"

namespace Nimbet {
namespace {

using eng::LogCapture;
using eng::LogLevel;

// The shared recording plug-in: the test fills its table and delivers messages itself.
class ProxyTest : public eng::testing::WorldTest {
protected:
    ProxyTest() : plugin_(eng::testing::RecordingPlugin::Install()) {}
    // What the plug-in would send, from the calling thread.
    void Send(const std::string& method, const std::string& argument) {
        ASSERT_TRUE(plugin_.Send(method, argument)) << "no sink yet";
    }
    std::vector<std::string> Calls() { return plugin_.CallTexts(); }
    eng::testing::RecordingPlugin& plugin_;
};

TEST_F(ProxyTest, LogsItsStartAndEachServiceThatCannotBeFound) {
    plugin_.RemoveGetter("getPlayServices");
    plugin_.RemoveGetter("getPrivacy");
    LogCapture log;
    Proxy* proxy = Proxy::Initialize();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->SceneObject().Name(), "Nimbet");
    EXPECT_EQ(Proxy::Initialize(), proxy) << "a second call keeps the one bridge";
    ASSERT_GE(log.Entries().size(), 4u);
    EXPECT_EQ(log.Entries().front().text, "[Nimbet]Initializing Nimbet...");
    EXPECT_EQ(log.Entries().back().text, "[Nimbet]Initialized Nimbet");
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "[Nimbet] Error! Can't find field name com.quendal.nimbet.Nimbet->getPlayServices"));
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "[Nimbet] Error! Can't find field name com.quendal.nimbet.Nimbet->getPrivacy"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
    Step();
    EXPECT_NE(World().FindObject("Nimbet"), nullptr);
}

TEST_F(ProxyTest, AnswersTheDocumentedDefaultsWhenServicesAreAbsent) {
    plugin_.SetMainObjectMissing(true);
    Proxy::Initialize();
    EXPECT_TRUE(Proxy::Ad::IsOnline());
    EXPECT_FALSE(Proxy::Ad::IsReady("rewarded"));
    EXPECT_EQ(Proxy::RemoteConfig::GetRemoteConfigValue("level", "5"), std::nullopt);
    LogCapture log;
    Proxy::Ad::Show("rewarded", "place");
    Proxy::Analytics::LogEvent("firebase", "e", "{}");
    Proxy::Rate::Show();
    Proxy::Sharing::ShareText("t");
    EXPECT_TRUE(log.Contains("objectRateApp: null"));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ProxyTest, PassesCallsAndReadsAnswersOfPresentServices) {
    plugin_.SetAnswer("Ad.isOnline", "False");
    plugin_.SetAnswer("Ad.isReady", "TRUE");
    plugin_.SetAnswer("RemoteConfig.getRemoteConfigValue", "12");
    Proxy::Initialize();
    EXPECT_FALSE(Proxy::Ad::IsOnline());
    EXPECT_TRUE(Proxy::Ad::IsReady("interstitial"));
    EXPECT_EQ(Proxy::RemoteConfig::GetRemoteConfigValue("level", "5"), "12");
    LogCapture log;
    Proxy::Ad::Show("rewarded", "double_coins");
    Proxy::Analytics::LogEvent("firebase,yandex", "level_start", R"({"level":1})");
    Proxy::Analytics::SetUserProperty("market", "google");
    Proxy::Rate::Show();
    Proxy::Sharing::ShareFile("/p.png", "look");
    EXPECT_TRUE(log.Contains("objectRateApp: RateApp"));
    const std::vector<std::string> expected = {
        "Ad.isOnline()",
        "Ad.isReady(interstitial)",
        "RemoteConfig.getRemoteConfigValue(level,5)",
        "Ad.show(rewarded,double_coins)",
        R"(Analytics.logEvent(firebase,yandex,level_start,{"level":1}))",
        "Analytics.setUserProperty(market,google)",
        "RateApp.show()",
        "Sharing.shareFile(/p.png,look)",
    };
    EXPECT_EQ(Calls(), expected);
}

TEST_F(ProxyTest, RaisesEachCallbackAsItsEventOnTheNextFrame) {
    Proxy::Initialize();
    std::vector<std::string> raised;
    Proxy::Events::OnAdClosed = [&](const std::string& a) { raised.push_back("AdClosed " + a); };
    Proxy::Events::OnRemoteConfigFetched = [&](const std::string& a) { raised.push_back("Fetched " + a); };
    Proxy::Events::OnRemoteConfigFailed = [&] { raised.push_back("Failed"); };
    Proxy::Events::OnPlayServiceSigninResult = [&](bool b) { raised.push_back("Signin " + std::to_string(b)); };
    Proxy::Events::OnPlayServiceSaveResult = [&](bool b) { raised.push_back("Save " + std::to_string(b)); };
    Proxy::Events::OnPlayServiceLoadData = [&](const std::string& a) { raised.push_back("Load " + a); };
    Proxy::Events::OnRateAppResult = [&](bool b) { raised.push_back("Rate " + std::to_string(b)); };
    LogCapture log;
    const std::pair<const char*, const char*> sent[] = {
        {"OnAdClosed", R"({"displayed":"true"})"},
        {"OnRemoteConfigFetched", "{}"},
        {"OnRemoteConfigFetchFailed", ""},
        {"OnSignInResult", "True"},
        {"OnSaveResult", "TRUE"},
        {"OnLoadResult", "data"},
        {"OnRateAppResult", "yes"},
        {"OnRateAppResult", ""},
        {"OnRateAppResult", "true"},
    };
    for (const auto& [method, argument] : sent) {
        Send(method, argument);
    }
    EXPECT_TRUE(raised.empty()) << "nothing runs on the calling thread";
    Step();
    const std::vector<std::string> expected = {
        R"(AdClosed {"displayed":"true"})",
        "Fetched {}",
        "Failed",
        "Signin 1",
        "Save 1",
        "Load data",
        "Rate 0",
        "Rate 0",
        "Rate 1",
    };
    EXPECT_EQ(raised, expected);
    EXPECT_TRUE(log.Contains(LogLevel::Info, R"([Nimbet] OnAdClosed : {"displayed":"true"})"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Nimbet] OnRemoteConfigFetchFailed : "));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Nimbet] OnLoadResult : data"));
}

TEST_F(ProxyTest, CallsTheHandlerAssignedWhenTheCallbackRuns) {
    Proxy::Initialize();
    std::string got;
    Proxy::Events::OnAdClosed = [&](const std::string&) { got = "first"; };
    Send("OnAdClosed", "{}");
    Proxy::Events::OnAdClosed = [&](const std::string&) { got = "second"; };
    Step();
    EXPECT_EQ(got, "second");
}

TEST_F(ProxyTest, RunsCallbacksFromSeveralThreadsOnceEachInOrderOnTheMainThread) {
    Proxy::Initialize();
    constexpr int kThreads = 4;
    constexpr int kEach = 250;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> offMain{0};
    const std::thread::id mainThread = std::this_thread::get_id();
    Proxy::Events::OnPlayServiceLoadData = [&](const std::string& a) {
        if (std::this_thread::get_id() != mainThread) {
            ++offMain;
        }
        const auto colon = a.find(':');
        seen[std::stoi(a.substr(0, colon))].push_back(std::stoi(a.substr(colon + 1)));
    };
    eng::Log::SetStderrEnabled(false);
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                Send("OnLoadResult", std::to_string(t) + ":" + std::to_string(i));
            }
            ++finished;
        });
    }
    // Frames run while the threads send: every drain takes what has arrived so far.
    while (finished.load() < kThreads) {
        Step();
    }
    for (auto& th : threads) {
        th.join();
    }
    Step();
    EXPECT_EQ(offMain.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kEach)) << "thread " << t;
        for (int i = 0; i < kEach; ++i) {
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
        }
    }
}

TEST_F(ProxyTest, RunsACallbackQueuedByACallbackInTheSamePass) {
    Proxy::Initialize();
    std::vector<std::string> raised;
    Proxy::Events::OnAdClosed = [&](const std::string&) {
        raised.push_back("ad");
        Proxy::ReceiveMessage("OnRateAppResult", "true");
    };
    Proxy::Events::OnRateAppResult = [&](bool) { raised.push_back("rate"); };
    Send("OnAdClosed", "{}");
    Step();
    EXPECT_EQ(raised, (std::vector<std::string>{"ad", "rate"}));
}

TEST_F(ProxyTest, LogsAThrowingHandlerAndRunsTheRest) {
    Proxy::Initialize();
    bool rated = false;
    Proxy::Events::OnAdClosed = [](const std::string&) { throw std::runtime_error("handler broke"); };
    Proxy::Events::OnRateAppResult = [&](bool) { rated = true; };
    Send("OnAdClosed", "{}");
    Send("OnRateAppResult", "true");
    LogCapture log;
    Step();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "handler broke"));
    EXPECT_TRUE(rated);
}

TEST_F(ProxyTest, SendsPluginLogLinesToTheConsoleAtOnceColouredByTheirFirstLetter) {
    Proxy::Initialize();
    std::vector<std::pair<std::string, eng::Color>> lines;
    PluginLog::SetConsoleSink([&](const std::string& line, eng::Color c) { lines.emplace_back(line, c); });
    Send("OnLogReceived", "E failed");
    Send("OnLogReceived", "W careful");
    Send("OnLogReceived", "");
    Send("OnLogReceived", "I fine");
    ASSERT_EQ(lines.size(), 3u) << "not queued, and the empty line is dropped";
    EXPECT_EQ(lines[0].second, PluginLog::ColorFor("E"));
    EXPECT_EQ(lines[1].second, PluginLog::ColorFor("W"));
    EXPECT_EQ(lines[2].second, PluginLog::ColorFor("I"));
    EXPECT_NE(lines[0].second, lines[1].second);
    EXPECT_NE(lines[0].second, lines[2].second);
    EXPECT_NE(lines[1].second, lines[2].second);
}

TEST_F(ProxyTest, WarnsAboutAnUnknownCallbackAndQueuesNothing) {
    Proxy::Initialize();
    LogCapture log;
    Send("OnSomethingNew", "x");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "OnSomethingNew"));
    Step();
}

// The bridge over the simulated plug-in, as the game runs it.
class ProxyOverSimulation : public eng::testing::WorldTest {
protected:
    ProxyOverSimulation() {
        eng::SimulatedPluginSettings settings;
        settings.manualClock = true;
        settings.loadBehaviourFiles = false;
        auto plugin = std::make_unique<eng::SimulatedPlugin>(settings);
        plugin_ = plugin.get();
        eng::NativePlugin::Install(std::move(plugin));
    }
    // Moves the plug-in's clock, lets it answer, then runs a frame.
    void Advance(double seconds) {
        plugin_->AdvanceClock(seconds);
        plugin_->WaitUntilIdle();
        Step();
    }
    eng::SimulatedPlugin* plugin_;
};

TEST_F(ProxyOverSimulation, FindsEveryServiceOfTheSimulatedPlugin) {
    LogCapture log;
    Proxy::Initialize();
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(ProxyOverSimulation, ReportsAnAdThatDoesNotFill) {
    eng::SimulationBehaviour b;
    b.ads.rewarded.fill = false;
    plugin_->SetBehaviour(b);
    Proxy::Initialize();
    EXPECT_FALSE(Proxy::Ad::IsReady("rewarded"));
    std::string closed;
    Proxy::Events::OnAdClosed = [&](const std::string& a) { closed = a; };
    Proxy::Ad::Show("rewarded", "place");
    Advance(0);
    EXPECT_EQ(closed, R"({"displayed":"false","reward_earned":"false"})");
}

TEST_F(ProxyOverSimulation, FetchesAfterTheDelayOnceTheFailuresAreUsedUp) {
    eng::SimulationBehaviour b;
    b.remoteConfig.delaySeconds = 2.0;
    b.remoteConfig.failures = 1;
    b.remoteConfig.values["level"] = eng::json::Value("12");
    plugin_->SetBehaviour(b);
    Proxy::Initialize();
    std::vector<std::string> raised;
    Proxy::Events::OnRemoteConfigFailed = [&] { raised.push_back("failed"); };
    Proxy::Events::OnRemoteConfigFetched = [&](const std::string& a) { raised.push_back(a); };
    Proxy::RemoteConfig::FetchRemoteConfig();
    Advance(2.0);
    EXPECT_EQ(raised, std::vector<std::string>{"failed"});
    Proxy::RemoteConfig::FetchRemoteConfig();
    Advance(1.5);
    EXPECT_EQ(raised.size(), 1u) << "still waiting for the delay";
    Advance(0.5);
    EXPECT_EQ(raised, (std::vector<std::string>{"failed", R"({"level":"12"})"}));
    EXPECT_EQ(Proxy::RemoteConfig::GetRemoteConfigValue("level", "5"), "12");
}

} // namespace
} // namespace Nimbet
