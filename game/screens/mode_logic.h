#pragma once
// The rules of the three level modes. A logic prepares a level of its mode (ResetGame), starts play
// (StartGame) and answers the playing state's four questions (leave, about to lose, lost, won) by
// opening the matching popup or screen; when that closes it moves the profile's level counters on
// and returns to the main menu. The logics keep no state: they read and write PlayInfo and the
// profile, and the playing state reaches them only through the four PlayInfo slots StartGame fills.
//
//                      Level.number            template           starting health
//   campaign           profile Level           CampaignLevel - 1  Profile.PlayerHp
//   bonus              profile Level           bonus 0            Profile.PlayerHp
//   challenge          CurrentChallengeLevel+1 the current one    100
// A stored health of 0 or less (a robot saved dead) starts at 100.
//
// Counters moved on when a level is won, or skipped from the lose screen, then the profile is saved:
//   campaign: Level + 1 and CampaignLevel + 1; bonus: Level + 1; challenge: ChallengeLevel + 1.
//
// Main thread only.

#include <functional>

#include "game/config/play_info.h"

namespace Orra {

template <Info::Level::Mode M>
class ModeLogic {
public:
    // Fresh PlayInfo, the playground cleared (and out of Playing, so nothing of the level that was
    // left keeps reacting), the level and robot records of this mode, and the build scheduled.
    static void ResetGame();
    // Bonus: one more BonusTimes. Notes the start time, installs this mode's four slots, puts the
    // playground into Playing and opens State_Playing over the menu. Without a built robot (the
    // build is still pending or failed) it logs and does nothing; false then.
    static bool StartGame();

    // Back during play: game time stops, the pause popup opens; when it closes time runs again and
    // `exitPlaying` gets true for "home", false for "resume".
    static void OnLeave(std::function<void(bool)> exitPlaying);
    // The robot died without an extra life: the pre-lose popup; `exitPlaying` gets true when the
    // level is lost, false when the robot is to be revived.
    static void OnLosing(std::function<void(bool)> exitPlaying);
    // The level is lost: the lose screen; a skipped level moves the counters on. Then the main menu
    // with the history cleared, which also closes the playing state (`exitPlaying` is not used).
    static void OnLosed(std::function<void()> exitPlaying);
    // The level is won: the base reward, the win screen, the counters moved on, the main menu.
    static void OnWin(std::function<void()> exitPlaying);

    // The counter moves of the tables above, and the save.
    static void MoveCountersOn(bool won);
    // This mode's Level.number and starting health, read from the profile now.
    static int LevelNumber();
    static float StartingHealth();
};

class CampaignLogic : public ModeLogic<Info::Level::Mode::Campaign> {};
class BonusLogic : public ModeLogic<Info::Level::Mode::Bonus> {};
class ChallengeLogic : public ModeLogic<Info::Level::Mode::Challenging> {};

extern template class ModeLogic<Info::Level::Mode::Campaign>;
extern template class ModeLogic<Info::Level::Mode::Bonus>;
extern template class ModeLogic<Info::Level::Mode::Challenging>;

} // namespace Orra
