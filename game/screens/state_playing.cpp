#include "game/screens/state_playing.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "framework/motion/ui_show_hide.h"
#include "framework/ui/game_manager.h"
#include "game/config/analytics.h"
#include "game/config/config.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "game/enemies/hp_bar.h"
#include "game/play/ad_rules.h"
#include "game/play/level_config.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "game/screens/countdown_timer.h"
#include "game/screens/play_screens.h"
#include "game/screens/popup_powerup.h"
#include "game/screens/screen_text.h"
#include "platform/base/ascii.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "services/profile/profile.h"

namespace Orra {

namespace {

using Params = Infrastructure::Analytics::Params;
using Provider = Infrastructure::Analytics::Provider;

// Calls a PlayInfo slot, if one is set, with the exception of a subscriber logged.
template <class Slot, class Continuation>
void SafeCall(const Slot& slot, const char* name, Continuation continuation) {
    if (!slot) {
        return;
    }
    try {
        slot(std::move(continuation));
    } catch (const std::exception& e) {
        eng::Log::Error(std::string("[State_Playing] The ") + name + " slot failed: " + e.what());
    }
}

void SetActive(eng::Component* component, bool active) {
    if (component != nullptr) {
        component->SceneObject().SetActive(active);
    }
}

std::string ActivePowerUpNames() {
    std::string names;
    for (PowerUpType type : Playground::GetActivePowerUps()) {
        names += (names.empty() ? "" : ",") + PowerUpTypeName(type);
    }
    return names;
}

std::string ModeParam() {
    return eng::AsciiLower(Info::Level::ModeName(PlayInfo::level.mode));
}

std::string ControlParam() {
    return Config::Gameplay().autoMode ? "auto" : "manual";
}

// The robot's sound loops (the mode's hum and the moving sound). They start with every play and
// every revive, with or without the power-up selection, so early and bonus levels sound too; a robot
// without the loops yet (its sound work is still to come) skips the call.
template <class Robot>
void StartSoundLoops([[maybe_unused]] Robot& robot) {
    if constexpr (requires { robot.SetupPlayingAfterPowerUpSelection(); }) {
        robot.SetupPlayingAfterPowerUpSelection();
    }
}

// The live robot's health, else the health it was to start with.
float RobotHealth() {
    const Player* robot = PlayInfo::PlayerObject().Get();
    return robot != nullptr && robot->Alive() ? robot->Health() : PlayInfo::player.hp;
}

std::string Decimal(float value) {
    return Infrastructure::Analytics::Jsoner::FormatNumber(value);
}

} // namespace

Player* State_Playing::Robot() {
    Player* robot = PlayInfo::PlayerObject().Get();
    return robot != nullptr && robot->Alive() ? robot : nullptr;
}

void State_Playing::Awake() {
    LogScreenOpened(*this);
}

void State_Playing::Start() {
    const bool bonus = PlayInfo::level.IsBonus();
    const bool autoMode = Config::Gameplay().autoMode;
    const eng::Ref<State_Playing> self(this);

    // 1. Input: one finger steers in auto mode, a second one may reach the switches in manual mode.
    if (eng::EventSystem* events = eng::EventSystem::Current()) {
        events->SetMultiTouchEnabled(!autoMode);
    }
    // 2. The mode switch.
    if (eng::Toggle* toggle = modeToggle.Get()) {
        if (autoMode) {
            if (eng::Transform* parent = toggle->Transform().Parent()) {
                parent->SceneObject().SetActive(false);
            }
        }
        toggle->OnValueChanged().AddListener([self](bool on) {
            if (State_Playing* screen = self.Get()) {
                screen->OnModeToggled(on);
            }
        });
        toggle->SetIsOnWithoutNotify(false);
        ShowModeLabel(false);
    }
    SetActive(gunToggle.Get(), false);
    // 3. The health bar.
    Player* robot = Robot();
    if (robot != nullptr) {
        robot->SetHPBar(playerHPBar.Get());
        // 5. The death handler; the robot raises its death on every health write of 0 or less, and a
        // death already being handled is ignored (OnRobotDied).
        subscriptions_ += robot->onDie.Subscribe([this] { OnRobotDied(); });
    } else {
        eng::Log::Error("[State_Playing] Opened without a robot: the level was not built");
    }
    // 4. The power-up selection, then the start sequence.
    if (Infrastructure::Profile::Level() < Config::StaticData().powerUp.minPowerUpAppear || bonus) {
        eng::Log::Info("Events without power up");
        StartSequence();
    } else if (Popup_PowerUp* popup = Torvik::GameManager::OpenPopup<Popup_PowerUp>()) {
        popup->Setup([self] {
            if (State_Playing* screen = self.Get()) {
                eng::Log::Info("Events with power up");
                screen->StartSequence();
            }
        });
    } else {
        eng::Log::Error("[State_Playing] Popup_PowerUp could not be opened; the level starts without it");
        StartSequence();
    }
    // 6. The level's hooks.
    subscriptions_ += PlayInfo::OnEnemyDied().Subscribe([this] { RefreshEnemyCounter(); });
    subscriptions_ += PlayInfo::OnEndLevel().Subscribe([this] { EndLevel(); });
    // 7. The bonus countdown.
    if (CountdownTimer* countdown = timer.Get()) {
        SetActive(countdown, bonus);
        if (bonus) {
            const auto* config = dynamic_cast<const BonusLevelConfig*>(Playground::LevelConfig());
            countdown->Begin(static_cast<float>(config != nullptr ? config->time : BonusLevelConfig{}.time));
            subscriptions_ += countdown->OnEnd().Subscribe([this] { EndLevel(); });
        }
    }
    // 8. Play.
    Playground::Instance().Play();
    RefreshEnemyCounter();
    Torvik::UiShowHide::ShowAll(SceneObject());
    // 9. A bonus robot cannot be hurt.
    if (bonus) {
        SetActive(playerHPBar.Get(), false);
    }
    if (eng::Button* pause = pauseButton.Get()) {
        pause->OnClick().AddListener([self] {
            if (State_Playing* screen = self.Get()) {
                screen->Back();
            }
        });
    }
}

void State_Playing::StartSequence() {
    started_ = true;
    SendLevelStartEvent();
    StartMidLevelInterstitialChecks();
    if (Player* robot = Robot()) {
        StartSoundLoops(*robot);
    }
    eng::Toggle* gun = gunToggle.Get();
    if (gun == nullptr) {
        return;
    }
    SetActive(gun, PlayInfo::player.hasGun);
    if (PlayInfo::player.hasGun) {
        // After the power-up popup the screen's elements have been shown already: this one must
        // come in on its own (a second show does nothing).
        Torvik::UiShowHide::ShowAll(gun->SceneObject());
        gun->OnValueChanged().AddListener([](bool on) {
            if (Player* robot = Robot()) {
                robot->SetActiveGun(on);
            }
        });
    }
}

void State_Playing::OnRobotDied() {
    if (finished_ || losing_ || reviving_) {
        return;
    }
    StopMidLevelInterstitialChecks();
    if (PlayInfo::player.revivePowerUp) {
        PlayInfo::player.revivePowerUp = false;
        reviving_ = true;
        DelayCall(kExtraLifeDelaySeconds, [this] {
            reviving_ = false;
            SendUsePowerUpEvent(PowerUpType::ExtraLife);
            PlayerRevived();
        });
        return;
    }
    PlayerLosing();
}

void State_Playing::OnModeToggled(bool on) {
    Analytics::FirstToggle();
    if (Player* robot = Robot()) {
        robot->SetMode(on ? PlayerMode::Killer : PlayerMode::Cleaner);
    }
    ShowModeLabel(on);
}

void State_Playing::ShowModeLabel(bool killer) {
    ShowText(modeLabel.Get(), {killer ? "playing_mode_killer" : "playing_mode_cleaner", {}});
}

void State_Playing::RefreshEnemyCounter() {
    ShowText(uiEnemyNumber.Get(), {"playing_enemies", {std::max(PlayInfo::stats.remainEnemy, 0)}});
}

void State_Playing::EndLevel() {
    Player* robot = Robot();
    if (finished_ || losing_ || reviving_ || (robot != nullptr && robot->IsDead())) {
        return;
    }
    StopMidLevelInterstitialChecks();
    if (PlayInfo::stats.remainEnemy <= 0 || PlayInfo::level.IsBonus()) {
        GameFinished(true);
    }
}

std::function<void()> State_Playing::CloseThis() {
    const eng::Ref<State_Playing> self(this);
    return [self] {
        State_Playing* screen = self.Get();
        if (screen != nullptr && Torvik::GameManager::CurrentState() == screen) {
            screen->GameState::Back();
        }
    };
}

void State_Playing::GameFinished(bool winner) {
    if (finished_) {
        return;
    }
    finished_ = true;
    losing_ = false;
    if (CountdownTimer* countdown = timer.Get()) {
        countdown->Stop();
    }
    Playground::Instance().EndGame();
    SendLevelEndEvent(winner);
    if (winner) {
        Profile::CountLevelWin();
        SafeCall(PlayInfo::onWin, "onWin", CloseThis());
    } else {
        Analytics::FirstLose();
        SafeCall(PlayInfo::onLosed, "onLosed", CloseThis());
    }
}

void State_Playing::PlayerLosing() {
    losing_ = true;
    const eng::Ref<State_Playing> self(this);
    SafeCall(PlayInfo::onLosing, "onLosing", [self](bool lost) {
        State_Playing* screen = self.Get();
        if (screen == nullptr) {
            return;
        }
        if (lost) {
            screen->GameFinished(false);
        } else {
            screen->PlayerRevived();
        }
    });
}

void State_Playing::PlayerRevived() {
    if (finished_) {
        return;
    }
    losing_ = false;
    StartMidLevelInterstitialChecks();
    Playground::Instance().Play();
    if (Player* robot = Robot()) {
        robot->Revive();
        StartSoundLoops(*robot);
    }
    eng::Log::Info("Player has been Revived");
}

void State_Playing::StartMidLevelInterstitialChecks() {
    adChecks_ = true;
    AdLogic::StartChecking();
}

void State_Playing::StopMidLevelInterstitialChecks() {
    adChecks_ = false;
    AdLogic::StopChecking();
}

void State_Playing::OnDestroy() {
    if (adChecks_) {
        StopMidLevelInterstitialChecks();
    }
    Torvik::GameState::OnDestroy();
}

void State_Playing::Back() {
    const eng::Ref<State_Playing> self(this);
    SafeCall(PlayInfo::onLeave, "onLeave", [self](bool ok) {
        State_Playing* screen = self.Get();
        if (ok && screen != nullptr && Torvik::GameManager::CurrentState() == screen) {
            screen->GameState::Back();
        }
    });
}

void State_Playing::SendLevelStartEvent() {
    const int current = Profile::CountLevelStart();
    eng::Log::Info("[Start Level] Current Level: " + std::to_string(current) + " ");
    if (PlayInfo::level.IsBonus()) {
        return; // the bonus popup reports a bonus level's start
    }
    const std::string powerUps = ActivePowerUpNames();
    eng::Log::Info("PowerUps:" + powerUps);
    // One name/value pair per line, in the order they are reported.
    // clang-format off
    const Params params{
        "level", ModeParam(),
        "level_id", PlayInfo::level.name,
        "level_number", PlayInfo::level.number,
        "power_up", powerUps,
        "mode", ControlParam(),
        "hp", Decimal(RobotHealth()),
    };
    // clang-format on
    Infrastructure::Analytics::Level::Start(Provider::Firebase, params);
}

void State_Playing::SendLevelEndEvent(bool winner) {
    const Player* robot = Robot();
    const int toggles = robot != nullptr ? robot->ToggleCount() : 0;
    const float duration = static_cast<float>(eng::Time::GetTime() - PlayInfo::stats.startTime);
    const long cleanness = CleannessPercent(PlayInfo::stats.LevelCleanliness());
    // One name/value pair per line, in the order they are reported.
    // clang-format off
    const Params params{
        "level", ModeParam(),
        "level_id", PlayInfo::level.name,
        "level_number", PlayInfo::level.number,
        "mode", ControlParam(),
        "duration", Decimal(duration),
        "hp", Decimal(RobotHealth()),
        "toggle_count", std::to_string(toggles),
        "cleanness", std::to_string(cleanness),
        "destruction_rate", Decimal(PlayInfo::stats.DestructionRate()),
        "power_up", ActivePowerUpNames(),
        "success", winner ? "win" : "lose",
    };
    // clang-format on
    Infrastructure::Analytics::Level::End(Provider::Firebase, params);
}

long State_Playing::CleannessPercent(float cleanliness) {
    return std::lrint(cleanliness * 100); // the default rounding mode: halves to even
}

void State_Playing::SendUsePowerUpEvent(PowerUpType type) {
    Infrastructure::Analytics::Design::NewEvent(Provider::Default, "use_powerup", true,
                                                Params{"power_up", PowerUpTypeName(type)});
}

} // namespace Orra
