#include "game/screens/state_main.h"

#include "audio/audio_player.h"
#include "framework/motion/ui_show_hide.h"
#include "framework/ui/game_manager.h"
#include "framework/ui/popup_confirm.h"
#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/config/profile.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "game/play/presenters.h"
#include "game/screens/mode_logic.h"
#include "game/screens/play_screens.h"
#include "game/screens/popup_bonus.h"
#include "game/screens/popup_challenge.h"
#include "game/screens/popup_lucky_spin.h"
#include "game/screens/popup_shop.h"
#include "game/screens/screen_text.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "services/analytics/analytics.h"

namespace Orra {

namespace {

// Runs `action` on the menu if it still exists when `button` is clicked.
void Wire(eng::Button* button, const eng::Ref<State_Main>& self, void (*action)(State_Main&)) {
    if (button == nullptr) {
        return;
    }
    button->OnClick().AddListener([self, action] {
        if (State_Main* menu = self.Get()) {
            action(*menu);
        }
    });
}

void ShowPrompt(eng::Button* start, bool shown) {
    if (start == nullptr) {
        return;
    }
    if (shown) {
        Torvik::UiShowHide::ShowAll(start->SceneObject());
    } else {
        Torvik::UiShowHide::HideAll(start->SceneObject());
    }
}

} // namespace

void State_Main::Awake() {
    LogScreenOpened(*this);
    const eng::Ref<State_Main> self(this);
    Wire(startButton.Get(), self, [](State_Main& menu) { menu.StartPrepared(); });
    Wire(shopButton.Get(), self, [](State_Main& menu) { menu.OpenShop(); });
    Wire(challengeButton.Get(), self, [](State_Main& menu) { menu.OpenChallenge(); });
    Wire(spinButton.Get(), self, [](State_Main&) {
        if (Popup_Lucky_Spin* spin = Torvik::GameManager::OpenPopup<Popup_Lucky_Spin>()) {
            spin->Setup(nullptr);
        }
    });
    Wire(settingsButton.Get(), self, [](State_Main&) { OpenScreenNotBuilt("Popup_Settings"); });
}

void State_Main::Start() {
    const Model::Gameplay& gameplay = Config::Gameplay();
    if (gameplay.rcNoCoin && coins.Alive()) {
        SceneObject().World().Destroy(&coins.Get()->SceneObject());
    }
    if (eng::Toggle* toggle = modeSwitcher.Get()) {
        if (gameplay.rcActiveModes != 0) {
            toggle->SceneObject().SetActive(false);
        } else {
            const eng::Ref<State_Main> self(this);
            toggle->OnValueChanged().AddListener([self](bool value) {
                if (State_Main* menu = self.Get()) {
                    menu->OnAutoToggleClick(value);
                }
            });
            ShowModeLabel(toggle->IsOn());
            toggle->SetIsOn(gameplay.autoMode);
        }
    }
    const int level = Infrastructure::Profile::Level();
    ShowText(levelLabel.Get(), {"main_level", {level}});
    const Model::StaticModel& data = Config::StaticData();
    SetUpGate(shopButton.Get(), shopLockButton.Get(), data.minLevelShop);
    if (level == data.minLevelShop || (level > data.minLevelShop && level % 3 == 0)) {
        eng::Log::Info("Shop Active");
        onShopActive.Invoke();
    }
    SetUpGate(challengeButton.Get(), challengeLockButton.Get(), data.minLevelChallenge);
    if (level >= data.minLevelChallenge) {
        eng::Log::Info("Challenge Active");
        onChallengeActive.Invoke();
    }
    SetUpGate(spinButton.Get(), spinLockButton.Get(), data.minLevelSpin);
    prepared_ = PrepareNextLevel();
    Torvik::UiShowHide::ShowAll(SceneObject());
    if (prepared_ == Info::Level::Mode::Bonus) {
        OfferBonus();
    }
}

void State_Main::OfferBonus() {
    ShowPrompt(startButton.Get(), false);
    Popup_Bonus* popup = Torvik::GameManager::OpenPopup<Popup_Bonus>();
    if (popup == nullptr) {
        eng::Log::Error("[Menu] The bonus offer Popup_Bonus could not be opened");
        BonusAnswered(false);
        return;
    }
    const eng::Ref<State_Main> self(this);
    popup->Setup([self](bool allowedToPlay) {
        if (State_Main* menu = self.Get()) {
            menu->BonusAnswered(allowedToPlay);
        }
    });
}

void State_Main::BonusAnswered(bool allowedToPlay) {
    if (!allowedToPlay) {
        prepared_ = Info::Level::Mode::Campaign;
        CampaignLogic::ResetGame();
        ShowPrompt(startButton.Get(), true);
        return;
    }
    // Paid for before the build has run: the level starts as soon as it is built.
    if (!StartPrepared()) {
        DelayCall(kBuildPollSeconds, [this] { BonusAnswered(true); });
    }
}

void State_Main::OpenChallenge() {
    Popup_Challenge* popup = Torvik::GameManager::OpenPopup<Popup_Challenge>();
    if (popup == nullptr) {
        eng::Log::Error("[Menu] The challenge choice Popup_Challenge could not be opened");
        return;
    }
    const eng::Ref<State_Main> self(this);
    popup->Setup([self](int index) {
        State_Main* menu = self.Get();
        if (menu == nullptr || index < 0) {
            return;
        }
        // The chosen level (CurrentChallengeLevel) is built behind the menu; START plays it.
        menu->challengingMode = true;
        ChallengeLogic::ResetGame();
    });
}

void State_Main::SetUpGate(eng::Button* open, eng::Button* locked, int minLevel) {
    const bool unlocked = Infrastructure::Profile::Level() >= minLevel;
    if (open != nullptr) {
        open->SceneObject().SetActive(unlocked);
    }
    if (locked != nullptr) {
        locked->SceneObject().SetActive(!unlocked);
        for (eng::Text* label : locked->SceneObject().GetComponentsInChildren<eng::Text>(true)) {
            ShowText(label, {"main_locked_level", {minLevel}});
        }
    }
}

void State_Main::Back() {
    // The menu answers the back action itself (nothing closes); listeners still hear of it.
    Torvik::GameManager::OnBackButton().Invoke(this);
    Torvik::GameManager::OpenPopup<Torvik::Popup_Confirm>()->SetupByKey("popup_confirm_desc", true, true,
                                                                        [](bool isok) {
                                                                            if (isok) {
                                                                                eng::World::Current().RequestQuit();
                                                                            }
                                                                        });
}

Info::Level::Mode State_Main::PrepareNextLevel() {
    if (Profile::IsBonusLevel()) {
        BonusLogic::ResetGame();
        return Info::Level::Mode::Bonus;
    }
    CampaignLogic::ResetGame();
    return Info::Level::Mode::Campaign;
}

bool State_Main::StartPrepared() {
    if (challengingMode) {
        return ChallengeLogic::StartGame();
    }
    const bool started = prepared_ == Info::Level::Mode::Bonus ? BonusLogic::StartGame() : CampaignLogic::StartGame();
    if (started) {
        Torvik::AudioPlayer::Play(Factory::Sounds().start);
    }
    return started;
}

void State_Main::OnAutoToggleClick(bool value) {
    eng::Log::Info(std::string("Toggle Auto Mode: ") + (value ? "True" : "False"));
    Playground::SetAutoMode(value);
    ShowModeLabel(value);
    Infrastructure::Analytics::Design::NewEvent(Infrastructure::Analytics::Provider::Default, "toggle_mode", true,
                                                {"mode", value ? "auto" : "manual"});
}

void State_Main::ShowModeLabel(bool autoMode) {
    ShowText(modeLabel.Get(), {autoMode ? "main_mode_auto" : "main_mode_manual"});
}

void State_Main::OpenShop() {
    if (eng::Button* shop = shopButton.Get()) {
        shop->SetInteractable(false);
    }
    ShowPrompt(startButton.Get(), false);
    Playground::Instance().GoToShop();
    Popup_Shop* popup = Torvik::GameManager::OpenPopup<Popup_Shop>();
    if (popup == nullptr) {
        eng::Log::Error("[Menu] The shop Popup_Shop could not be opened");
        ShopClosed();
        return;
    }
    const eng::Ref<State_Main> self(this);
    popup->Setup([self] {
        if (State_Main* menu = self.Get()) {
            menu->ShopClosed();
        }
    });
}

void State_Main::ShopClosed() {
    if (eng::Button* shop = shopButton.Get()) {
        shop->SetInteractable(true);
    }
    ShowPrompt(startButton.Get(), true);
    if (Player* robot = PlayInfo::PlayerObject().Get()) {
        robot->SetMode(PlayerMode::Cleaner);
    }
    // Idle() would keep the Shop state, which is the one being left.
    Playground::Instance().SetState(PlayingState::Idle);
}

void State_Main::OpenScreenNotBuilt(std::string_view screen) {
    eng::Log::Info("[Menu] " + std::string(screen) + " is not built yet");
}

} // namespace Orra
