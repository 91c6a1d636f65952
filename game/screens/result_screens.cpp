/*
 * Runs the screens that end a level: the offer to continue, the lose screen and the win screen.
 * Each gets a callback in Setup and hands its outcome back through it, with flags that admit one
 * answer and ignore late advertisement results. The lose and win screens open through a routine
 * that waits, shows the level-end advertisement, waits again and then reveals the elements. The
 * win screen also gathers coins in PlayInfo::earnedReward, lets the gauge multiply them, and pays
 * them through CollectRewards, which works once.
 */
#include "game/screens/result_screens.h"

#include <charconv>
#include <stdexcept>
#include <string>
#include <utility>

#include "audio/audio_player.h"
#include "framework/helpers/vibration.h"
#include "framework/motion/ui_show_hide.h"
#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "game/play/ad_rules.h"
#include "game/play/presenters.h"
#include "game/screens/cleanliness_widgets.h"
#include "game/screens/play_screens.h"
#include "game/screens/screen_text.h"
#include "game/screens/ui_gage_button.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "services/profile/profile.h"
#include "text/local_text.h"
#include "widgets/ui_juicy_button.h"

namespace Orra {

namespace {

using Mode = Info::Level::Mode;

// The two waits of an opening, around the end-of-level interstitial; seconds of game time.
constexpr float kOpeningWait = 0.5f;

void SetActive(eng::Component* part, bool active) {
    if (part != nullptr) {
        part->SceneObject().SetActive(active);
    }
}

void SetInteractable(eng::Button* button, bool interactable) {
    if (button != nullptr) {
        button->SetInteractable(interactable);
    }
}

void SetInteractable(Torvik::UiJuicyButton* button, bool interactable) {
    if (button != nullptr) {
        button->SetInteractable(interactable);
    }
}

// Reports a part missing from the template and goes on; the screen works without it.
void WarnMissing(const Torvik::GameState& screen, std::string_view what) {
    eng::Log::Warning("[Screens] " + screen.SceneObject().Name() + " lacks its " + std::string(what));
}

// Adds a click listener that reaches `T` through a weak handle.
template <class T, class Button>
void Wire(Button* button, const eng::Ref<T>& self, void (T::*handler)()) {
    // The handler is a member of the screen, so the handle is tested on each click; once the
    // screen is gone the listener does nothing.
    if (button != nullptr) {
        button->OnClick().AddListener([self, handler] {
            if (T* screen = self.Get()) {
                (screen->*handler)();
            }
        });
    }
}

// The number a challenge win adds to the offer.
int ChallengeWinCoins() {
    const std::vector<Infrastructure::RewardModel>& wins = Config::Rewards().challengeWin;
    const int index = Profile::CurrentChallengeLevel();
    // The level comes from the profile and the list from the configuration, so they need not
    // match. With 3 entries, level 3 logs a warning and adds 0.
    if (index < 0 || index >= static_cast<int>(wins.size())) {
        eng::Log::Warning("[Screens] No challenge reward for challenge level " + std::to_string(index));
        return 0;
    }
    const std::string& text = wins[static_cast<std::size_t>(index)].value;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "150" gives 150, while "150c" and an empty text give 0, so
    // a bad entry adds nothing to the offer.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// OnGageClick uses the place's name as the item under which the multiplied coins are earned.
// Campaign takes the final return.
const Model::Place& WinClaimPlace() {
    const Model::CustomAdPlaces& places = Config::CustomAdPlaces();
    switch (PlayInfo::level.mode) {
    case Mode::Bonus:
        return places.bonusWinClaim;
    case Mode::Challenging:
        return places.challengeWinClaim;
    case Mode::Campaign:
        break;
    }
    return places.campaignWinClaim;
}

} // namespace

// --- Popup_Prelose ---

void Popup_Prelose::Awake() {
    LogScreenOpened(*this);
}

void Popup_Prelose::Start() {
    Torvik::UiShowHide::ShowAll(SceneObject());
}

Popup_Prelose& Popup_Prelose::Setup(std::function<void(bool keepmove)> callback) {
    // Replaced on every call, while the listeners below are added once; a second Setup would
    // otherwise make each click run twice.
    callback_ = std::move(callback);
    if (!wired_) {
        wired_ = true;
        const eng::Ref<Popup_Prelose> self(this);
        if (adButton.Get() == nullptr) {
            WarnMissing(*this, "advertisement button");
        }
        Wire(adButton.Get(), self, &Popup_Prelose::OnAdClick);
        // Not the guarded Back(): giving up is always possible, and it drops a pending answer.
        if (eng::Button* no = nothankButton.Get()) {
            no->OnClick().AddListener([self] {
                if (Popup_Prelose* popup = self.Get()) {
                    popup->Close(false);
                }
            });
        }
    }
    return *this;
}

void Popup_Prelose::OnAdClick() {
    // One request at a time: adPending_ refuses further clicks and also holds back Back until the
    // answer comes.
    if (closed_ || adPending_) {
        return;
    }
    adPending_ = true;
    SetAdInteractable(false);
    const eng::Ref<Popup_Prelose> self(this);
    Ad::ShowLevelLosing([self](bool rewarded) {
        Popup_Prelose* popup = self.Get();
        // The popup can be declined while the advertisement is pending. It has then already
        // answered false, and a late reward must not answer again.
        if (popup == nullptr || popup->closed_) {
            return;
        }
        popup->adPending_ = false;
        if (rewarded) {
            popup->Close(true);
            return;
        }
        // Without a reward the offer stands: the button works again, and so does Back, since
        // adPending_ was cleared above.
        popup->SetAdInteractable(true);
    });
}

// Ignored while an advertisement is pending, so the back key cannot throw away a reward on its
// way. The decline button calls Close directly and is not held back.
void Popup_Prelose::Back() {
    if (!adPending_) {
        Close(false);
    }
}

void Popup_Prelose::Close(bool keepmove) {
    if (closed_) {
        return;
    }
    closed_ = true;
    // The base version is named explicitly, because this class's own Back would lead into Close
    // again. The popup closes before the callback runs.
    GameState::Back();
    if (std::function<void(bool)> callback = std::move(callback_)) {
        // A moved-from std::function may still hold something, so the member is emptied explicitly
        // before the callback is called.
        callback_ = nullptr;
        callback(keepmove);
    }
}

void Popup_Prelose::SetAdInteractable(bool interactable) {
    SetInteractable(adButton.Get(), interactable);
}

// --- State_Lose ---

void State_Lose::Awake() {
    LogScreenOpened(*this);
}

State_Lose& State_Lose::Setup(std::function<void(bool skipped)> onClose) {
    onClose_ = std::move(onClose);
    if (!wired_) {
        wired_ = true;
        const eng::Ref<State_Lose> self(this);
        Wire(tryAgainButton.Get(), self, &State_Lose::TryAgain);
        Wire(adButton.Get(), self, &State_Lose::OnAdClick);
    }
    // Outside the wired_ block, so the device vibrates on each Setup and not just the first.
    Torvik::Vibration::Vibrate(kVibrationMilliseconds);
    return *this;
}

void State_Lose::Start() {
    StartRoutine(Opening());
}

// The elements appear after two waits of 0.5 seconds, at least 1 second of game time. ShowLevelEnd
// is called between them and is not awaited.
eng::Routine State_Lose::Opening() {
    co_await eng::WaitForSeconds{kOpeningWait};
    Ad::ShowLevelEnd();
    co_await eng::WaitForSeconds{kOpeningWait};
    Torvik::UiShowHide::ShowAll(SceneObject());
    Torvik::AudioPlayer::Play(Factory::Sounds().lose);
}

void State_Lose::TryAgain() {
    // While an advertisement is pending its answer decides, so trying again is refused until then.
    if (answered_ || adPending_) {
        return;
    }
    SetInteractable(tryAgainButton.Get(), false);
    Answer(false);
}

void State_Lose::OnAdClick() {
    if (answered_ || adPending_) {
        return;
    }
    adPending_ = true;
    SetInteractable(adButton.Get(), false);
    const eng::Ref<State_Lose> self(this);
    Ad::ShowLoseClaim([self](bool rewarded) {
        State_Lose* screen = self.Get();
        if (screen == nullptr || screen->answered_) {
            return;
        }
        // Cleared before the result is looked at, so that after an unrewarded view both buttons
        // respond again.
        screen->adPending_ = false;
        if (rewarded) {
            screen->Answer(true);
            return;
        }
        SetInteractable(screen->adButton.Get(), true);
    });
}

// Tells the owner whether the level was skipped and does not close the screen itself. Setting
// answered_ first makes clicks raised from inside the callback return early.
void State_Lose::Answer(bool skipped) {
    answered_ = true;
    if (std::function<void(bool)> onClose = std::move(onClose_)) {
        onClose_ = nullptr;
        onClose(skipped);
    }
}

// --- State_Win ---

void State_Win::Awake() {
    LogScreenOpened(*this);
}

int State_Win::EarnedCoins() {
    return PlayInfo::earnedReward.coins;
}

State_Win& State_Win::Setup(std::function<void()> onClose) {
    onClose_ = std::move(onClose);
    // A repeated Setup only replaces the callback. Going further would add the listeners again and
    // count the grabbed coins twice.
    if (wired_) {
        return *this;
    }
    wired_ = true;

    eng::Text* label = levelLabel.Get();
    switch (PlayInfo::level.mode) {
    case Mode::Challenging:
        ShowText(label, {"win_challenge_level", {}});
        break;
    case Mode::Bonus:
        ShowText(label, {"win_bonus_level", {}});
        break;
    case Mode::Campaign: {
        const auto* local = label != nullptr ? label->SceneObject().GetComponent<Torvik::LocalTextUi>() : nullptr;
        // The label's own text key wins when it has one; a missing label or an empty key falls
        // back to "win_level". The level number fills the format.
        ShowText(label, {local != nullptr && !local->stringKey.empty() ? local->stringKey : "win_level",
                         {PlayInfo::level.number}});
        break;
    }
    default:
        // Thrown before any coins are added, so an unknown mode leaves the earned reward
        // unchanged.
        throw std::out_of_range("State_Win: no level label for mode " +
                                std::to_string(static_cast<int>(PlayInfo::level.mode)));
    }

    const eng::Ref<State_Win> self(this);
    // The usual start, with declining on offer and next hidden. Both buttons lead to Back, so they
    // differ in when they show and not in what they do.
    SetActive(noButton.Get(), true);
    SetActive(nextButton.Get(), false);
    Wire(noButton.Get(), self, &State_Win::Back);
    Wire(nextButton.Get(), self, &State_Win::Back);

    // Adds to what earnedReward already holds. From 0, with 12 grabbed and a challenge win of 50,
    // the offer is 62. The texts below read this total, so it must be complete first.
    PlayInfo::earnedReward.coins += PlayInfo::stats.grabbedCoins;
    if (PlayInfo::level.IsChallenging()) {
        PlayInfo::earnedReward.coins += ChallengeWinCoins();
    }
    UiGageButton* gauge = gageButton.Get();
    // Decided by the grabbed coins, not by the total. A challenge won with none grabbed shows only
    // next, and Back still pays the challenge coins.
    if (PlayInfo::stats.grabbedCoins != 0) {
        ShowText(noButtonText.Get(), {"win_no_thanks", {EarnedCoins()}});
        if (gauge != nullptr) {
            gauge->reward = EarnedCoins();
            gauge->OnClick().AddListener([self](int factor) {
                if (State_Win* screen = self.Get()) {
                    screen->OnGageClick(factor);
                }
            });
        } else {
            WarnMissing(*this, "gauge");
        }
    } else {
        SetActive(gauge, false);
        SetActive(noButton.Get(), false);
        SetActive(nextButton.Get(), true);
    }
    return *this;
}

void State_Win::Start() {
    StartRoutine(Opening());
}

eng::Routine State_Win::Opening() {
    // The win sound starts at once, whereas the lose screen plays its sound after both waits.
    Torvik::AudioPlayer::Play(Factory::Sounds().win);
    co_await eng::WaitForSeconds{kOpeningWait};
    Ad::ShowLevelEnd();
    co_await eng::WaitForSeconds{kOpeningWait};
    Torvik::UiShowHide::ShowAll(SceneObject());
    // Read once, so both widgets show the same value.
    const float cleanliness = PlayInfo::stats.LevelCleanliness();
    if (UiCleanlinessReward* reward = cleanlinessReward.Get()) {
        reward->SetValue(cleanliness);
    }
    if (UiLevelCleanProgressView* view = cleanlinessView.Get()) {
        view->OnValueChange(cleanliness);
    }
}

void State_Win::OnGageClick(int factor) {
    UiGageButton* gauge = gageButton.Get();
    if (closing_ || rewardsCollected || gauge == nullptr) {
        return;
    }
    // Blocks a second request while the advertisement runs. Only the unrewarded branch below
    // switches it back on.
    gauge->SetInteractable(false);
    const eng::Ref<State_Win> self(this);
    Ad::ShowWinClaim([self, factor](bool rewarded) {
        State_Win* screen = self.Get();
        // If the player declined in the meantime, Back has already paid the plain amount, and
        // multiplying now would change a total that is already settled.
        if (screen == nullptr || screen->closing_ || screen->rewardsCollected) {
            return;
        }
        // Looked up again, because the gauge found before the advertisement may be gone by the
        // time it answers.
        UiGageButton* gauge = screen->gageButton.Get();
        if (gauge == nullptr) {
            return;
        }
        // Nothing was paid, so the gauge is put back into use and the player can try again or
        // decline.
        if (!rewarded) {
            gauge->SetInteractable(true);
            gauge->SetActive(true);
            gauge->SetPlaying(true);
            return;
        }
        gauge->onClickEvent.Invoke();
        gauge->SetPlaying(false);
        SetActive(screen->noButton.Get(), false);
        Torvik::UiShowHide::HideAll(gauge->SceneObject());
        SetActive(screen->nextButton.Get(), true);
        // Must come before CollectRewards, which reads the total from here. An offer of 62 with
        // factor 3 pays 186.
        PlayInfo::earnedReward.coins *= factor;
        screen->CollectRewards(WinClaimPlace().name, &gauge->Transform());
        if (eng::Button* next = screen->nextButton.Get()) {
            // Next was inactive when Opening revealed the screen, so it needs its own ShowAll now.
            Torvik::UiShowHide::ShowAll(next->SceneObject());
        }
    });
}

void State_Win::Back() {
    if (closing_) {
        return;
    }
    // Set first, so a second click or a late advertisement answer finds the screen closing and
    // leaves it alone.
    closing_ = true;
    UiGageButton* gauge = gageButton.Get();
    if (gauge != nullptr) {
        Torvik::UiShowHide::HideAll(gauge->SceneObject());
        gauge->SetInteractable(false);
    }
    SetInteractable(noButton.Get(), false);
    SetInteractable(nextButton.Get(), false);
    eng::Button* no = noButton.Get();
    // Pays the unmultiplied total after a decline. When the gauge has already paid,
    // rewardsCollected makes this do nothing, and only the close remains.
    CollectRewards(kLoseItItem, no != nullptr ? &no->Transform() : nullptr);
    const eng::Ref<State_Win> self(this);
    // The owner is told after the delay, not at once. If the screen is gone by then, the callback
    // is not run.
    DelayCall(kCloseDelay, [self] {
        State_Win* screen = self.Get();
        if (screen == nullptr) {
            return;
        }
        if (std::function<void()> onClose = std::move(screen->onClose_)) {
            screen->onClose_ = nullptr;
            onClose();
        }
    });
}

void State_Win::CollectRewards(std::string_view item, eng::Transform* origin) {
    if (rewardsCollected) {
        return;
    }
    // The one gate for paying a win: it is set before the coins are earned and is also checked by
    // OnGageClick.
    rewardsCollected = true;
    const int coins = EarnedCoins();
    Infrastructure::Profile::EarnCoins(coins, Info::Level::ModeName(PlayInfo::level.mode), item);
    // Saved straight after earning, before the animation, so the coins do not wait for a later
    // save.
    Infrastructure::Profile::Save();
    // With no coins, or no button to fly from, the payment above still stands and only the
    // animation is left out.
    if (origin != nullptr && coins > 0) {
        UiCoinsPresenter::Add(*origin, coins);
    }
}

} // namespace Orra
