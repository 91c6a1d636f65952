/*
 * Pays a prize on a repeating timer and keeps the menu button in step with it. A startup hook
 * waits for the loader, then applies remote settings, sets the first session's timer and
 * subscribes the notification. From then on the state is shared through Config::DailyReward() and
 * the timer named by its timerId; RemainSeconds combines the two for the label, the claim and the
 * notification. A claim restarts the timer first and hands the prize over last.
 */
#include "game/screens/daily_reward.h"

#include <string>
#include <utility>

#include "framework/helpers/utils.h"
#include "framework/timers/timer.h"
#include "framework/ui/game_manager.h"
#include "framework/ui/popup_confirm.h"
#include "game/config/config.h"
#include "game/config/profile.h"
#include "platform/base/log.h"
#include "platform/core/startup.h"
#include "platform/core/static_reset.h"
#include "platform/data/json_reader.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "services/analytics/analytics.h"
#include "services/loader/loader.h"
#include "services/notifications/mobile_notification.h"
#include "services/profile/profile.h"
#include "text/local_kit.h"

namespace Orra {

namespace {

constexpr const char* kLogPrefix = "[Daily Reward] ";
constexpr const char* kRemoteRecord = "dailyreward";
constexpr const char* kRemoteInterval = "dailyreward_interval";
constexpr const char* kRemoteText = "dailyreward_notif";
constexpr const char* kLabelKey = "daily_reward";
constexpr const char* kLabelFallback = "DAILY REWARD";
constexpr const char* kNotificationIcon = "app_icon";

struct DailyState {
    bool subscribed = false; // the scheduler listens once per run
    DailyReward::PrizeHandler prizeHandler;
};

DailyState& State() {
    static DailyState* state = [] {
        auto* s = new DailyState();
        // The reset assigns a fresh value into the same object, so references from State() stay
        // valid while the subscription flag and the handler are cleared.
        eng::RegisterStaticReset([s] { *s = DailyState(); });
        return s;
    }();
    return *state;
}

// The meaning of `value` depends on the type: an amount for coins, the skin to unlock for a skin.
// Other types pay nothing here.
void PayAtOnce(const Rewards::CustomRewardModel& prize) {
    using Type = Rewards::CustomRewardModel::RewardType;
    if (prize.rewardType == Type::Coin) {
        Infrastructure::Profile::EarnCoins(prize.value, "daily", "0");
    } else if (prize.rewardType == Type::Skin) {
        Profile::UnlockSkin(prize.value);
    }
}

void ApplyRemote() {
    using Remote = Infrastructure::Analytics::RemoteConfig;
    Model::DailyReward& config = Config::DailyReward();
    const std::string record = Remote::Get(kRemoteRecord, "");
    // A record of sufficient length takes over completely: the separate interval and text settings
    // are not read, even if the record fails to parse. A shorter one counts as absent.
    if (record.size() >= DailyReward::kMinTextLength) {
        eng::Log::Info(std::string(kLogPrefix) + "Remote config -> dailyreward received! " + record);
        Model::DailyReward parsed;
        if (eng::Result read = eng::FromJson(record, parsed); !read) {
            eng::Log::Error(std::string(kLogPrefix) + "The remote record does not parse: " + read.Message());
            return;
        }
        // A record whose dailyreward is 0 or less leaves the present config as it is.
        if (parsed.dailyreward > 0) {
            if (parsed.interval <= 0) {
                parsed.interval = config.interval; // a countdown of no length would pay every second
            }
            // Everything is replaced, timerId and text included; only the interval can be carried
            // over from the old config.
            config = std::move(parsed);
        }
        return;
    }
    // The present values serve as defaults, so a setting that is absent remotely changes nothing,
    // and an interval of 0 or less is ignored.
    const std::int32_t interval = Remote::Get(kRemoteInterval, config.interval);
    if (interval > 0) {
        config.interval = interval;
    }
    config.notificationText = Remote::Get(kRemoteText, config.notificationText);
}

} // namespace

// --- DailyReward ---

void DailyReward::RegisterStartupHooks() {
    eng::Startup::Add(eng::StartupPhase::AfterSceneLoad, "DailyReward.Initialize", &DailyReward::Initialize);
}

void DailyReward::Initialize() {
    Infrastructure::Loader::AddOnLoadCompleted(&DailyReward::OnLoadCompleted);
}

void DailyReward::OnLoadCompleted() {
    eng::Log::Info(std::string(kLogPrefix) + "Initialized daily reward.");
    // Must come first: the timer, interval and text used below are read from the config it may
    // replace.
    ApplyRemote();
    const Model::DailyReward& config = Config::DailyReward();
    // A new player's first wait is kFirstRewardDelay instead of the configured interval.
    if (Infrastructure::Profile::IsFirstSession()) {
        Torvik::Timer::Set(config.timerId, static_cast<float>(kFirstRewardDelay));
    }
    DailyState& s = State();
    // The flag matters because load completion may be reported again; a second subscription would
    // schedule the notification twice.
    if (config.interval > kFirstRewardDelay && config.notificationText.size() >= kMinTextLength && !s.subscribed) {
        s.subscribed = true;
        Infrastructure::MobileNotification::OnScheduleNotification().SubscribeForever(
            &DailyReward::ScheduleNotification);
    }
}

void DailyReward::ScheduleNotification() {
    const int remain = RemainSeconds();
    eng::Log::Info(std::string(kLogPrefix) + "Schedule daily reward notification. -> " + std::to_string(remain));
    // A reward that is ready, or has less than kFirstRewardDelay to go, uses the fixed delay in
    // place of the time left.
    const int delay = remain < kFirstRewardDelay ? kReadyNotificationDelay : remain;
    Infrastructure::MobileNotification::SendNotification(delay, Config::DailyReward().notificationText,
                                                         kNotificationIcon);
}

void DailyReward::SetPrizeHandler(PrizeHandler handler) {
    State().prizeHandler = std::move(handler);
}

void DailyReward::HandOver(const Rewards::CustomRewardModel& prize) {
    // A copy: the handler may replace itself.
    if (const PrizeHandler handler = State().prizeHandler) {
        handler(prize);
    } else {
        PayAtOnce(prize);
    }
}

int DailyReward::RemainSeconds() {
    const Model::DailyReward& config = Config::DailyReward();
    return Torvik::Timer::GetRemainSeconds(config.timerId, static_cast<float>(config.interval));
}

// --- UiDailyReward ---

void UiDailyReward::Start() {
    if (eng::Button* claim = button.Get()) {
        // The button holds the listener and may outlast this widget, so the listener keeps a
        // reference that it checks, not a bare pointer.
        const eng::Ref<UiDailyReward> self(this);
        claim->OnClick().AddListener([self] {
            if (UiDailyReward* reward = self.Get()) {
                reward->Claim();
            }
        });
    }
}

void UiDailyReward::OnEnable() {
    // Each activation gets a new number, so a tick left from an earlier one returns without
    // rescheduling. After a second activation Tick(1) ends its chain and only Tick(2) goes on.
    Tick(++generation_);
}

void UiDailyReward::Tick(int generation) {
    if (generation != generation_) {
        return;
    }
    Refresh();
    // The wait belongs to the component: a deactivation drops it, the next activation starts anew.
    DelayCall(kRefreshSeconds, [this, generation] { Tick(generation); });
}

void UiDailyReward::Refresh() {
    const int remain = DailyReward::RemainSeconds();
    if (remain <= 0) {
        if (eng::Text* text = label.Get()) {
            text->SetText(Torvik::LocalKit::Exist(kLabelKey) ? Torvik::LocalKit::Get(kLabelKey) : kLabelFallback);
        }
        // Raised on every refresh while the reward is ready, not only when it becomes ready, so
        // listeners must tolerate repeats. The unavailable event below repeats in the same way.
        onRewardAvailable.Invoke();
        return;
    }
    if (eng::Text* text = label.Get()) {
        text->SetText(Torvik::Utils::TimeToString(remain));
    }
    onRewardUnavailable.Invoke();
}

void UiDailyReward::Claim() {
    using Reporting = Infrastructure::Analytics;
    Reporting::Design::NewEvent(Reporting::Provider::Default, "daily_reward_click", true, {});
    // The label and the button's look can be up to one refresh old, so the timer is asked again
    // before paying.
    if (DailyReward::RemainSeconds() > 0) {
        Torvik::GameManager::OpenPopup<Torvik::Popup_Confirm>()->Setup("Not Ready Yet!", true, false, nullptr);
        return;
    }
    Reporting::Design::NewEvent(Reporting::Provider::Default, "daily_reward_open", true, {});
    eng::Button* claim = button.Get();
    if (claim != nullptr) {
        claim->SetInteractable(false);
    }
    const Model::DailyReward& config = Config::DailyReward();
    // Restarted before the prize is handed over, so another claim made during the hand-over finds
    // time remaining and is refused.
    Torvik::Timer::Set(config.timerId, static_cast<float>(config.interval));
    const std::vector<Rewards::CustomRewardModel> prizes = Rewards::GetDailyRewards(1);
    DelayCall(kClaimLockSeconds, [this] {
        // The button is looked up again, since it may have gone during the wait.
        if (eng::Button* again = button.Get()) {
            again->SetInteractable(true);
        }
    });
    // Last: the hand-over may open a popup over the menu.
    if (!prizes.empty()) {
        DailyReward::HandOver(prizes.front());
    }
}

} // namespace Orra
