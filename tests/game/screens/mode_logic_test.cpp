// The three mode logics: which level each prepares, with which number and health, and how the
// profile's counters move when a level is won, skipped, retried or left.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "game/config/config.h"
#include "game/screens/result_screens.h"
#include "tests/game/screens/play_fixture.h"
#include "widgets/ui_juicy_button.h"

namespace Orra {
namespace {

using Mode = Info::Level::Mode;
using testing::PlayTest;

// Plants the profile's counters, lets a mode logic prepare a level from them, and checks the
// level, the robot and the counters that follow. ResetGame fills PlayInfo at once, but the robot
// and the level's name are there only after BuildFrames. A level is ended by calling OnWin or
// OnLosed directly, which opens a result screen; the counters move only when that screen is left,
// and the menu then prepares the next level. Profile and PlayInfo are shared static state, so
// looped cases set them again each round.
class ModeLogicTest : public PlayTest {
protected:
    // Sets all five values together so that no case inherits one from the case before. The level
    // and the challenge level live in Infrastructure::Profile, the other three in this namespace's
    // Profile.
    void SetCounters(int level, int campaign, int challenge, int currentChallenge, float hp) {
        Infrastructure::Profile::SetLevel(level);
        Profile::SetCampaignLevel(campaign);
        Infrastructure::Profile::SetChallengeLevel(challenge);
        Profile::SetCurrentChallengeLevel(currentChallenge);
        Profile::SetPlayerHp(hp);
    }
    // Turns a mode value into a call on the matching logic, since each has its own static
    // ResetGame. It only starts the preparation; the caller runs BuildFrames for the level itself.
    static void PrepareMode(Mode mode) {
        switch (mode) {
        case Mode::Campaign:
            CampaignLogic::ResetGame();
            break;
        case Mode::Bonus:
            BonusLogic::ResetGame();
            break;
        case Mode::Challenging:
            ChallengeLogic::ResetGame();
            break;
        }
    }
};

TEST_F(ModeLogicTest, EachModeBuildsItsTemplateWithItsNumberAndStartingHealth) {
    // A campaign level takes its template from CampaignLevel, 2 giving Fixture_2, but its number
    // from the overall Level, 7. A challenge counts from its zero-based index, so 0 gives number
    // 1, and it starts at 100 health. In the other modes a stored health of zero or less becomes
    // 100.
    struct Case {
        Mode mode;
        float storedHp;
        const char* level;
        int number;
        float hp;
    };
    // Profile Level 7, CampaignLevel 2, current challenge 0.
    const Case cases[] = {
        {Mode::Campaign, 40, "Fixture_2", 7, 40},       {Mode::Bonus, 40, "Bonus_1", 7, 40},
        {Mode::Challenging, 40, "Challenge_1", 1, 100}, // whatever the campaign left
        {Mode::Campaign, 0, "Fixture_2", 7, 100},       // a robot stored dead starts whole
        {Mode::Bonus, -5, "Bonus_1", 7, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Info::Level::ModeName(c.mode)) + " hp " + std::to_string(c.storedHp));
        SetCounters(7, 2, 0, 0, c.storedHp);
        // A leftover value planted on purpose, so that the zero checked below can only come from
        // the reset.
        PlayInfo::stats.startTime = 12;
        PrepareMode(c.mode);
        EXPECT_EQ(PlayInfo::level.mode, c.mode);
        EXPECT_EQ(PlayInfo::level.number, c.number);
        EXPECT_EQ(PlayInfo::player.id, 0);
        EXPECT_FLOAT_EQ(PlayInfo::player.hp, c.hp);
        EXPECT_EQ(PlayInfo::stats.startTime, 0);
        // The checks above hold before the level is built; the name and the robot below need these
        // frames.
        BuildFrames();
        EXPECT_EQ(PlayInfo::level.name, c.level);
        ASSERT_NE(Robot(), nullptr);
        EXPECT_FLOAT_EQ(Robot()->Health(), c.hp);
    }
}

TEST_F(ModeLogicTest, WinningOrSkippingMovesOnlyTheModesCountersThenOpensTheMenu) {
    struct Case {
        Mode mode;
        bool won; // else lost: skipped or retried
        bool skipped;
        // A win and a skip move the counters alike: a campaign level raises Level and
        // CampaignLevel, a bonus level only Level, a challenge only ChallengeLevel. A retry leaves
        // all three at 4, 3 and 3.
        int level, campaign, challenge; // after, from Level 4, CampaignLevel 3, ChallengeLevel 3
    };
    const Case cases[] = {
        {Mode::Campaign, true, false, 5, 4, 3},    {Mode::Bonus, true, false, 5, 3, 3},
        {Mode::Challenging, true, false, 4, 3, 4}, // level index 0 still unlocks the fourth
        {Mode::Campaign, false, true, 5, 4, 3},    {Mode::Bonus, false, true, 5, 3, 3},
        {Mode::Challenging, false, true, 4, 3, 4}, {Mode::Campaign, false, false, 4, 3, 3},
        {Mode::Bonus, false, false, 4, 3, 3},      {Mode::Challenging, false, false, 4, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Info::Level::ModeName(c.mode)) + (c.won       ? " won"
                                                                   : c.skipped ? " skipped"
                                                                               : " retried"));
        SetCounters(4, 3, 3, 0, 100);
        PrepareMode(c.mode);
        BuildFrames();
        testing::LogCounter log;
        // Fails the test if the logic ever calls the close action passed to it.
        const std::function<void()> unused = [] { ADD_FAILURE() << "the logic closes the state itself"; };
        if (c.won) {
            c.mode == Mode::Campaign ? CampaignLogic::OnWin(unused)
            : c.mode == Mode::Bonus  ? BonusLogic::OnWin(unused)
                                     : ChallengeLogic::OnWin(unused);
            State_Win* win = Current<State_Win>();
            ASSERT_NE(win, nullptr);
            // The prepared challenge has index 0, so its reward is the first in the list, stored
            // as text and converted here. The other modes add nothing to the base 50.
            const int challengeWin =
                c.mode == Mode::Challenging ? std::stoi(Config::Rewards().challengeWin.at(0).value) : 0;
            EXPECT_EQ(PlayInfo::earnedReward.coins, 50 + challengeWin)
                << "the configured base reward, and a challenge level's own on the win screen";
            win->Back();
            // Stops 0.2 s before the screen closes to show the level is still 4; the 0.3 s that
            // follow end 0.1 s past the delay.
            RunFor(State_Win::kCloseDelay - 0.2);
            EXPECT_EQ(Infrastructure::Profile::Level(), 4) << "nothing moves before the screen closes";
            RunFor(0.3);
        } else {
            c.mode == Mode::Campaign ? CampaignLogic::OnLosed(unused)
            : c.mode == Mode::Bonus  ? BonusLogic::OnLosed(unused)
                                     : ChallengeLogic::OnLosed(unused);
            State_Lose* lose = Current<State_Lose>();
            ASSERT_NE(lose, nullptr);
            EXPECT_EQ(Infrastructure::Profile::Level(), 4) << "nothing moves before the screen closes";
            if (c.skipped) {
                // The skip goes through the advertisement button, and the counters move once that
                // advertisement is closed.
                Click(lose->adButton->button);
                CloseAd(true, true);
            } else {
                lose->TryAgain();
            }
        }
        EXPECT_EQ(Infrastructure::Profile::Level(), c.level);
        EXPECT_EQ(Profile::CampaignLevel(), c.campaign);
        EXPECT_EQ(Infrastructure::Profile::ChallengeLevel(), c.challenge);
        EXPECT_EQ(log.Count("AAA 3"), c.won && c.mode == Mode::Challenging ? 1 : 0);
        ASSERT_NE(Current<State_Main>(), nullptr);
        EXPECT_EQ(Torvik::GameManager::TypeStack().size(), 1u) << "the menu opens on a cleared history";
        Step(); // the menu prepares the next level
    }
}

TEST_F(ModeLogicTest, ARetriedCampaignLevelReplaysItsTemplateAndABonusLevelUsesNone) {
    SetCounters(1, 1, 0, 0, 100);
    Prepare<CampaignLogic>();
    EXPECT_EQ(PlayInfo::level.name, "Fixture_1");
    // An empty function is enough here, because the logic closes the state itself and does not
    // call it.
    CampaignLogic::OnLosed({});
    Current<State_Lose>()->TryAgain();
    Step(); // the menu opens and prepares
    BuildFrames();
    EXPECT_EQ(PlayInfo::level.name, "Fixture_1");
    EXPECT_EQ(PlayInfo::level.number, 1);

    // A bonus level takes a number of the overall sequence, not a campaign template.
    Prepare<BonusLogic>();
    BonusLogic::OnWin({});
    Current<State_Win>()->Back();
    RunFor(State_Win::kCloseDelay + 0.1);
    // The bonus win raised Level from 1 to 2 and left CampaignLevel at 1, so the next campaign
    // level is still Fixture_1 but carries number 2.
    Prepare<CampaignLogic>();
    EXPECT_EQ(PlayInfo::level.name, "Fixture_1");
    EXPECT_EQ(PlayInfo::level.number, 2);
}

// Runs once for each button, starting a new level from the menu each time. Resuming must return to
// the same playing state, going home must open a menu.
TEST_F(ModeLogicTest, ThePausePopupFreezesGameTimeUntilEitherButtonClosesIt) {
    for (const bool home : {false, true}) {
        SCOPED_TRACE(home ? "home" : "resume");
        State_Playing* playing = StartFromMenu();
        ASSERT_NE(playing, nullptr);
        const int level = Infrastructure::Profile::Level();
        testing::LogCounter log;
        Click(playing->pauseButton); // what the back key does
        Popup_Pause* pause = Popup<Popup_Pause>();
        ASSERT_NE(pause, nullptr);
        EXPECT_EQ(log.Count("[Screens] Opened Popup_Pause"), 1);
        EXPECT_EQ(eng::Time::TimeScale(), 0);
        const double before = eng::Time::GetTime();
        // Ten frames pass with the time scale at 0, so the game clock must show exactly the same
        // value and no tolerance is needed.
        Step(10);
        EXPECT_EQ(eng::Time::GetTime(), before) << "no game time passes behind the popup";
        Click(home ? pause->homeButton : pause->resumeButton);
        // Checked right after the click: closing the popup must restore the scale for either
        // button, or the screen that follows would stay frozen.
        EXPECT_EQ(eng::Time::TimeScale(), 1);
        EXPECT_EQ(Popup<Popup_Pause>(), nullptr);
        if (home) {
            ASSERT_NE(Current<State_Main>(), nullptr) << "the menu below is built anew";
            Step();
            EXPECT_NE(Playground::State(), PlayingState::Playing) << "nothing of the left level keeps playing";
            BuildFrames();
            EXPECT_NE(Robot(), nullptr) << "the menu prepared the next level";
            EXPECT_EQ(Infrastructure::Profile::Level(), level) << "an abandoned attempt changes no counter";
        } else {
            EXPECT_EQ(Playing(), playing);
            EXPECT_EQ(Playground::State(), PlayingState::Playing);
        }
    }
}

// Starting too early must return false, open no playing state and leave the win callback unset.
// The same call on a built level then does all of these.
TEST_F(ModeLogicTest, StartingBeforeTheLevelIsBuiltStartsNothing) {
    CampaignLogic::ResetGame(); // the build waits for its delay
    EXPECT_FALSE(CampaignLogic::StartGame());
    EXPECT_EQ(Playing(), nullptr);
    EXPECT_FALSE(PlayInfo::onWin);
    // Lets the waiting campaign build finish before a bonus level is prepared.
    BuildFrames();
    const int bonusTimes = Profile::BonusTimes();
    Prepare<BonusLogic>();
    EXPECT_TRUE(BonusLogic::StartGame());
    // Starting a bonus level is what counts it, not winning it, so the count is up by one before
    // the level ends.
    EXPECT_EQ(Profile::BonusTimes(), bonusTimes + 1);
    EXPECT_TRUE(PlayInfo::onWin && PlayInfo::onLeave && PlayInfo::onLosing && PlayInfo::onLosed);
    EXPECT_EQ(Playground::State(), PlayingState::Playing);
    EXPECT_NE(Playing(), nullptr);
}

} // namespace
} // namespace Orra
