#pragma once
// The main menu, over the level it has just prepared (it draws no full-screen background, so the
// level shows behind it). Whenever it opens it prepares the next level: a bonus level when the
// profile's bonus rule says so, else the campaign level. It shows the title, "LEVEL <n>", START (which
// starts the prepared level once it is built; a press while the build is pending does nothing), the
// coin counter, the auto/manual switch and the meta-game entries.
//
// Gating by profile level L: the shop button shows when L >= StaticData().minLevelShop, else its
// locked twin with that level in its format; likewise challenges (minLevelChallenge) and the lucky
// spin (minLevelSpin). The shop is advertised (log "Shop Active", onShopActive) when L equals its
// level or is above it and a multiple of 3; challenges (log "Challenge Active", onChallengeActive)
// from their level on.
//
// The switch is hidden when Gameplay().rcActiveModes is not 0; otherwise it is set to
// Gameplay().autoMode, and every change (that first one too, when it differs from the authored
// state) stores the mode and sends "toggle_mode" {"mode": "auto"|"manual"}. The choice lives in
// memory only, as the configuration it is kept in.
//
// The shop opens over the menu with the playground in its Shop state; closing it brings START back,
// the robot back to Cleaner and the playground to Idle. A bonus level opens Popup_Bonus over the
// menu; the challenge button opens Popup_Challenge, and the daily-reward button carries its own
// UiDailyReward. The screens of the lucky spin and the settings do not exist yet: their buttons are
// gated and wired to OpenScreenNotBuilt, which logs and does nothing else.
//
// The back key asks "Are you sure?": OK requests the world to quit, Cancel changes nothing.
// Main thread only.

#include <string_view>

#include "framework/ui/game_state.h"
#include "game/config/play_info.h"
#include "game/play/presenters.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/ui/ui_event.h"

namespace eng {
class Button;
class Text;
class Toggle;
} // namespace eng

namespace Orra {

class State_Main : public Torvik::GameState {
public:
    eng::Ref<eng::Text> levelLabel;
    eng::Ref<eng::Button> startButton;
    eng::Ref<eng::Button> shopButton;
    eng::Ref<eng::Button> shopLockButton;
    eng::Ref<eng::Button> challengeButton;
    eng::Ref<eng::Button> challengeLockButton;
    eng::Ref<eng::Button> spinButton;
    eng::Ref<eng::Button> spinLockButton;
    eng::Ref<eng::Button> dailyRewardButton;
    eng::Ref<eng::Button> settingsButton;
    eng::Ref<eng::Toggle> modeSwitcher; // on: automatic attack
    eng::Ref<eng::Text> modeLabel;      // names the mode the switch is in
    eng::Ref<UiCoinsPresenter> coins;
    eng::UiEvent<> onShopActive;
    eng::UiEvent<> onChallengeActive;
    ENG_FIELDS(levelLabel, startButton, shopButton, shopLockButton, challengeButton, challengeLockButton, spinButton,
               spinLockButton, dailyRewardButton, settingsButton, modeSwitcher, modeLabel, coins, onShopActive,
               onChallengeActive)

    // A challenge level has been chosen; START starts it.
    bool challengingMode = false;

    void Awake() override;
    // Prepares the level, gates the buttons and shows the menu.
    void Start() override;
    void Back() override;

    // Prepares the next level: BonusLogic when Profile::IsBonusLevel() answers true, else
    // CampaignLogic. Returns the mode prepared.
    static Info::Level::Mode PrepareNextLevel();
    // Starts the prepared level (the START button); false while it is not built yet.
    bool StartPrepared();
    void OnAutoToggleClick(bool value);
    // Opens the shop over the menu (the shop button).
    void OpenShop();
    // The entry of a screen still to come: logs "[Menu] <screen> is not built yet".
    static void OpenScreenNotBuilt(std::string_view screen);

    // The challenge button: the choice of a challenge level; a chosen one is prepared for START.
    void OpenChallenge();

private:
    // Seconds between tries to start a bonus level accepted before its build has run.
    static constexpr float kBuildPollSeconds = 0.1f;

    // A bonus level was prepared: the start prompt hides and the offer opens; accepted, the level
    // starts (once built); declined, the campaign level is prepared and the prompt shown again.
    void OfferBonus();
    void BonusAnswered(bool allowedToPlay);
    void SetUpGate(eng::Button* open, eng::Button* locked, int minLevel);
    void ShopClosed();
    void ShowModeLabel(bool autoMode);

    Info::Level::Mode prepared_ = Info::Level::Mode::Campaign;
};

} // namespace Orra
