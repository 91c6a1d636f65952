#pragma once
// The daily reward: one prize per interval (Config::DailyReward(), 86400 s by default) from the
// daily sequence (Rewards::GetDailyRewards), claimed with the menu's UiDailyReward, which shows a
// countdown while the prize is not ready. A missed day does not add up: one prize per claim once the
// countdown has ended. The countdown is the persistent Torvik::Timer of the configuration's timerId,
// restarted by each claim, so it keeps running while the game is closed.
//
// Start-up (DailyReward): when the first scene has loaded, the remote settings are applied, a fresh
// profile's first reward is made ready 10 s after loading, and, when the interval is above 10 s and the
// notification text has at least 5 characters, a local notification announcing the next reward is
// scheduled each time the application goes to the background ("Title|Message"; a text without "|"
// schedules nothing).
//
// The countdown and the claim both read the configuration's current timerId and interval, so a remote
// change that arrives while the menu is open applies to both alike.
//
// Main thread only. Static state is reset between tests.

#include <functional>

#include "framework/ui/base.h"
#include "game/config/rewards.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/ui/ui_event.h"

namespace eng {
class Button;
class Text;
} // namespace eng

namespace Orra {

class DailyReward {
public:
    // Seconds after loading at which a fresh profile's first reward is ready.
    static constexpr int kFirstRewardDelay = 10;
    // A notification for a reward already ready (or nearly) is scheduled this many seconds ahead.
    static constexpr int kReadyNotificationDelay = 300;
    // Remote texts shorter than this, and notification texts shorter than this, are not used.
    static constexpr std::size_t kMinTextLength = 5;

    // Start-up phase 4 (after the first scene has loaded): adds OnLoadCompleted to the loader.
    static void RegisterStartupHooks();
    static void Initialize();

    // Applies the remote settings: a remote "dailyreward" record of at least 5 characters replaces the
    // configuration's when its dailyreward is above 0 (a record that does not parse is logged and
    // changes nothing); a shorter text lets "dailyreward_interval" and "dailyreward_notif" replace the
    // interval and the text. An interval of 0 or less is never taken. Then the first-session
    // countdown and the notification subscription (once per run).
    static void OnLoadCompleted();
    // Schedules the notification of the next reward: its seconds left, or 300 when fewer than 10 are.
    static void ScheduleNotification();

    // Hands a claimed prize to the player. Until the reward popup takes this over the prize is paid at
    // once: coins earned under ("daily", "daily_<index>"), a skin unlocked; a test or the reward popup
    // replaces it (null restores that payment). Reset with the statics.
    using PrizeHandler = std::function<void(const Rewards::CustomRewardModel&)>;
    static void SetPrizeHandler(PrizeHandler handler);
    static void HandOver(const Rewards::CustomRewardModel& prize);

    // Seconds left of the configured countdown (created with the interval when it does not exist).
    static int RemainSeconds();
};

// The menu's daily-reward button. While it is active it refreshes every second of game time: at 0 or
// less its label reads "daily_reward" (or "DAILY REWARD" when the string files lack the key) and
// onRewardAvailable is raised, otherwise the time left ("mm:ss", "hh:mm:ss" from one hour) and
// onRewardUnavailable; either event every second, not only on changes.
class UiDailyReward : public Torvik::Base {
public:
    static constexpr float kRefreshSeconds = 1;
    // After a claim the button stays non-interactable this long (game seconds).
    static constexpr float kClaimLockSeconds = 1;

    eng::Ref<eng::Button> button;
    eng::Ref<eng::Text> label;
    eng::UiEvent<> onRewardAvailable;
    eng::UiEvent<> onRewardUnavailable;
    ENG_FIELDS(button, label, onRewardAvailable, onRewardUnavailable)

    void Start() override;
    void OnEnable() override;

    // The button's click: "daily_reward_click"; not ready yet → "Not Ready Yet!" and nothing else.
    // Ready → "daily_reward_open", the countdown restarted with the interval, the next prize of the
    // sequence handed over, and the button non-interactable for a second.
    void Claim();
    // One refresh of the label and the events.
    void Refresh();

private:
    void Tick(int generation);

    // Each activation starts one refresh chain; an older chain stops at its next step.
    int generation_ = 0;
};

} // namespace Orra
