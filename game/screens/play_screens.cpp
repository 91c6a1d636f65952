#include "game/screens/play_screens.h"

#include <typeinfo>

#include "framework/motion/ui_show_hide.h"
#include "game/config/play_info.h"
#include "game/play/ad_rules.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace Orra {

void LogScreenOpened(const Torvik::GameState& screen) {
    eng::Log::Info("[Screens] Opened " + eng::ShortTypeName(typeid(screen)));
}

void AnsweringScreen::Awake() {
    LogScreenOpened(*this);
    WireButtons();
}

void AnsweringScreen::Start() {
    Torvik::UiShowHide::ShowAll(SceneObject());
}

void AnsweringScreen::Answer(bool choice) {
    if (answered_) {
        return;
    }
    answered_ = true;
    if (ClosesOnAnswer()) {
        GameState::Back(); // the base action: the virtual Back() answers again
    }
    Callback callback = std::move(callback_);
    callback_ = nullptr;
    if (callback) {
        callback(choice);
    }
}

void AnsweringScreen::Wire(const eng::Ref<eng::Button>& button, bool choice, std::string note) {
    eng::Button* b = button.Get();
    if (b == nullptr) {
        eng::Log::Warning("[Screens] " + SceneObject().Name() + " lacks one of its buttons");
        return;
    }
    const eng::Ref<AnsweringScreen> self(this);
    b->OnClick().AddListener([self, choice, note = std::move(note)] {
        AnsweringScreen* screen = self.Get();
        if (screen == nullptr || screen->Answered()) {
            return;
        }
        if (!note.empty()) {
            eng::Log::Info(note);
        }
        screen->Answer(choice);
    });
}

void Popup_Pause::WireButtons() {
    Wire(resumeButton, false);
    Wire(homeButton, true);
}

void Popup_Prelose::WireButtons() {
    Wire(giveUpButton, false);
    eng::Button* revive = reviveButton.Get();
    if (revive == nullptr) {
        eng::Log::Warning("[Screens] " + SceneObject().Name() + " lacks one of its buttons");
        return;
    }
    const eng::Ref<Popup_Prelose> self(this);
    revive->OnClick().AddListener([self] {
        if (Popup_Prelose* popup = self.Get(); popup != nullptr) {
            popup->Revive();
        }
    });
}

void Popup_Prelose::Revive() {
    if (Answered() || adPending_) {
        return;
    }
    adPending_ = true;
    SetReviveInteractable(false);
    const eng::Ref<Popup_Prelose> self(this);
    Ad::ShowLevelLosing([self](bool rewarded) {
        Popup_Prelose* popup = self.Get();
        if (popup == nullptr || popup->Answered()) {
            return;
        }
        popup->adPending_ = false;
        if (rewarded) {
            popup->Answer(true);
            return;
        }
        popup->SetReviveInteractable(true);
    });
}

void Popup_Prelose::Back() {
    if (!adPending_) {
        Answer(false);
    }
}

void Popup_Prelose::SetReviveInteractable(bool interactable) {
    if (eng::Button* revive = reviveButton.Get()) {
        revive->SetInteractable(interactable);
    }
}

void State_Win::Awake() {
    ShowText(rewardLabel.Get(), RewardText());
    AnsweringScreen::Awake();
}

ScreenText State_Win::RewardText() {
    const Info::Reward& earned = PlayInfo::earnedReward;
    const int coins = earned.coins + PlayInfo::stats.grabbedCoins;
    const int gems = earned.gems;
    if (coins > 0 && gems > 0) {
        return {"win_reward_both", {coins, gems}};
    }
    if (coins > 0) {
        return {"win_reward_coins", {coins}};
    }
    if (gems > 0) {
        return {"win_reward_gems", {gems}};
    }
    return {"win_desc", {}};
}

void State_Win::Start() {
    Ad::ShowLevelEnd();
    AnsweringScreen::Start();
}

void State_Win::WireButtons() {
    Wire(continueButton, true);
}

void State_Lose::Start() {
    Ad::ShowLevelEnd();
    AnsweringScreen::Start();
}

void State_Lose::WireButtons() {
    Wire(tryAgainButton, false);
}

} // namespace Orra
