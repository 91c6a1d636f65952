/*
 * Decides which spin button a prize wheel popup offers, draws the prizes, turns the wheel and
 * hands the prize over. A routine reads the countdown once a second and shows the free or the
 * advertisement button; either one leads to Spin, which turns the prize into a stopping angle for
 * Update to animate. When the wheel rests, Complete opens a popup for the result and then offers
 * the second spin or closes. The flags for spinning, an open advertisement and closing guard these
 * steps against each other, so each must change before a call that tests it.
 */
#include "game/screens/popup_lucky_spin.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "framework/helpers/utils.h"
#include "framework/motion/ui_show_hide.h"
#include "framework/timers/timer.h"
#include "framework/ui/game_manager.h"
#include "framework/ui/popup_confirm.h"
#include "game/config/config.h"
#include "game/play/ad_rules.h"
#include "game/screens/play_screens.h"
#include "game/screens/popup_reward.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/startup.h"
#include "platform/core/time.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "services/analytics/analytics.h"
#include "services/loader/loader.h"
#include "services/profile/profile.h"
#include "widgets/ui_particles.h"

namespace Orra {

namespace {

// Used in place of a speed or rate of 0 or less, which would never end the slow phase.
constexpr float kDefaultDamping = 0.4f;
constexpr float kDefaultMinSpeed = 15;

void SendDesign(const char* name) {
    using Reporting = Infrastructure::Analytics;
    Reporting::Design::NewEvent(Reporting::Provider::Default, name, true);
}

const Model::LuckySpin& Settings() {
    return Config::Rewards().luckySpin;
}

} // namespace

void Popup_Lucky_Spin::RegisterStartupHooks() {
    eng::Startup::Add(eng::StartupPhase::AfterSceneLoad, "Orra.LuckySpin.FirstSession",
                      [] { Infrastructure::Loader::AddOnLoadCompleted(&Popup_Lucky_Spin::OnLoadCompleted); });
}

void Popup_Lucky_Spin::OnLoadCompleted() {
    if (Infrastructure::Profile::IsFirstSession()) {
        Torvik::Timer::Set(Settings().timerId, kFirstSessionDelay);
    }
}

// With L = 50, 100 coins stop on segment 2, 101 or more on segment 4, and 50 or an odd amount such
// as 70 on segment 0. Spin writes the real amount on the segment's label, so the wheel still shows
// what is paid.
int Popup_Lucky_Spin::SegmentFor(const Reward& reward, int luckyAgainReward) {
    switch (reward.rewardType) {
    case Reward::RewardType::Coin:
        if (reward.value == 2 * luckyAgainReward) {
            return 2;
        }
        if (reward.value > 2 * luckyAgainReward) {
            return 4;
        }
        return 0;
    case Reward::RewardType::Skin:
        return 1;
    default:
        eng::Log::Error("Reward Type is not handled");
        return 5;
    }
}

// An ease-out at rate `damping` starts at about `speed` when it has speed / damping degrees to go,
// so the change from the fast phase is hardly visible. From angle 100 at 720 degrees per second
// and damping 0.4, b is 100 + 1800 = 1900; cut to whole turns that is 1800, and destination 270
// gives 2070.
float Popup_Lucky_Spin::SlowTarget(float angle, float destination, float speed, float damping) {
    const float b = angle + speed / damping;
    return destination + (b - std::fmod(b, 360.0f));
}

void Popup_Lucky_Spin::Awake() {
    LogScreenOpened(*this);
    if (eng::RectTransform* wheel = luckySpinner.Get()) {
        // Tracking starts from the wheel's angle in the scene, so the first spin does not jump.
        angle_ = wheel->Transform().LocalEulerAngles().z;
    }
}

void Popup_Lucky_Spin::OnEnable() {
    StartRoutine(Countdown());
}

eng::Routine Popup_Lucky_Spin::Countdown() {
    for (;;) {
        // The check comes before the wait, otherwise the first one would be a second late.
        CountdownPass();
        co_await eng::WaitForSeconds{1};
    }
}

void Popup_Lucky_Spin::CountdownPass() {
    const int remaining = Torvik::Timer::GetRemainSeconds(Settings().timerId, static_cast<float>(Settings().interval));
    if (remaining <= 0) {
        if (eng::Text* label = timerLabel.Get()) {
            label->SetText("");
        }
        ShowFreeButton();
    } else {
        if (eng::Text* label = timerLabel.Get()) {
            label->SetText(Torvik::Utils::TimeToString(remaining));
        }
        ShowAdButton();
    }
}

Popup_Lucky_Spin* Popup_Lucky_Spin::Setup(std::function<void()> callback) {
    callback_ = std::move(callback);
    // The listeners hold a Ref and look the popup up at each click, so a click after it has gone
    // does nothing. They are added without removing earlier ones, so Setup is meant for one call
    // per popup.
    const eng::Ref<Popup_Lucky_Spin> self(this);
    const auto wire = [&self](eng::Button* button, void (Popup_Lucky_Spin::*action)()) {
        if (button != nullptr) {
            button->OnClick().AddListener([self, action] {
                if (Popup_Lucky_Spin* popup = self.Get()) {
                    (popup->*action)();
                }
            });
        }
    };
    wire(freeButton.Get(), &Popup_Lucky_Spin::OnFreeSpin);
    wire(adButton.Get(), &Popup_Lucky_Spin::OnAdSpin);
    wire(closeButton.Get(), &Popup_Lucky_Spin::Back);
    reward_ = Rewards::GetLuckySpinReward();
    rewardAd_ = Rewards::GetLuckySpinReward();
    // Showing everything has to come first; after the lines below it would bring the countdown
    // back into view.
    Torvik::UiShowHide::ShowAll(SceneObject());
    SetCountdownShown(false);
    SetActiveIfPresent(adButton.Get(), false);
    SetActiveIfPresent(freeButton.Get(), false);
    return this;
}

void Popup_Lucky_Spin::SetCountdownShown(bool shown) {
    const eng::Text* label = timerLabel.Get();
    if (label == nullptr) {
        return;
    }
    eng::SceneObject* holder = label->SceneObject().Parent();
    // A label without a parent is shown or hidden by itself.
    eng::SceneObject& target = holder != nullptr ? *holder : label->SceneObject();
    if (shown) {
        Torvik::UiShowHide::ShowAll(target);
    } else {
        Torvik::UiShowHide::HideAll(target);
    }
}

void Popup_Lucky_Spin::ShowFreeButton() {
    // During a spin a countdown pass may only hide the other button. Offering a button now would
    // invite a second spin before the first has paid.
    if (isSpinning_) {
        SetActiveIfPresent(adButton.Get(), false);
        return;
    }
    SetActiveIfPresent(freeButton.Get(), true);
    SetActiveIfPresent(adButton.Get(), false);
    SetCountdownShown(false);
    // Runs on every countdown pass that finds the free spin ready, about once a second, not only
    // when it becomes ready. Listeners must tolerate repeats.
    onFreeAvailable.Invoke();
}

void Popup_Lucky_Spin::ShowAdButton() {
    if (isSpinning_) {
        SetActiveIfPresent(freeButton.Get(), false);
        return;
    }
    if (Torvik::UiParticleEmitter* sparkle = adButtonParticle.Get()) {
        sparkle->PlayParticles();
    }
    // An advertisement already open keeps its button hidden until it answers.
    SetActiveIfPresent(adButton.Get(), !adPending_);
    SetActiveIfPresent(freeButton.Get(), false);
    SetCountdownShown(true);
    onFreeUnavailable.Invoke();
}

void Popup_Lucky_Spin::OnFreeSpin() {
    if (isSpinning_ || closed_ || adPending_) {
        return;
    }
    SendDesign("lucky_spin_free");
    SetActiveIfPresent(freeButton.Get(), false);
    SetActiveIfPresent(luckySpinParticles.Get(), true);
    // The countdown restarts when the spin begins, not when the prize is paid, so the free spin is
    // used up from here on.
    Torvik::Timer::Set(Settings().timerId, static_cast<float>(Settings().interval));
    if (isSecondChance_) {
        // Spin and Complete read only reward_, so the second prize has to be moved there before
        // the wheel starts.
        reward_ = rewardAd_;
    }
    Spin();
}

void Popup_Lucky_Spin::OnAdSpin() {
    if (isSpinning_ || closed_ || adPending_) {
        return;
    }
    SetActiveIfPresent(adButton.Get(), false);
    // Blocks both spin buttons and Back() until the advertisement answers.
    adPending_ = true;
    const eng::Ref<Popup_Lucky_Spin> self(this);
    Ad::MyShowRewarded(&Config::CustomAdPlaces().luckyAgain, [self](bool rewarded) {
        Popup_Lucky_Spin* popup = self.Get();
        if (popup == nullptr || popup->closed_) {
            return;
        }
        // Cleared before anything else: while it is set, ShowAdButton keeps the button hidden and
        // Back() is refused, which would block the steps after the spin.
        popup->adPending_ = false;
        if (!rewarded) {
            SetActiveIfPresent(popup->adButton.Get(), true);
            return;
        }
        if (Torvik::UiParticleEmitter* sparkle = popup->adButtonParticle.Get()) {
            sparkle->StopEmitting();
        }
        SetActiveIfPresent(popup->adButton.Get(), false);
        SendDesign("lucky_spin_ad");
        popup->Spin();
    });
}

void Popup_Lucky_Spin::Spin() {
    const int segment = SegmentFor(reward_, Config::CustomAdPlaces().luckyAgain.reward);
    if (reward_.rewardType == Reward::RewardType::Coin && !rewardTexts.empty()) {
        // With 12 labels segment 4 uses label 8; with 6 labels it uses 8 mod 6 = 2. The remainder
        // keeps the index inside shorter lists.
        const std::size_t index = static_cast<std::size_t>(2 * segment) % rewardTexts.size();
        if (eng::Text* label = rewardTexts[index].Get()) {
            label->SetText(std::to_string(reward_.value));
        }
    }
    // The half segment aims at the middle rather than the edge: segment 4 gives 4 * 60 + 30 = 270
    // degrees.
    StartSpin(static_cast<float>(segment) * kSegmentDegrees + kSegmentDegrees / 2);
}

void Popup_Lucky_Spin::StartSpin(float destination) {
    // Written as a negated comparison so that NaN is replaced too, which `dampingFactor <= 0`
    // would let through.
    if (!(dampingFactor > 0)) {
        eng::Log::Warning("[Popup_Lucky_Spin] dampingFactor must be above 0; using 0.4");
        dampingFactor = kDefaultDamping;
    }
    if (!(minSpeed > 0)) {
        eng::Log::Warning("[Popup_Lucky_Spin] minSpeed must be above 0; using 15");
        minSpeed = kDefaultMinSpeed;
    }
    isSpinning_ = true;
    destination_ = destination;
    fastElapsed_ = 0;
    phase_ = Phase::Fast;
}

void Popup_Lucky_Spin::SetWheel(float angle) {
    if (eng::RectTransform* wheel = luckySpinner.Get()) {
        wheel->Transform().SetLocalEulerAngles({0, 0, angle});
    }
}

void Popup_Lucky_Spin::Update() {
    const float dt = eng::Time::DeltaTime();
    if (phase_ == Phase::Fast) {
        if (fastElapsed_ < spinFastDuration) {
            fastElapsed_ += dt;
            angle_ += spinSpeed * dt;
            SetWheel(angle_);
            return;
        }
        // Dropping whole turns leaves the picture unchanged and gives SlowTarget the 0..360 it
        // expects. It also stops the angle growing from spin to spin, which would cost float
        // precision. The phase change falls through, so the slow phase starts in this same frame.
        angle_ = std::fmod(angle_, 360.0f);
        if (angle_ < 0) {
            angle_ += 360;
        }
        target_ = SlowTarget(angle_, destination_, spinSpeed, dampingFactor);
        phase_ = Phase::Slow;
    }
    if (phase_ == Phase::Slow) {
        if (angle_ < target_) {
            // The factor is capped at 1 so that a very long frame lands on the target instead of
            // far past it; at damping 0.4 that takes a frame over 2.5 seconds.
            const float eased = angle_ + (target_ - angle_) * std::min(1.0f, dampingFactor * dt);
            const float least = minSpeed * dt;
            // Easing alone would creep towards the target without reaching it. With damping 0.4
            // and minSpeed 15 the fixed step takes over in the last 37.5 degrees, and may pass the
            // target by less than one step, 0.25 degrees at 60 frames per second.
            angle_ = eased - angle_ < least ? angle_ + least : eased;
            SetWheel(angle_);
            return;
        }
        phase_ = Phase::Idle;
        // Cleared before Complete, because Back() and ShowAdButton do not act while the wheel
        // counts as spinning.
        isSpinning_ = false;
        Complete();
    }
}

void Popup_Lucky_Spin::Complete() {
    SetActiveIfPresent(luckySpinParticles.Get(), false);
    // The close action of this prize depends on whether it is the second one, decided now.
    const bool second = isSecondChance_;
    isSecondChance_ = true;
    const eng::Ref<Popup_Lucky_Spin> self(this);
    if (reward_.rewardType == Reward::RewardType::Empty) {
        Torvik::GameManager::OpenPopup<Torvik::Popup_Confirm>()->Setup("Empty !!", true, false, nullptr);
        // An empty prize does not wait for the confirm popup to be answered; the next step runs as
        // soon as that popup has opened.
        second ? Back() : ShowAdButton();
        return;
    }
    Torvik::GameManager::OpenPopup<Popup_Reward>()->Setup(reward_, [self, second] {
        Popup_Lucky_Spin* popup = self.Get();
        if (popup == nullptr || popup->closed_) {
            return;
        }
        second ? popup->Back() : popup->ShowAdButton();
    });
}

void Popup_Lucky_Spin::Back() {
    if (isSpinning_ || adPending_ || closed_) {
        return;
    }
    // Set before the callback, so a callback that calls Back() again returns at once instead of
    // closing twice.
    closed_ = true;
    if (const std::function<void()> callback = std::move(callback_)) {
        callback();
    }
    GameState::Back();
}

} // namespace Orra
