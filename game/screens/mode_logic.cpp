/*
 * Turns one mode's rules into a playable level and carries its outcome back to the profile.
 * ResetGame fills PlayInfo from the profile and schedules the build; StartGame, called once the
 * robot exists, installs the four handlers and opens the playing state. From then on control comes
 * back through those handlers, each of which opens a popup or screen and continues in that
 * screen's callback. Mode differences are settled at compile time, so each instantiation contains
 * its own mode's branches alone. When a screen cannot be opened, the handlers take a fallback path
 * so that the player is not left waiting for an answer.
 */
#include "game/screens/mode_logic.h"

#include <string>
#include <utility>

#include "framework/ui/game_manager.h"
#include "game/config/config.h"
#include "game/config/profile.h"
#include "game/config/rewards.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "game/screens/play_screens.h"
#include "game/screens/result_screens.h"
#include "game/screens/state_main.h"
#include "game/screens/state_playing.h"
#include "platform/base/log.h"
#include "platform/core/time.h"
#include "services/profile/profile.h"

namespace Orra {

namespace {

using Mode = Info::Level::Mode;

void OpenMainMenu() {
    if (Torvik::GameManager::OpenState<State_Main>(true) == nullptr) {
        eng::Log::Error("[Mode] The main menu State_Main could not be opened");
    }
}

} // namespace

// The challenge counter is a zero-based index, so index 0 is shown as level 1; the other modes use
// the profile's number unchanged.
template <Mode M>
int ModeLogic<M>::LevelNumber() {
    if constexpr (M == Mode::Challenging) {
        return Profile::CurrentChallengeLevel() + 1;
    } else {
        return Infrastructure::Profile::Level();
    }
}

template <Mode M>
float ModeLogic<M>::StartingHealth() {
    if constexpr (M == Mode::Challenging) {
        return MortalObject::kMaxHealth;
    } else {
        const float stored = Profile::PlayerHp();
        return stored > 0 ? stored : MortalObject::kMaxHealth;
    }
}

// A skipped level advances the same counters as a won one; `won` affects nothing but the challenge
// log line. For example, a campaign at Level 7 and CampaignLevel 5 goes to 8 and 6, while a bonus
// level at Level 7 goes to 8 and leaves CampaignLevel at 5.
template <Mode M>
void ModeLogic<M>::MoveCountersOn(bool won) {
    if constexpr (M == Mode::Challenging) {
        if (won) {
            eng::Log::Info("AAA " + std::to_string(Infrastructure::Profile::ChallengeLevel()));
        }
        Infrastructure::Profile::SetChallengeLevel(Infrastructure::Profile::ChallengeLevel() + 1);
    } else {
        Infrastructure::Profile::SetLevel(Infrastructure::Profile::Level() + 1);
        if constexpr (M == Mode::Campaign) {
            Profile::SetCampaignLevel(Profile::CampaignLevel() + 1);
        }
    }
    Infrastructure::Profile::Save();
}

template <Mode M>
void ModeLogic<M>::ResetGame() {
    PlayInfo::Reset();
    Playground& playground = Playground::Instance();
    playground.Clear();
    // A level left through "home" leaves the playground in Playing until the next build is done.
    playground.BeforeIdle();
    // These records must be filled after PlayInfo::Reset, which would wipe them, and before
    // PreLoad, which schedules the build of the level they describe.
    PlayInfo::level.mode = M;
    PlayInfo::level.number = LevelNumber();
    PlayInfo::player.id = 0;
    PlayInfo::player.hp = StartingHealth();
    PlayInfo::stats.startTime = 0;
    playground.PreLoad();
}

template <Mode M>
bool ModeLogic<M>::StartGame() {
    // The build runs later than ResetGame, so a caller that starts too early finds no robot here
    // and gets false with nothing changed.
    Player* robot = PlayInfo::PlayerObject().Get();
    if (robot == nullptr || !robot->Alive()) {
        eng::Log::Warning("[Mode] StartGame before the level was built; nothing starts");
        return false;
    }
    if constexpr (M == Mode::Bonus) {
        // Counted after the robot check, so a start refused there does not use up a bonus turn.
        Profile::SetBonusTimes(Profile::BonusTimes() + 1);
    }
    PlayInfo::stats.startTime = static_cast<float>(eng::Time::GetTime());
    // The addresses belong to this instantiation, so the playing state reaches the right mode's
    // rules without knowing the mode; they replace whatever an earlier level installed.
    PlayInfo::onLeave = &ModeLogic::OnLeave;
    PlayInfo::onLosing = &ModeLogic::OnLosing;
    PlayInfo::onLosed = &ModeLogic::OnLosed;
    PlayInfo::onWin = &ModeLogic::OnWin;
    Playground::Instance().SetState(PlayingState::Playing);
    if (Torvik::GameManager::OpenState<State_Playing>(false) == nullptr) {
        eng::Log::Error("[Mode] State_Playing could not be opened");
        return false;
    }
    return true;
}

template <Mode M>
void ModeLogic<M>::OnLeave(std::function<void(bool)> exitPlaying) {
    eng::Time::SetTimeScale(0);
    Popup_Pause* popup = Torvik::GameManager::OpenPopup<Popup_Pause>();
    if (popup == nullptr) {
        eng::Log::Error("[Mode] Popup_Pause could not be opened; play goes on");
        eng::Time::SetTimeScale(1);
        return;
    }
    // Time runs again before the answer is passed on, for both choices; otherwise whatever
    // follows, resumed play or the way home, would start with game time stopped.
    popup->SetOnAnswer([exitPlaying = std::move(exitPlaying)](bool home) {
        eng::Time::SetTimeScale(1);
        if (exitPlaying) {
            exitPlaying(home);
        }
    });
}

template <Mode M>
void ModeLogic<M>::OnLosing(std::function<void(bool)> exitPlaying) {
    Popup_Prelose* popup = Torvik::GameManager::OpenPopup<Popup_Prelose>();
    if (popup == nullptr) {
        eng::Log::Error("[Mode] Popup_Prelose could not be opened; the level is lost");
        if (exitPlaying) {
            exitPlaying(true);
        }
        return;
    }
    // The two sides use opposite meanings: the popup reports "keep playing", the playing state
    // expects "level lost". A keepMove of true therefore arrives as false, and the robot is
    // revived.
    popup->Setup([exitPlaying = std::move(exitPlaying)](bool keepMove) {
        if (exitPlaying) {
            exitPlaying(!keepMove);
        }
    });
}

template <Mode M>
void ModeLogic<M>::OnLosed(std::function<void()> /*exitPlaying*/) {
    State_Lose* screen = Torvik::GameManager::OpenState<State_Lose>(false);
    if (screen == nullptr) {
        eng::Log::Error("[Mode] State_Lose could not be opened");
        OpenMainMenu();
        return;
    }
    // The counters move before the menu opens, so a menu that reads the profile as it opens sees
    // the new level. Without a skip they stay put and the same level is offered again.
    screen->Setup([](bool skipped) {
        if (skipped) {
            MoveCountersOn(false);
        }
        OpenMainMenu();
    });
}

template <Mode M>
void ModeLogic<M>::OnWin(std::function<void()> /*exitPlaying*/) {
    // The reward is drawn before the screen opens, so it is already in PlayInfo when the win
    // screen is built. All three modes draw from the same campaign sample.
    PlayInfo::earnedReward = Rewards::GetResult(Config::Rewards().campainWinSample);
    State_Win* screen = Torvik::GameManager::OpenState<State_Win>(false);
    if (screen == nullptr) {
        eng::Log::Error("[Mode] State_Win could not be opened; the win still counts");
        MoveCountersOn(true);
        OpenMainMenu();
        return;
    }
    screen->Setup([] {
        MoveCountersOn(true);
        OpenMainMenu();
    });
}

// The member bodies live in this file and the header declares the instantiations extern, so a new
// mode needs a line both here and there or it will not link.
template class ModeLogic<Mode::Campaign>;
template class ModeLogic<Mode::Bonus>;
template class ModeLogic<Mode::Challenging>;

} // namespace Orra
