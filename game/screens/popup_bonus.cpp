/*
 * Offers a bonus level for coins or an advertisement while that level is being built behind the
 * popup. Setup starts the build and connects the buttons, and Update waits for the robot to report
 * the level start. Pay and WatchAd set the result to true and then go through Back, the same exit
 * a skip uses with the result still false. The closed and pending flags decide which of these
 * calls may act, so their order around Back matters.
 */
#include "game/screens/popup_bonus.h"

#include <string>
#include <utility>

#include "framework/motion/ui_show_hide.h"
#include "game/config/config.h"
#include "game/config/play_info.h"
#include "game/play/ad_rules.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "game/play/presenters.h"
#include "game/screens/mode_logic.h"
#include "game/screens/play_screens.h"
#include "platform/base/log.h"
#include "platform/core/time.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "services/analytics/analytics.h"
#include "services/profile/profile.h"

namespace Orra {

namespace {

using Reporting = Infrastructure::Analytics;

// The robot of a bonus level always enters with full health.
constexpr const char* kBonusHealth = "100";

void SetInteractable(const eng::Ref<eng::Button>& button, bool interactable) {
    if (eng::Button* b = button.Get()) {
        b->SetInteractable(interactable);
    }
}

std::string ControlMode() {
    return Config::Gameplay().autoMode ? "auto" : "manual";
}

// Runs `action` on the popup when `button` is clicked and the popup still exists.
void Wire(const eng::Ref<eng::Button>& button, const eng::Ref<Popup_Bonus>& self, void (Popup_Bonus::*action)()) {
    if (eng::Button* b = button.Get()) {
        b->OnClick().AddListener([self, action] {
            if (Popup_Bonus* popup = self.Get()) {
                (popup->*action)();
            }
        });
    }
}

} // namespace

void Popup_Bonus::Awake() {
    LogScreenOpened(*this);
}

void Popup_Bonus::Start() {
    Torvik::UiShowHide::ShowAll(SceneObject());
}

Popup_Bonus* Popup_Bonus::Setup(std::function<void(bool)> callback) {
    onClose_ = std::move(callback);
    // Taken before the level is prepared, so the reported duration covers the whole time the offer
    // was up.
    openedAt_ = eng::Time::GetTime();
    BonusLogic::ResetGame();
    const int cost = Config::StaticData().bonus.cost;
    if (eng::Text* text = costText.Get()) {
        text->SetText(std::to_string(cost));
    }
    const eng::Ref<Popup_Bonus> self(this);
    Wire(costButton, self, &Popup_Bonus::Pay);
    Wire(adButton, self, &Popup_Bonus::WatchAd);
    Wire(skipButton, self, &Popup_Bonus::Back);
    // Having exactly the cost is enough: with a cost of 50, 50 coins enable the button and 49 do
    // not.
    SetInteractable(costButton, Infrastructure::Profile::Coins() >= cost);
    setUp_ = true;
    return this;
}

void Popup_Bonus::Update() {
    // Frames before Setup are ignored, since no bonus level has been requested yet and a robot
    // found then could belong to something else. After the start is sent or the popup has closed
    // there is nothing left to wait for.
    if (!setUp_ || startSent_ || closed_) {
        return;
    }
    // Built: the delayed build has run and left a robot in the level.
    if (!Playground::Instance().LoadPending() && PlayInfo::PlayerObject().Get() != nullptr) {
        SendStart();
    }
}

void Popup_Bonus::SendStart() {
    startSent_ = true;
    // One name/value pair per line, in the order they are reported.
    // clang-format off
    const Reporting::Params params{
        "level", "bonus",
        "level_id", PlayInfo::level.name,
        "level_number", PlayInfo::level.number,
        "power_up", "",
        "mode", ControlMode(),
        "hp", kBonusHealth,
    };
    // clang-format on
    Reporting::Level::Start(Reporting::Provider::Firebase, params);
}

void Popup_Bonus::SendSkipped() {
    // A level end is thus always preceded by its start, even when the player skips before the
    // build has finished.
    if (!startSent_) {
        SendStart();
    }
    // Both times are game seconds: opened at 12.0 and skipped at 19.5 gives 7.5.
    const auto duration = static_cast<float>(eng::Time::GetTime() - openedAt_);
    // clang-format off
    const Reporting::Params params{
        "level", "bonus",
        "level_id", PlayInfo::level.name,
        "level_number", PlayInfo::level.number,
        "mode", ControlMode(),
        "duration", Reporting::Jsoner::FormatNumber(duration),
        "hp", kBonusHealth,
        "toggle_count", "0",
        "cleanness", "0",
        "destruction_rate", "0",
        "power_up", "",
        "success", "lose",
    };
    // clang-format on
    Reporting::Level::End(Reporting::Provider::Firebase, params);
}

void Popup_Bonus::Pay() {
    // Refusing while an advertisement is open keeps the player from spending coins on a level the
    // advertisement may be about to grant.
    if (closed_ || adPending_) {
        return;
    }
    SetInteractable(costButton, false);
    const int cost = Config::StaticData().bonus.cost;
    // The profile decides whether the coins suffice, whatever the button showed; on refusal the
    // popup stays open and the button is usable again.
    if (!Infrastructure::Profile::SpendCoins(cost, "main", "bonus_level")) {
        SetInteractable(costButton, true);
        return;
    }
    UiCoinsPresenter::Remove(cost);
    // Must be set before Back, which would otherwise report a skip and pass false to the menu.
    result_ = true;
    Back();
}

void Popup_Bonus::WatchAd() {
    if (closed_ || adPending_) {
        return;
    }
    // Set before the advertisement is requested, so that an answer arriving during the call clears
    // the flag instead of being overwritten by it.
    adPending_ = true;
    SetInteractable(adButton, false);
    const eng::Ref<Popup_Bonus> self(this);
    Ad::MyShowRewarded(&Config::CustomAdPlaces().bonusLevel, [self](bool rewarded) {
        Popup_Bonus* popup = self.Get();
        if (popup == nullptr || popup->closed_) {
            return;
        }
        // Has to be cleared before the Back call below, which does nothing while an advertisement
        // is pending. After an unrewarded one it also makes paying and skipping possible again.
        popup->adPending_ = false;
        if (!rewarded) {
            SetInteractable(popup->adButton, true);
            return;
        }
        popup->result_ = true;
        popup->Back();
    });
}

void Popup_Bonus::Back() {
    if (closed_ || adPending_) {
        return;
    }
    // Set before the action runs, so that a click or a Back call made from inside it cannot run
    // the action a second time.
    closed_ = true;
    if (!result_) {
        SendSkipped();
    }
    if (const std::function<void(bool)> onClose = std::move(onClose_)) {
        onClose(result_);
    }
    // Runs after the action and still uses this popup, so the action must not destroy it.
    GameState::Back();
}

} // namespace Orra
