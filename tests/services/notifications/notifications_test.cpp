#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/config/app_info.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/data/json_reader.h"
#include "platform/native/simulated_plugin.h"
#include "platform/resources/resources.h"
#include "platform/storage/preferences.h"
#include "services/analytics/config.h"
#include "services/bridge/proxy.h"
#include "services/notifications/local_push.h"
#include "services/notifications/mobile_notification.h"
#include "services/notifications/notification_names.h"
#include "services/profile/profile.h"
#include "tests/services/analytics/analytics_fixture.h"
#include "text/local_kit.h"

namespace Infrastructure {
namespace {

namespace fs = std::filesystem;
namespace Names = NotificationNames;
using Item = Model::Notifications::Item;

fs::path RepositoryResources() {
    if (const char* env = std::getenv("ORRA_RESOURCES"); env != nullptr && *env != '\0') {
        return env;
    }
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "resources";
}

// 2026-03-28 12:00:00 local wall-clock time, the day before Europe's clocks go forward.
std::tm FixedNow() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 28;
    t.tm_hour = 12;
    return t;
}

Item MakeItem(std::int32_t delaySeconds, std::vector<std::string> texts) {
    Item item;
    item.delaySeconds = delaySeconds;
    item.texts = std::move(texts);
    return item;
}

// A headless run with the recording plug-in behind the bridge: the notification service is the
// plug-in's object of the notification class, so its calls are recorded under that class name.
class NotificationTest : public Infrastructure::testing::AnalyticsTest {
protected:
    NotificationTest() { Configure(); }

    void Configure() {
        eng::Resources::SetRoot(RepositoryResources());
        MobileNotification::SetLocalClock(FixedNow);
        StartBridge();
        Config::Notifications().items = items;
    }

    // Phase 4 and the object's first frame, then the load-completed listener.
    void StartUp() {
        MobileNotification::Initialize();
        Step(1);
        LocalPush::OnLoadCompleted();
    }

    // Ends this "process" without saving anything and starts another over the same data directory,
    // not yet started up.
    void Fresh() {
        for (std::string_view name : {Names::kObjectName, std::string_view(Nimbet::Proxy::kObjectName)}) {
            if (eng::SceneObject* o = World().FindObject(name)) {
                World().Destroy(o);
            }
        }
        Step(1);
        eng::World::ResetStatics();
        InstallPlugin();
        eng::Preferences::ResetForTests();
        Configure();
    }
    void Restart() {
        Fresh();
        StartUp();
    }

    // The plug-in installed last (the fixture's, after Configure).
    static eng::testing::RecordingPlugin& Recording() {
        return static_cast<eng::testing::RecordingPlugin&>(eng::NativePlugin::Current());
    }
    static void SetOpeningPayload(std::optional<std::string> payload) {
        Recording().SetAnswer(std::string(Names::kClassName) + ".getOpeningPayload", std::move(payload));
    }

    std::vector<eng::testing::RecordedCall> ServiceCalls(std::string_view method = {}) {
        std::vector<eng::testing::RecordedCall> out;
        for (eng::testing::RecordedCall& c : Plugin().Calls(method)) {
            if (c.object == Names::kClassName) {
                out.push_back(std::move(c));
            }
        }
        return out;
    }

    std::vector<PlatformNotification> Scheduled() {
        std::vector<PlatformNotification> out;
        for (const eng::testing::RecordedCall& c : ServiceCalls(Names::kSchedule)) {
            PlatformNotification n;
            EXPECT_TRUE(eng::FromJson(c.args.at(0), n)) << c.args.at(0);
            out.push_back(n);
        }
        return out;
    }
    std::vector<std::string> ScheduledTitles() {
        std::vector<std::string> out;
        for (const PlatformNotification& n : Scheduled()) {
            out.push_back(n.title + "|" + n.text);
        }
        return out;
    }

    void Leave() { World().SendApplicationPause(true); }
    void Return() { World().SendApplicationPause(false); }

    std::vector<Item> items;
};

TEST_F(NotificationTest, ATextSchedulesOnlyWithANonEmptyTitleAndMessage) {
    struct Case {
        const char* text;
        std::optional<std::string> scheduled; // "title|message"
    };
    const Case cases[] = {
        {"T|M", "T|M"},     {"T|", std::nullopt},     {"|M", std::nullopt},   {"T|M|X", "T|M"},
        {"", std::nullopt}, {"no bar", std::nullopt}, {"T||M", std::nullopt},
    };
    for (const Case& c : cases) {
        Plugin().Clear();
        MobileNotification::SendNotification(60, c.text, Names::kIcon);
        const std::vector<std::string> titles = ScheduledTitles();
        if (c.scheduled) {
            EXPECT_EQ(titles, std::vector<std::string>{*c.scheduled}) << c.text;
        } else {
            EXPECT_TRUE(titles.empty()) << c.text;
        }
    }
}

TEST_F(NotificationTest, ANotificationFiresAfterItsDelayFromTheMinimumOnWithItsPayload) {
    eng::LogCapture log;
    for (int delay : {INT_MIN, -1, 0, 9}) {
        MobileNotification::SendNotification(delay, "T", "M", "app_icon");
    }
    EXPECT_TRUE(Scheduled().empty());

    MobileNotification::SendNotification(10, "Say \"hi\"", "Back\nsoon", "app_icon");
    const std::vector<PlatformNotification> scheduled = Scheduled();
    ASSERT_EQ(scheduled.size(), 1u);
    const PlatformNotification& n = scheduled[0];
    EXPECT_EQ(n.title, "Say \"hi\"");
    EXPECT_EQ(n.text, "Back\nsoon");
    EXPECT_EQ(n.fireTime, "2026-03-28T12:00:10");
    EXPECT_EQ(n.largeIcon, "app_icon");
    EXPECT_EQ(n.channel, Torvik::AppInfo::Current().packageId);
    EXPECT_EQ(ServiceCalls(Names::kSchedule).at(0).args.at(0).find("smallIcon"), std::string::npos);

    // The payload is the engine's JSON of the record and reads back whole.
    MobileNotification::UserData data;
    ASSERT_TRUE(eng::FromJson(n.payload, data)) << n.payload;
    EXPECT_EQ(data, (MobileNotification::UserData{10, "Say \"hi\"", "Back\nsoon"}));
    EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "[LocalPush] Scheduled notification delay 10:Say \"hi\"|Back\nsoon"));
}

TEST_F(NotificationTest, FireTimesMoveTheLocalWallClockByTheDelay) {
    struct Case {
        int delay;
        const char* fire;
    };
    // Across the night the clocks go forward, a day later is still noon on the wall clock.
    const Case cases[] = {
        {10, "2026-03-28T12:00:10"},        {86400, "2026-03-29T12:00:00"},       {259200, "2026-03-31T12:00:00"},
        {12 * 3600, "2026-03-29T00:00:00"}, {280 * 86400, "2027-01-02T12:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MobileNotification::FireTimeText(FixedNow(), c.delay), c.fire) << c.delay;
    }
}

TEST_F(NotificationTest, FirstRunReadsTheOpeningPayloadThenCancelsAllAndRegistersTheChannel) {
    SetOpeningPayload(R"({"delayTime":86400,"title":"Say \"hi\"","body":"b"})");
    MobileNotification::Initialize();
    EXPECT_EQ(MobileNotification::Initialize(),
              World().FindObject(Names::kObjectName)->GetComponent<MobileNotification>());
    Step(1);

    std::vector<std::string> methods;
    for (const eng::testing::RecordedCall& c : ServiceCalls()) {
        methods.push_back(c.method);
    }
    EXPECT_EQ(methods, (std::vector<std::string>{"getOpeningPayload", "cancelAll", "registerChannel"}));
    NotificationChannel channel;
    ASSERT_TRUE(eng::FromJson(ServiceCalls("registerChannel").at(0).args.at(0), channel));
    EXPECT_EQ(channel.id, Torvik::AppInfo::Current().packageId);
    EXPECT_EQ(channel.name, Torvik::AppInfo::Current().productName);
    EXPECT_EQ(channel.description, "Generic notifications");
    EXPECT_EQ(channel.importance, "high");
    EXPECT_EQ(channel.lockScreenVisibility, "private");
    EXPECT_FALSE(channel.canBypassDnd || channel.canShowBadge || channel.enableLights || channel.enableVibration);
    ASSERT_TRUE(MobileNotification::ReceivedUserData());
    EXPECT_EQ(*MobileNotification::ReceivedUserData(), (MobileNotification::UserData{86400, "Say \"hi\"", "b"}));
}

TEST_F(NotificationTest, OpeningFromANotificationReportsItsTitleAndDelayOnce) {
    struct Case {
        std::optional<std::string> payload;
        bool reported;
        bool error;
    };
    const Case cases[] = {
        {R"({"delayTime":259200,"title":"Say \"hi\"\n","body":"b"})", true, false},
        {std::nullopt, false, false},
        {"", false, false},
        {"{broken", false, true},
        {R"({"delayTime":"soon"})", false, true},
    };
    for (const Case& c : cases) {
        Fresh();
        SetOpeningPayload(c.payload);
        eng::LogCapture log;
        StartUp();

        std::vector<Infrastructure::testing::SentEvent> events;
        for (const Infrastructure::testing::SentEvent& e : Plugin().Events(Names::kOpenEvent)) {
            events.push_back(e);
        }
        const std::string what = c.payload.value_or("(none)");
        EXPECT_EQ(log.Contains(eng::LogLevel::Error, Names::kBadPayload), c.error) << what;
        EXPECT_EQ(MobileNotification::ReceivedUserData().has_value(), c.reported) << what;
        ASSERT_EQ(events.size(), c.reported ? 1u : 0u) << what;
        if (c.reported) {
            const eng::json::Value doc = Parsed(events[0].json);
            EXPECT_EQ(events[0].providers, "firebase");
            EXPECT_EQ(doc.Find("title")->AsString(), "Say \"hi\"\n");
            EXPECT_EQ(doc.Find("delay")->AsString(), "259200");
            EXPECT_NE(doc.Find("session_number"), nullptr) << "default parameters";
        }
    }
}

TEST_F(NotificationTest, EachStayInTheBackgroundSchedulesTheNextTextsOnce) {
    items = {MakeItem(3600, {"A1|a", "A2|a", "A3|a"}), MakeItem(86400, {}), MakeItem(7200, {"B1|b"})};
    Configure();
    StartUp();

    Leave();
    World().SendApplicationFocus(false);
    Leave();
    EXPECT_EQ(ScheduledTitles(), (std::vector<std::string>{"A1|a", "B1|b"}));
    EXPECT_EQ(Scheduled().at(1).fireTime, "2026-03-28T14:00:00");
    EXPECT_TRUE(MobileNotification::LocalPushScheduled());

    Plugin().Clear();
    Return();
    EXPECT_EQ(ServiceCalls(Names::kCancelAll).size(), 1u);
    EXPECT_FALSE(MobileNotification::LocalPushScheduled());
    World().SendApplicationFocus(false); // the desktop's other way of leaving
    World().SendApplicationFocus(true);
    Leave();
    Return();
    Leave();
    EXPECT_EQ(ScheduledTitles(), (std::vector<std::string>{"A2|a", "B1|b", "A3|a", "B1|b", "A1|a", "B1|b"}));

    // The empty item keeps its position: the third item counts under position 2.
    const eng::Preferences& prefs = eng::Preferences::Current();
    EXPECT_EQ(prefs.GetInt(LocalPush::IndexKey(0)), 4);
    EXPECT_FALSE(prefs.HasKey(LocalPush::IndexKey(1)));
    EXPECT_EQ(prefs.GetInt(LocalPush::IndexKey(2)), 4);
    EXPECT_EQ(LocalPush::IndexKey(2), "LocalPush.Notif.2.Index");
}

TEST_F(NotificationTest, TheRotationGoesOnAcrossRestartsEvenWhenTheGameEndsInTheBackground) {
    items = {MakeItem(3600, {"A1|a", "A2|a", "A3|a"})};
    Configure();
    std::vector<std::string> titles;
    for (int run = 0; run < 4; ++run) {
        StartUp();
        Leave();
        titles.push_back(ScheduledTitles().at(0));
        Restart();
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"A1|a", "A2|a", "A3|a", "A1|a"}));
}

TEST_F(NotificationTest, AnEditedCounterStillPicksAText) {
    struct Case {
        std::int32_t counter;
        std::size_t index;
    };
    const Case cases[] = {{0, 0}, {4, 1}, {-1, 2}, {-3, 0}, {-4, 2}, {INT32_MIN, 1}, {INT32_MAX, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(LocalPush::TextIndex(c.counter, 3), c.index) << c.counter;
    }

    items = {MakeItem(3600, {"A1|a", "A2|a", "A3|a"})};
    Configure();
    StartUp();
    for (std::int32_t stored : {-1, INT32_MAX}) {
        Plugin().Clear();
        eng::Preferences::Current().SetInt(LocalPush::IndexKey(0), stored);
        LocalPush::ScheduleNotifications();
        EXPECT_EQ(ScheduledTitles(), std::vector<std::string>{stored < 0 ? "A3|a" : "A2|a"}) << stored;
        EXPECT_GE(eng::Preferences::Current().GetInt(LocalPush::IndexKey(0)), 0) << stored;
    }
}

TEST_F(NotificationTest, ALocalizationKeySchedulesOnlyWhenItsTextIsATitleAndAMessage) {
    ASSERT_TRUE(
        Torvik::LocalKit::LoadFromJson(R"({"push_ok": ["Come back|We miss you"], "push_plain": ["Come back"]})"));
    items = {MakeItem(60, {"push_ok"}), MakeItem(60, {"push_plain"}), MakeItem(60, {"unknown_key"})};
    Configure();
    LocalPush::ScheduleNotifications();
    EXPECT_EQ(ScheduledTitles(), std::vector<std::string>{"Come back|We miss you"});
}

TEST_F(NotificationTest, ARemoteCopyReplacesTheConfigurationOnlyWhenItNamesNotifications) {
    struct Case {
        const char* remote;
        const char* scheduled;
        bool error;
    };
    const Case cases[] = {
        {R"({"notifications":1,"items":[{"delaySeconds":60,"texts":["Remote|r"]}]})", "Remote|r", false},
        {R"({"notifications":0,"items":[{"delaySeconds":60,"texts":["Remote|r"]}]})", "Local|l", false},
        {R"({"notifications":-2,"items":[{"delaySeconds":60,"texts":["Remote|r"]}]})", "Local|l", false},
        {"{}", "Local|l", false},
        {"[1,2", "Local|l", false},
        {"not json at all", "Local|l", true},
    };
    for (const Case& c : cases) {
        Script().values[std::string(RemoteConfigNames::kNotifications)] = c.remote;
        items = {MakeItem(60, {"Local|l"})};
        Fresh();
        eng::LogCapture log;
        StartUp();
        EXPECT_EQ(log.Contains(eng::LogLevel::Error, Names::kBadRemote), c.error) << c.remote;
        EXPECT_TRUE(log.Contains(Names::kInitialized));
        Leave();
        EXPECT_EQ(ScheduledTitles(), std::vector<std::string>{c.scheduled}) << c.remote;
    }
}

TEST_F(NotificationTest, QuittingSchedulesAndAResetAfterItIsNeverWrittenBack) {
    items = {MakeItem(3600, {"A1|a", "A2|a"})};
    Configure();
    StartUp();
    Profile::Reset();
    EXPECT_EQ(ScheduledTitles(), std::vector<std::string>{"A1|a"});

    // Events after the quit (the window losing focus as it closes) neither schedule nor store.
    Return();
    Leave();
    World().SendApplicationFocus(true);
    World().SendApplicationFocus(false);
    World().RequestQuit();
    EXPECT_EQ(ScheduledTitles(), std::vector<std::string>{"A1|a"});
    ASSERT_TRUE(eng::Preferences::Current().Save());
    eng::Preferences::ResetForTests();
    EXPECT_FALSE(eng::Preferences::Current().HasKey(LocalPush::IndexKey(0)));
}

TEST_F(NotificationTest, TheTestCommandChecksTheDelayAndSchedulesNothing) {
    std::function<void(int)> command;
    MobileNotification::RegisterConsoleCommands(
        [&](std::string_view cls, std::string_view method, std::string_view help, std::function<void(int)> action) {
            EXPECT_EQ(cls, "game");
            EXPECT_EQ(method, "notif");
            EXPECT_EQ(help, "(delayInSeconds) : Test local notification system");
            command = std::move(action);
        });
    ASSERT_TRUE(command);
    eng::LogCapture log;
    command(9);
    EXPECT_TRUE(log.Contains("Delay must be greater that 10 !"));
    log.Clear();
    command(10);
    EXPECT_FALSE(log.Contains("Delay must"));
    EXPECT_TRUE(Scheduled().empty());
}

// The desktop's plug-in on its manual clock: what it records, and the opening report it leads to.
class SimulatedNotificationTest : public eng::testing::WorldTest {
protected:
    SimulatedNotificationTest() {
        eng::Resources::SetRoot(RepositoryResources());
        MobileNotification::SetLocalClock(FixedNow);
        eng::SimulatedPluginSettings settings;
        settings.manualClock = true;
        settings.loadBehaviourFiles = false;
        auto plugin = std::make_unique<eng::SimulatedPlugin>(settings);
        eng::SimulationBehaviour behaviour;
        behaviour.notifications.openingPayload = R"({"delayTime":86400,"title":"Say \"hi\"","body":"b"})";
        plugin->SetBehaviour(behaviour);
        eng::NativePlugin::Install(std::move(plugin));
    }

    std::vector<eng::json::Value> Lines(const char* file) {
        std::vector<eng::json::Value> out;
        std::ifstream in(Headless().DataDir() / file);
        for (std::string line; std::getline(in, line);) {
            auto parsed = eng::json::Parse(line);
            EXPECT_TRUE(parsed) << line;
            if (parsed) {
                out.push_back(*parsed);
            }
        }
        return out;
    }
};

TEST_F(SimulatedNotificationTest, RecordsEveryCallAsAJsonLineAndReportsTheOpeningNotification) {
    Nimbet::Proxy::Initialize();
    Config::Notifications().items = {MakeItem(86400, {"Back|soon"})};
    MobileNotification::Initialize();
    Step(1);
    LocalPush::OnLoadCompleted();
    World().SendApplicationPause(true);
    World().SendApplicationPause(false);

    const std::vector<eng::json::Value> lines = Lines(eng::SimulatedPlugin::kNotificationsFileName);
    std::vector<std::string> calls;
    calls.reserve(lines.size());
    for (const eng::json::Value& line : lines) {
        calls.push_back(line.Find("call")->AsString());
    }
    ASSERT_EQ(calls, (std::vector<std::string>{"cancelAll", "registerChannel", "schedule", "cancelAll"}));
    EXPECT_EQ(lines[1].Find("channel")->Find("description")->AsString(), "Generic notifications");
    const eng::json::Value* n = lines[2].Find("notification");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Find("title")->AsString(), "Back");
    EXPECT_EQ(n->Find("fireTime")->AsString(), "2026-03-29T12:00:00");

    bool reported = false;
    for (const eng::json::Value& line : Lines(eng::SimulatedPlugin::kAnalyticsFileName)) {
        if (line.Find("event") != nullptr && line.Find("event")->AsString() == Names::kOpenEvent) {
            reported = true;
            EXPECT_EQ(line.Find("params")->Find("title")->AsString(), "Say \"hi\"");
            EXPECT_EQ(line.Find("params")->Find("delay")->AsString(), "86400");
        }
    }
    EXPECT_TRUE(reported);
}

} // namespace
} // namespace Infrastructure
