// The daily reward: the remote settings and which of them win, the first-session reward, the
// notification scheduled when the game goes to the background, and the menu's button driven by
// pointer taps over a fake timer clock (its label, its events, what a claim pays and restarts).

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/timers/timer.h"
#include "framework/ui/popup_confirm.h"
#include "game/config/config.h"
#include "game/config/profile.h"
#include "game/screens/daily_reward.h"
#include "platform/data/json_reader.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "services/notifications/mobile_notification.h"
#include "services/notifications/notification_names.h"
#include "services/notifications/notification_service.h"
#include "services/profile/profile.h"
#include "tests/game/screens/play_fixture.h"
#include "text/local_kit.h"

namespace Orra {
namespace {

using testing::LogCounter;
using testing::PlayTest;
using Prize = Rewards::CustomRewardModel;
using std::chrono::seconds;

// 2026-03-28 12:00:00 local time for the notifications' fire times.
std::tm NotificationNow() {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so month 2 is March. Minutes and seconds
    // stay 0 from the initialisation.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 28;
    t.tm_hour = 12;
    return t;
}

// Two separate clocks matter here. The countdown reads now_, which moves only when a test advances
// it, while RunFor runs frames so that the menu button refreshes its label and raises its events.
// The notifications read a fixed noon. Prizes go to handed_ instead of being paid, so a claim can
// be checked without a reward popup.
class DailyRewardTest : public PlayTest {
protected:
    DailyRewardTest() {
        PhoneCanvas();
        // The clock is read through the fixture at each call, so an advance counts from the next
        // read without setting the clock again.
        Torvik::Timer::SetLocalClock([this] { return now_; });
        // The baseline the tests start from: timer 1, an interval of 86400 seconds, which is one
        // day, and a text made of title and message separated by a bar.
        Config::DailyReward() = Model::DailyReward{0, 1, 86400, "Reward ready|Come and collect it"};
        DailyReward::SetPrizeHandler([this](const Prize& prize) { handed_.push_back(prize); });
    }

    // Runs no frames. The remaining seconds change at once, but the button shows it only after a
    // later refresh, so tests follow this with RunFor.
    void Advance(int s) { now_ += seconds(s); }

    // The menu open with its button refreshed once.
    UiDailyReward* OpenMenu() {
        Torvik::GameManager::OpenState<State_Main>(true);
        Step();
        BuildFrames();
        State_Main* menu = Current<State_Main>();
        EXPECT_NE(menu, nullptr);
        return menu == nullptr ? nullptr : menu->SceneObject().GetComponentInChildren<UiDailyReward>(true);
    }

    // The notifications handed to the platform since the last clear, as "title|message@fire time".
    std::vector<std::string> Scheduled() {
        std::vector<std::string> out;
        for (const eng::testing::RecordedCall& c : Plugin().Calls(Infrastructure::NotificationNames::kSchedule)) {
            // Calls of the same method name on another platform object are left out.
            if (c.object != Infrastructure::NotificationNames::kClassName) {
                continue;
            }
            Infrastructure::PlatformNotification n;
            EXPECT_TRUE(eng::FromJson(c.args.at(0), n)) << c.args.at(0);
            out.push_back(n.title + "|" + n.text + "@" + n.fireTime);
        }
        return out;
    }
    // The notification object running, then the game sent to the background.
    void StartNotifications() {
        // This clock stays at 12:00 whatever now_ does. Advancing now_ therefore changes only how
        // much of the countdown is left, and expected fire times are always noon plus the delay.
        Infrastructure::MobileNotification::SetLocalClock(NotificationNow);
        Infrastructure::MobileNotification::Initialize();
        Step();
    }
    void GoToBackground() {
        // Calls recorded earlier are dropped first, so Scheduled sees just what this pause caused.
        // Callers resume the game before the next pause.
        Clear();
        World().SendApplicationPause(true);
        Step();
    }
    void Clear() { Recorder().ClearCalls(); }

    // Noon on the day the notification clock also uses, but an independent value that Advance
    // moves.
    Torvik::Timer::LocalDateTime now_{std::chrono::local_days{std::chrono::year{2026} / 3 / 28} +
                                      std::chrono::hours{12}};
    std::vector<Prize> handed_;
};

TEST_F(DailyRewardTest, RemoteSettingsReplaceTheConfigurationOnlyAsTheirRulesSay) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> remote;
        int interval;
        const char* text;
    };
    // Where the single interval key of 60 appears beside a record, it is bait: an interval of 60
    // in the result would mean the single keys were read although the record had already decided.
    // Only the record with a too short text lets them through.
    const Case cases[] = {
        {"a record with dailyreward 1 replaces the configuration",
         {{"dailyreward", R"({"dailyreward": 1, "timerId": 1, "interval": 3600, "notificationText": "Hourly|Come"})"},
          {"dailyreward_interval", "60"}},
         3600,
         "Hourly|Come"},
        {"a record with dailyreward 0 is ignored, and so are the single keys",
         {{"dailyreward", R"({"dailyreward": 0, "timerId": 1, "interval": 3600, "notificationText": "Hourly|Come"})"},
          {"dailyreward_interval", "60"},
          {"dailyreward_notif", "Other|Text"}},
         86400,
         "Reward ready|Come and collect it"},
        {"a short text lets the single keys in",
         {{"dailyreward", "{}"}, {"dailyreward_interval", "7200"}, {"dailyreward_notif", "Two hours|Back"}},
         7200,
         "Two hours|Back"},
        {"a record that does not parse changes nothing",
         {{"dailyreward", R"({"dailyreward": 1, "interval": )"}, {"dailyreward_interval", "60"}},
         86400,
         "Reward ready|Come and collect it"},
        {"a record with an interval of 0 keeps the interval it had",
         {{"dailyreward", R"({"dailyreward": 2, "timerId": 1, "interval": 0, "notificationText": "Now|Then"})"}},
         86400,
         "Now|Then"},
        {"a single interval below 1 is not taken",
         {{"dailyreward_interval", "-5"}},
         86400,
         "Reward ready|Come and collect it"},
    };
    // The first session is what makes loading start the short first-reward countdown that the last
    // check of each case reads.
    Infrastructure::Profile::SetSessions(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading writes into the shared configuration, so each case starts from the baseline
        // again; otherwise "keeps the interval it had" would compare with the previous case's
        // value.
        Config::DailyReward() = Model::DailyReward{0, 1, 86400, "Reward ready|Come and collect it"};
        Script().values.clear();
        for (const auto& [key, value] : c.remote) {
            Script().values[key] = value;
        }
        LogCounter log;
        DailyReward::OnLoadCompleted();
        EXPECT_EQ(Config::DailyReward().interval, c.interval);
        EXPECT_EQ(Config::DailyReward().notificationText, c.text);
        EXPECT_EQ(log.Count("[Daily Reward] Initialized daily reward."), 1);
        // The rest of the listener runs whatever the remote text was: a fresh profile's first reward.
        EXPECT_EQ(DailyReward::RemainSeconds(), DailyReward::kFirstRewardDelay);
    }
}

TEST_F(DailyRewardTest, AFreshInstallOffersTheFirstRewardTenSecondsAfterLoading) {
    Infrastructure::Profile::SetSessions(1);
    DailyReward::OnLoadCompleted();
    UiDailyReward* button = OpenMenu();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->label->GetText(), "00:10");
    Advance(9);
    // Slightly more than a second, so that the button's once-a-second refresh falls inside it. The
    // label then shows 10 - 9 = 1 second.
    RunFor(1.05);
    EXPECT_EQ(button->label->GetText(), "00:01");
    Advance(1);
    RunFor(1.05);
    EXPECT_EQ(button->label->GetText(), "Daily reward") << "the string files' text for daily_reward";
}

TEST_F(DailyRewardTest, TheNotificationAnnouncesTheNextRewardWhenTheGameGoesToTheBackground) {
    Infrastructure::Profile::SetSessions(2); // the countdowns are the ones set below
    StartNotifications();
    // Neither a short interval nor a short text subscribes the scheduler.
    for (const Model::DailyReward& refused :
         {Model::DailyReward{1, 1, 10, "Quick|Reward"}, Model::DailyReward{1, 1, 3600, "A|Bc"}}) {
        // The refused settings come before the accepted ones, while nothing is subscribed yet.
        // After an accepted setting, an empty result would no longer show that subscribing was
        // refused.
        Config::DailyReward() = refused;
        DailyReward::OnLoadCompleted();
        GoToBackground();
        EXPECT_TRUE(Scheduled().empty()) << refused.notificationText;
        World().SendApplicationPause(false);
        Step();
    }

    struct Case {
        const char* name;
        const char* text;
        int elapsed; // seconds since a claim restarted the hour's countdown
        std::vector<std::string> scheduled;
    };
    // The remaining time is 3600 minus the elapsed seconds. With 0 elapsed the hour is added to
    // noon, giving 13:00. With 3600 or 3591 elapsed, 0 or 9 seconds are left, and the five-minute
    // delay gives 12:05 instead.
    const Case cases[] = {
        {"right after a claim: an hour ahead", "Hourly|Your reward", 0, {"Hourly|Your reward@2026-03-28T13:00:00"}},
        {"ready already: five minutes ahead", "Hourly|Your reward", 3600, {"Hourly|Your reward@2026-03-28T12:05:00"}},
        {"nine seconds left count as ready", "Hourly|Your reward", 3591, {"Hourly|Your reward@2026-03-28T12:05:00"}},
        {"a text without a bar schedules nothing", "Come back soon", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config::DailyReward() = Model::DailyReward{1, 1, 3600, c.text};
        DailyReward::OnLoadCompleted(); // a second subscription would schedule twice
        const Torvik::Timer::LocalDateTime start = now_;
        // The countdown must start before the clock advances, since the elapsed seconds are
        // counted from here. The id is the timerId in the configuration set above.
        Torvik::Timer::Set(1, 3600);
        Advance(c.elapsed);
        GoToBackground();
        EXPECT_EQ(Scheduled(), c.scheduled);
        World().SendApplicationPause(false);
        Step();
        // Takes back the advance, so the next case starts at the same moment.
        now_ = start;
    }
}

TEST_F(DailyRewardTest, AClaimPaysTheNextPrizeRestartsTheCountdownAndIgnoresASecondTapWithinASecond) {
    // Two prizes of different value, so the amount handed over shows which place in the sequence
    // was used.
    Config::Rewards().dailyRewards = {{Prize::RewardType::Coin, 0, 100}, {Prize::RewardType::Coin, 0, 150}};
    Torvik::Timer::Set(Config::DailyReward().timerId, 5);
    UiDailyReward* button = OpenMenu();
    ASSERT_NE(button, nullptr);
    int available = 0;
    int unavailable = 0;
    button->onRewardAvailable.AddListener([&] { ++available; });
    button->onRewardUnavailable.AddListener([&] { ++unavailable; });

    // Not ready: the confirmation, nothing paid, nothing restarted.
    Tap(button->button.Get());
    auto* confirm = Popup<Torvik::Popup_Confirm>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(handed_.empty());
    EXPECT_EQ(Profile::DailyAwardIndex(), 0);
    BackKey();
    RunFor(1);
    ASSERT_EQ(Popup<Torvik::Popup_Confirm>(), nullptr);
    EXPECT_GE(unavailable, 1);

    Advance(5);
    RunFor(1.05);
    EXPECT_GE(available, 1) << "raised every second once ready";
    EXPECT_EQ(button->label->GetText(), "Daily reward");
    // The tap on the unready button came earlier; clearing here makes the counts of one below
    // belong to the claim alone.
    ClearEvents();
    Tap(button->button.Get());
    Tap(button->button.Get());
    ASSERT_EQ(handed_.size(), 1u) << "the second tap hit a button that takes no taps";
    EXPECT_EQ(handed_[0].value, 100);
    EXPECT_EQ(Profile::DailyAwardIndex(), 1);
    // The countdown restarts at the configured interval, not at the 5 seconds set for this test.
    // One second later 86399 are left, shown as 23:59:59.
    EXPECT_EQ(DailyReward::RemainSeconds(), 86400);
    EXPECT_EQ(Events("daily_reward_click").size(), 1u);
    EXPECT_EQ(Events("daily_reward_open").size(), 1u);
    EXPECT_EQ(Popup<Torvik::Popup_Confirm>(), nullptr);
    Advance(1);
    RunFor(1.1);
    EXPECT_TRUE(button->button->IsInteractable());
    EXPECT_EQ(button->label->GetText(), "23:59:59");

    // The next day, the next prize; a missed day adds nothing.
    Advance(3 * 86400);
    RunFor(1.05);
    Tap(button->button.Get());
    ASSERT_EQ(handed_.size(), 2u);
    EXPECT_EQ(handed_[1].value, 150);
    EXPECT_EQ(DailyReward::RemainSeconds(), 86400);
}

TEST_F(DailyRewardTest, WithoutTheStringTheReadyLabelFallsBackToItsOwnText) {
    // Deletes the string files from the test's own content folder. The index and the string table
    // are then rebuilt, in this order, and the assertion confirms the key is gone before the label
    // is judged.
    std::filesystem::remove_all(content_.Root() / Torvik::LocalKit::kFolder);
    Index();
    Torvik::LocalKit::OnRuntimeInitialize();
    ASSERT_FALSE(Torvik::LocalKit::Exist("daily_reward"));
    Torvik::Timer::Set(Config::DailyReward().timerId, 0);
    UiDailyReward* button = OpenMenu();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->label->GetText(), "DAILY REWARD");
}

TEST_F(DailyRewardTest, UntilTheRewardPopupTheClaimPaysCoinsAtOnce) {
    // Without a handler the hand-over pays the profile directly, which the fixture's own handler
    // would otherwise prevent.
    DailyReward::SetPrizeHandler(nullptr);
    const int before = Infrastructure::Profile::Coins();
    DailyReward::HandOver({Prize::RewardType::Coin, 0, 200});
    EXPECT_EQ(Infrastructure::Profile::Coins(), before + 200);
}

} // namespace
} // namespace Orra
