#include "platform/native/simulated_plugin.h"

#include <condition_variable>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/component.h"
#include "platform/core/input.h"
#include "platform/core/time.h"
#include "platform/data/json_reader.h"
#include "platform/native/simulated_ad_overlay.h"
#include "platform/resources/resources.h"
#include "platform/storage/files.h"
#include "platform/testing/recording_plugin.h"
#include "platform/testing/world_fixture.h"

namespace eng {
namespace {

struct Message {
    std::string target;
    std::string method;
    std::string argument;
    std::thread::id thread;
};

// A simulated plug-in on a manual clock with a sink that records what it is sent.
class SimulatedPluginTest : public testing::WorldTest {
protected:
    SimulatedPluginTest() {
        SimulatedPluginSettings settings;
        settings.manualClock = true;
        settings.loadBehaviourFiles = false;
        plugin_ = std::make_unique<SimulatedPlugin>(settings);
        plugin_->SetMessageSink([this](const std::string& target, const std::string& method, const std::string& arg) {
            std::lock_guard lock(mutex_);
            messages_.push_back({target, method, arg, std::this_thread::get_id()});
        });
    }

    std::shared_ptr<NativeObject> Service(const char* getter) {
        auto main = plugin_->CreateObject(SimulatedPlugin::kClassName);
        return main ? main->GetObject(getter) : nullptr;
    }

    // Advances the plug-in's clock and waits until it has sent what fell due.
    std::vector<Message> Advance(double seconds) {
        plugin_->AdvanceClock(seconds);
        plugin_->WaitUntilIdle();
        std::lock_guard lock(mutex_);
        return std::exchange(messages_, {});
    }

    // The sink's storage is declared first so that it outlives the plug-in, whose worker may still be
    // answering (a closing advertisement, say) when a test ends.
    std::mutex mutex_;
    std::vector<Message> messages_;
    std::unique_ptr<SimulatedPlugin> plugin_;
};

TEST_F(SimulatedPluginTest, AnswersOnlyItsOwnClassAndLeavesOutAbsentServices) {
    EXPECT_EQ(plugin_->CreateObject("com.example.Other"), nullptr);
    SimulationBehaviour b;
    b.absentServices = {"getPrivacy"};
    plugin_->SetBehaviour(b);
    auto main = plugin_->CreateObject(SimulatedPlugin::kClassName);
    ASSERT_NE(main, nullptr);
    for (const char* getter :
         {"getAd", "getAnalytics", "getRemoteConfig", "getPlayServices", "getRateApp", "getSharing"}) {
        EXPECT_NE(main->GetObject(getter), nullptr) << getter;
    }
    EXPECT_EQ(main->GetObject("getPrivacy"), nullptr);
    EXPECT_EQ(main->GetObject("getNothing"), nullptr);
}

TEST_F(SimulatedPluginTest, ClosesAdsAfterTheConfiguredTimeWithTheConfiguredResult) {
    struct Case {
        const char* type;
        bool online;
        bool fill;
        bool reward;
        bool ready;
        double closesAfter;
        const char* closed;
    };
    const Case cases[] = {
        {"interstitial", true, true, true, true, 3.0, R"({"displayed":"true","reward_earned":"false"})"},
        {"rewarded", true, true, true, true, 3.0, R"({"displayed":"true","reward_earned":"true"})"},
        {"rewarded", true, true, false, true, 3.0, R"({"displayed":"true","reward_earned":"false"})"},
        {"rewarded", true, false, true, false, 0.0, R"({"displayed":"false","reward_earned":"false"})"},
        {"interstitial", false, true, true, false, 0.0, R"({"displayed":"false","reward_earned":"false"})"},
    };
    auto ad = Service("getAd");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.fill ? " fill" : " no fill") + (c.online ? "" : " offline"));
        SimulationBehaviour b;
        b.ads.online = c.online;
        for (SimulatedAdKind* kind : {&b.ads.interstitial, &b.ads.rewarded}) {
            kind->fill = c.fill;
            kind->reward = c.reward;
            kind->showSeconds = 3.0;
        }
        plugin_->SetBehaviour(b);
        EXPECT_EQ(ad->Call("isOnline", {}), c.online ? "true" : "false");
        EXPECT_EQ(ad->Call("isReady", {c.type}), c.ready ? "true" : "false");
        EXPECT_EQ(ad->Call("show", {c.type, "place"}), std::nullopt);
        if (c.closesAfter > 0) {
            EXPECT_TRUE(Advance(c.closesAfter - 0.01).empty());
        }
        auto sent = Advance(0.01);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].target, "Nimbet");
        EXPECT_EQ(sent[0].method, "OnAdClosed");
        EXPECT_EQ(sent[0].argument, c.closed);
        EXPECT_NE(sent[0].thread, std::this_thread::get_id()) << "answers come from the plug-in's thread";
    }
}

TEST_F(SimulatedPluginTest, RefusesASecondShowWhileAnAdIsOpen) {
    auto ad = Service("getAd");
    ad->Call("show", {"interstitial", "a"});
    ad->Call("show", {"rewarded", "b"});
    auto first = Advance(0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].argument, R"({"displayed":"false","reward_earned":"false"})");
    auto second = Advance(plugin_->Behaviour().ads.interstitial.showSeconds);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].argument, R"({"displayed":"true","reward_earned":"false"})");
}

TEST_F(SimulatedPluginTest, FailsTheFetchTheConfiguredNumberOfTimesThenServesTheValues) {
    SimulationBehaviour b;
    b.remoteConfig.delaySeconds = 2.0;
    b.remoteConfig.failures = 2;
    b.remoteConfig.values["level"] = json::Value("12");
    b.remoteConfig.values["adcross"] = *json::Parse(R"({"a":[1,2]})");
    plugin_->SetBehaviour(b);
    auto rc = Service("getRemoteConfig");
    EXPECT_EQ(rc->Call("getRemoteConfigValue", {"level", "5"}), "5") << "before a fetch: the default";
    for (int attempt = 0; attempt < 2; ++attempt) {
        rc->Call("fetchRemoteConfig", {});
        EXPECT_TRUE(Advance(1.99).empty());
        auto sent = Advance(0.01);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "OnRemoteConfigFetchFailed");
        EXPECT_EQ(rc->Call("getRemoteConfigValue", {"level", "5"}), "5");
    }
    rc->Call("fetchRemoteConfig", {});
    auto sent = Advance(2.0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "OnRemoteConfigFetched");
    EXPECT_EQ(sent[0].argument, R"({"adcross":"{\"a\":[1,2]}","level":"12"})");
    EXPECT_EQ(rc->Call("getRemoteConfigValue", {"level", "5"}), "12");
    EXPECT_EQ(rc->Call("getRemoteConfigValue", {"adcross", ""}), R"({"a":[1,2]})");
    EXPECT_EQ(rc->Call("getRemoteConfigValue", {"missing", "7"}), "7");
}

TEST_F(SimulatedPluginTest, FailsEveryFetchWhenSetToFailForGood) {
    SimulationBehaviour b;
    b.remoteConfig.failForever = true;
    plugin_->SetBehaviour(b);
    auto rc = Service("getRemoteConfig");
    for (int attempt = 0; attempt < 5; ++attempt) {
        rc->Call("fetchRemoteConfig", {});
        auto sent = Advance(b.remoteConfig.delaySeconds);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "OnRemoteConfigFetchFailed");
    }
}

TEST_F(SimulatedPluginTest, AnswersTheRatingPromptAsConfigured) {
    for (bool result : {true, false}) {
        SimulationBehaviour b;
        b.rate.result = result;
        plugin_->SetBehaviour(b);
        Service("getRateApp")->Call("show", {});
        auto sent = Advance(b.rate.delaySeconds);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "OnRateAppResult");
        EXPECT_EQ(sent[0].argument, result ? "true" : "false");
    }
}

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST_F(SimulatedPluginTest, WritesEachAnalyticsCallAsOneJsonLine) {
    auto analytics = Service("getAnalytics");
    analytics->Call("logEvent", {"firebase,yandex", "level_start", R"({"level":3,"name":"a\"b"})"});
    analytics->Call("logEvent", {"", "broken", "{\"a\":"});
    analytics->Call("setUserProperty", {"market", "google"});
    analytics->Call("updateDefaultParams", {R"({"internet":"Online"})"});
    auto lines = ReadLines(Headless().DataDir() / SimulatedPlugin::kAnalyticsFileName);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(
        lines[0],
        R"({"call":"logEvent","providers":["firebase","yandex"],"event":"level_start","params":{"level":3,"name":"a\"b"}})");
    EXPECT_EQ(lines[1], R"({"call":"logEvent","providers":[],"event":"broken","params":"{\"a\":"})");
    EXPECT_EQ(lines[2], R"({"call":"setUserProperty","key":"market","value":"google"})");
    EXPECT_EQ(lines[3], R"({"call":"updateDefaultParams","params":{"internet":"Online"}})");
}

TEST_F(SimulatedPluginTest, KeepsAnalyticsLinesWholeUnderCallsFromSeveralThreads) {
    auto analytics = Service("getAnalytics");
    constexpr int kThreads = 4;
    constexpr int kCalls = 200;
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string big(500, static_cast<char>('a' + t));
            for (int i = 0; i < kCalls; ++i) {
                analytics->Call("logEvent", {"firebase", "e" + std::to_string(t),
                                             "{\"i\":" + std::to_string(i) + ",\"pad\":\"" + big + "\"}"});
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    auto lines = ReadLines(Headless().DataDir() / SimulatedPlugin::kAnalyticsFileName);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kCalls));
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : lines) {
        auto parsed = json::Parse(line);
        ASSERT_TRUE(parsed) << parsed.Message();
        const int t = parsed->Find("event")->AsString()[1] - '0';
        EXPECT_EQ(parsed->Find("params")->Find("i")->AsInt64(), next[t]++) << "one thread's calls keep their order";
    }
}

TEST_F(SimulatedPluginTest, CopiesSharedFilesIntoTheSharedFolderOnly) {
    const std::filesystem::path source = Headless().DataDir() / "picture.png";
    ASSERT_TRUE(WriteAllText(source, "png bytes"));
    auto sharing = Service("getSharing");
    sharing->Call("shareFile", {source.string(), "look"});
    sharing->Call("shareText", {"hello"});
    Log::Info("a line for the shared log");
    sharing->Call("shareLog", {});
    const std::filesystem::path shared = Headless().DataDir() / SimulatedPlugin::kSharedFolder;
    EXPECT_EQ(*ReadAllText(shared / "picture.png"), "png bytes");
    EXPECT_EQ(*ReadAllText(shared / "picture.png.txt"), "look");
    EXPECT_EQ(*ReadAllText(shared / "text.txt"), "hello");
    EXPECT_NE(ReadAllText(shared / "log.txt")->find("a line for the shared log"), std::string::npos);
    sharing->Call("shareText", {"again"});
    EXPECT_EQ(*ReadAllText(shared / "text-1.txt"), "again") << "an earlier share is kept";
}

TEST_F(SimulatedPluginTest, LetsTheViewerCloseAnInteractiveAdOnceTheCountdownEnds) {
    SimulatedPlugin::SetInteractiveAds(true);
    SimulationBehaviour b;
    b.ads.rewarded.showSeconds = 2.0;
    plugin_->SetBehaviour(b);
    Service("getAd")->Call("show", {"rewarded", "double_coins"});
    auto* overlay = World().FindObjectOfType<SimulatedAdOverlay>();
    ASSERT_NE(overlay, nullptr);
    Time::SetTimeScale(0); // the game freezes during an ad; the countdown does not
    Step(60, 1.0 / 60.0);
    EXPECT_FALSE(overlay->CloseShown());
    overlay->Close();
    EXPECT_TRUE(Advance(10).empty()) << "neither the close button nor the clock closes it early";
    Step(61, 1.0 / 60.0);
    ASSERT_TRUE(overlay->CloseShown());
    overlay->Close();
    auto sent = Advance(0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].argument, R"({"displayed":"true","reward_earned":"true"})");
    EXPECT_NE(sent[0].thread, std::this_thread::get_id());
    Step();
    EXPECT_EQ(World().FindObjectOfType<SimulatedAdOverlay>(), nullptr);
    SimulatedPlugin::SetInteractiveAds(false);
}

// Reads the back key where the screen manager does, in the late update.
class BackKeyWatcher final : public Behaviour {
public:
    int seen = 0;
    void LateUpdate() override { seen += Input::BackKeyDown() ? 1 : 0; }
};

TEST_F(SimulatedPluginTest, AnOpenInteractiveAdSwallowsTheBackKey) {
    SimulatedPlugin::SetInteractiveAds(true);
    auto* watcher = World().CreateObject("Watcher")->AddComponent<BackKeyWatcher>();
    Service("getAd")->Call("show", {"interstitial", "level_end"});
    auto* overlay = World().FindObjectOfType<SimulatedAdOverlay>();
    ASSERT_NE(overlay, nullptr);
    Input::QueueKeyPress(KeyCode::Escape);
    Step();
    EXPECT_EQ(watcher->seen, 0) << "the screen under the ad never hears it";
    Step(240, 1.0 / 60.0);
    ASSERT_TRUE(overlay->CloseShown());
    overlay->Close();
    Step();
    Input::QueueKeyPress(KeyCode::Escape);
    Step();
    EXPECT_EQ(watcher->seen, 1) << "once the ad is closed the key reaches the game again";
    SimulatedPlugin::SetInteractiveAds(false);
}

// The behaviour layers: packaged file, data-directory override, command-line file.
class SimulationBehaviourFiles : public testing::WorldTest {
protected:
    void SetUp() override {
        root_ = Headless().DataDir() / "resources";
        ASSERT_TRUE(CreateDirectories(root_ / "Native"));
        Resources::SetRoot(root_);
    }
    void TearDown() override { SimulatedPlugin::SetBehaviourFile({}); }
    std::filesystem::path root_;
};

TEST_F(SimulationBehaviourFiles, LayersTheOverrideAndTheNamedFileOverThePackagedDefault) {
    ASSERT_TRUE(WriteAllText(root_ / "Native/Simulation.json",
                             R"({"ads":{"rewarded":{"fill":true,"showSeconds":4}},"rate":{"result":true}})"));
    ASSERT_TRUE(WriteAllText(Headless().DataDir() / SimulatedPlugin::kOverrideFileName,
                             R"({"ads":{"rewarded":{"fill":false}},"remoteConfig":{"values":{"a":"1"}}})"));
    const std::filesystem::path named = Headless().DataDir() / "named.json";
    ASSERT_TRUE(WriteAllText(named, R"({"remoteConfig":{"failures":3},"absentServices":["getSharing"]})"));
    SimulatedPlugin::SetBehaviourFile(named);

    SimulationBehaviour b = SimulatedPlugin::LoadBehaviour();
    EXPECT_FALSE(b.ads.rewarded.fill);
    EXPECT_DOUBLE_EQ(b.ads.rewarded.showSeconds, 4.0);
    EXPECT_TRUE(b.rate.result);
    EXPECT_EQ(b.remoteConfig.failures, 3);
    EXPECT_EQ(b.remoteConfig.values.at("a"), json::Value("1"));
    EXPECT_EQ(b.absentServices, std::vector<std::string>{"getSharing"});
}

TEST_F(SimulationBehaviourFiles, SkipsAnOverrideThatDoesNotParse) {
    ASSERT_TRUE(WriteAllText(root_ / "Native/Simulation.json", R"({"rate":{"result":false}})"));
    ASSERT_TRUE(WriteAllText(Headless().DataDir() / SimulatedPlugin::kOverrideFileName, R"({"rate":)"));
    LogCapture log;
    SimulationBehaviour b = SimulatedPlugin::LoadBehaviour();
    EXPECT_FALSE(b.rate.result);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, SimulatedPlugin::kOverrideFileName));
}

// Times out of 0..kMaxDelaySeconds in any layer: a delay of 1e10 s once overflowed the worker's
// timed wait, which then woke at once forever, holding the lock the main thread needed.
TEST_F(SimulationBehaviourFiles, ClampsEveryTimeItReadsAndStillAnswersAndStops) {
    ASSERT_TRUE(WriteAllText(root_ / "Native/Simulation.json", R"({"remoteConfig":{"delaySeconds":1e10}})"));
    ASSERT_TRUE(WriteAllText(Headless().DataDir() / SimulatedPlugin::kOverrideFileName,
                             R"({"rate":{"delaySeconds":-5},"ads":{"interstitial":{"showSeconds":1e300}}})"));
    const std::filesystem::path named = Headless().DataDir() / "named.json";
    ASSERT_TRUE(WriteAllText(named, R"({"ads":{"rewarded":{"showSeconds":"NaN"}}})"));
    SimulatedPlugin::SetBehaviourFile(named);

    LogCapture log;
    const SimulationBehaviour b = SimulatedPlugin::LoadBehaviour();
    EXPECT_DOUBLE_EQ(b.remoteConfig.delaySeconds, SimulatedPlugin::kMaxDelaySeconds);
    EXPECT_DOUBLE_EQ(b.rate.delaySeconds, 0.0);
    EXPECT_DOUBLE_EQ(b.ads.interstitial.showSeconds, SimulatedPlugin::kMaxDelaySeconds);
    EXPECT_DOUBLE_EQ(b.ads.rewarded.showSeconds, SimulatedAdKind{}.showSeconds) << "a text is not read";
    for (const char* member : {"remoteConfig.delaySeconds", "rate.delaySeconds", "ads.interstitial.showSeconds"}) {
        EXPECT_TRUE(log.Contains(LogLevel::Warning, member)) << member;
    }
    EXPECT_TRUE(log.Contains(LogLevel::Warning, named.string()));

    SimulationBehaviour set = b;
    set.rate.delaySeconds = std::numeric_limits<double>::quiet_NaN();
    set.ads.banner.showSeconds = -std::numeric_limits<double>::infinity();
    SimulatedPlugin direct({.manualClock = true, .loadBehaviourFiles = false});
    direct.SetBehaviour(set);
    EXPECT_DOUBLE_EQ(direct.Behaviour().rate.delaySeconds, 0.0);
    EXPECT_DOUBLE_EQ(direct.Behaviour().ads.banner.showSeconds, 0.0);

    // On the manual clock the clamped fetch is answered an hour later, the rating prompt at once.
    std::vector<std::string> sent;
    std::mutex mutex;
    SimulatedPlugin manual({.manualClock = true});
    manual.SetMessageSink([&](const std::string&, const std::string& method, const std::string&) {
        std::lock_guard lock(mutex);
        sent.push_back(method);
    });
    auto main = manual.CreateObject(SimulatedPlugin::kClassName);
    ASSERT_NE(main, nullptr);
    main->GetObject("getRemoteConfig")->Call("fetchRemoteConfig", {});
    main->GetObject("getRateApp")->Call("show", {});
    manual.AdvanceClock(0);
    manual.WaitUntilIdle();
    manual.AdvanceClock(SimulatedPlugin::kMaxDelaySeconds - 1);
    manual.WaitUntilIdle();
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(sent, std::vector<std::string>{"OnRateAppResult"});
    }
    manual.AdvanceClock(1);
    manual.WaitUntilIdle();
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(sent, (std::vector<std::string>{"OnRateAppResult", "OnRemoteConfigFetched"}));
    }

    // On the steady clock the fetch waits its hour asleep: the main thread gets the lock, and
    // destruction does not wait for the answer.
    auto steady = std::make_unique<SimulatedPlugin>();
    steady->CreateObject(SimulatedPlugin::kClassName)->GetObject("getRemoteConfig")->Call("fetchRemoteConfig", {});
    steady->WaitUntilIdle();
    EXPECT_EQ(steady->PendingAnswers(), 1u);
    steady.reset();
}

TEST(SimulatedPluginWait, SleepsAtMostTheMaximumAndNeverOverflows) {
    using std::chrono::nanoseconds;
    const nanoseconds max =
        std::chrono::duration_cast<nanoseconds>(std::chrono::duration<double>(SimulatedPlugin::kMaxDelaySeconds));
    struct Case {
        double seconds;
        nanoseconds expected;
    } cases[] = {
        {0.5, nanoseconds(500'000'000)},
        {0, nanoseconds(0)},
        {-5, nanoseconds(0)},
        {std::numeric_limits<double>::quiet_NaN(), nanoseconds(0)},
        {1e10, max},
        {std::numeric_limits<double>::infinity(), max},
        {std::numeric_limits<double>::max(), max},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SimulatedPlugin::WaitSlice(c.seconds), c.expected) << c.seconds;
        // The deadline the worker computes must lie ahead of now, not wrap into the past.
        const auto now = std::chrono::steady_clock::now();
        EXPECT_GE(now + SimulatedPlugin::WaitSlice(c.seconds), now) << c.seconds;
    }
}

TEST_F(SimulationBehaviourFiles, ReadsThePackagedFileOfTheRepository) {
    // The repository's resources, three folders above this file.
    Resources::SetRoot(std::filesystem::path(__FILE__).parent_path() / "../../../resources");
    LogCapture log;
    SimulationBehaviour b = SimulatedPlugin::LoadBehaviour();
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_TRUE(b.ads.rewarded.fill);
    EXPECT_FALSE(b.remoteConfig.failForever);
}

TEST(NativePlugin, IsANullPluginThatWarnsOnceUntilOneIsInstalled) {
    testing::HeadlessWorld headless;
    LogCapture log;
    NativePlugin& none = NativePlugin::Current();
    EXPECT_EQ(dynamic_cast<SimulatedPlugin*>(&none), nullptr) << "no simulation unless the app installs it";
    bool sent = false;
    none.SetMessageSink([&](const std::string&, const std::string&, const std::string&) { sent = true; });
    EXPECT_EQ(none.CreateObject(SimulatedPlugin::kClassName), nullptr);
    EXPECT_EQ(none.CreateObject("any.Other"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "No native plug-in is installed"));
    EXPECT_FALSE(sent);

    testing::RecordingPlugin& recording = testing::RecordingPlugin::Install();
    EXPECT_EQ(&NativePlugin::Current(), &recording);
    NativePlugin::ResetForTests();
    EXPECT_EQ(dynamic_cast<testing::RecordingPlugin*>(&NativePlugin::Current()), nullptr);
    EXPECT_EQ(NativePlugin::Current().CreateObject(SimulatedPlugin::kClassName), nullptr);
}

} // namespace
} // namespace eng
