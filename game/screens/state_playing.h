#pragma once
// The screen open while a level is played. It wires the level's events to the HUD (enemy counter,
// health bar, mode and gun switches, the bonus countdown, the pause button), offers the power-up
// selection from the power-up level on, reports the level's start and end to analytics, and decides
// the outcome: the robot's death becomes a revive or a loss, the level's end point a win. Outcomes
// go only through the PlayInfo slots the mode logic filled; the screen knows nothing of modes.
//
// A play finishes once: after GameFinished the countdown is stopped and every later EndLevel, death
// or second GameFinished is ignored, and EndLevel is also ignored while the robot is dead, waiting
// for its extra life or on the second-chance popup (a robot killed during the elevator's delay must
// not win afterwards).
//
// Main thread only.

#include <functional>

#include "framework/ui/game_state.h"
#include "game/config/power_up.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"

namespace eng {
class Button;
class Text;
class Toggle;
} // namespace eng

namespace Orra {

class CountdownTimer;
class HPBar;
class Player;

class State_Playing : public Torvik::GameState {
public:
    static constexpr float kExtraLifeDelaySeconds = 1.5f; // game time from the death to the revive

    eng::Ref<eng::Text> uiEnemyNumber;
    eng::Ref<eng::Toggle> modeToggle; // on = Killer, off = Cleaner; its parent is hidden in auto mode
    eng::Ref<eng::Text> modeLabel;    // names the robot's mode on the switch; may be absent
    eng::Ref<HPBar> playerHPBar;
    eng::Ref<eng::Toggle> gunToggle; // shown only when the Gun power-up is active
    eng::Ref<CountdownTimer> timer;  // shown only in bonus levels
    eng::Ref<eng::Button> pauseButton;
    ENG_FIELDS(uiEnemyNumber, modeToggle, modeLabel, playerHPBar, gunToggle, timer, pauseButton)

    void Awake() override;
    // The set-up of a play (input, switches, health bar, power-up selection, hooks, countdown).
    void Start() override;

    // The level reached its end point: won when no enemy is left, or always in a bonus level.
    void EndLevel();
    // Ends the play once: the playground's end, the level-end event, then the onWin or onLosed slot.
    void GameFinished(bool winner);
    // The robot died with no extra life: asks the onLosing slot whether the level is lost.
    void PlayerLosing();
    // Play resumes with a revived robot.
    void PlayerRevived();
    // Back (the device key or the pause button): asks the onLeave slot; true closes this screen.
    void Back() override;

    void SendLevelStartEvent();
    void SendLevelEndEvent(bool winner);
    static void SendUsePowerUpEvent(PowerUpType type);
    // The level-end event's "cleanness": a cleanliness fraction as a whole percentage, halves to even
    // (0.125 reads 12, 0.375 reads 38).
    static long CleannessPercent(float cleanliness);

    // The start sequence ran (after the power-up selection, when one was offered): the level plays.
    bool Started() const { return started_; }
    bool Finished() const { return finished_; }
    bool Losing() const { return losing_; }

    // The mid-level interstitial's checking (AdLogic): on when the level starts and after a revive,
    // off on a death, at the level's end and when the screen goes (leaving from the pause popup).
    void StartMidLevelInterstitialChecks();
    void StopMidLevelInterstitialChecks();
    void OnDestroy() override;

private:
    static Player* Robot();
    void StartSequence();
    void OnRobotDied();
    void OnModeToggled(bool on);
    void RefreshEnemyCounter();
    void ShowModeLabel(bool killer);
    // A continuation that goes back from this screen while it is still the current one.
    std::function<void()> CloseThis();

    eng::SubscriptionBag subscriptions_;
    bool started_ = false;
    bool finished_ = false;
    bool losing_ = false;   // the second-chance popup is deciding
    bool reviving_ = false; // the extra life's revive is pending
    bool adChecks_ = false; // this screen switched the mid-level checking on
};

} // namespace Orra
