// The playing screen: the HUD it sets up, how a play is won, lost or revived (and finished only
// once), the power-up popup before it, and the level events it reports.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/motion/ui_show_hide.h"
#include "framework/ui/popup_confirm.h"
#include "game/config/config.h"
#include "game/enemies/hp_bar.h"
#include "game/screens/countdown_timer.h"
#include "game/screens/popup_powerup.h"
#include "game/screens/result_screens.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "services/ads/ad.h"
#include "tests/game/screens/play_fixture.h"
#include "widgets/ui_juicy_button.h"

namespace Orra {
namespace {

using testing::Members;
using testing::PlayTest;

class StatePlayingTest : public PlayTest {
protected:
    int Sent(const std::string& name) { return static_cast<int>(Events(name).size()); }
    static bool Shown(eng::Component* c) { return c != nullptr && c->SceneObject().ActiveInHierarchy(); }
    // A campaign level played until the robot dies with no extra life: the second-chance popup.
    Popup_Prelose* SecondChance() {
        if (Play<CampaignLogic>() == nullptr) {
            return nullptr;
        }
        Kill();
        Step();
        return Popup<Popup_Prelose>();
    }
    // The value of one member of the last event of that name.
    std::string Param(const std::string& event, const std::string& key) {
        const auto events = Events(event);
        if (events.empty()) {
            return "<no " + event + ">";
        }
        for (const auto& [k, v] : Members(events.back().json)) {
            if (k == key) {
                return v;
            }
        }
        return "<no " + key + ">";
    }
};

TEST_F(StatePlayingTest, TheHudShowsWhatTheLevelAndTheModeOffer) {
    struct Case {
        const char* name;
        bool bonus;
        bool autoMode;
        bool gun;
    };
    const Case cases[] = {
        {"campaign, manual", false, false, false},
        {"campaign, auto, gun", false, true, true},
        {"bonus", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config::Gameplay().autoMode = c.autoMode;
        c.bonus ? BonusLogic::ResetGame() : CampaignLogic::ResetGame();
        BuildFrames();
        PlayInfo::player.hasGun = c.gun;
        ASSERT_TRUE(c.bonus ? BonusLogic::StartGame() : CampaignLogic::StartGame());
        Step();
        State_Playing* playing = Playing();
        ASSERT_NE(playing, nullptr);
        EXPECT_EQ(Robot()->GetHPBar(), playing->playerHPBar.Get());
        EXPECT_EQ(Shown(playing->playerHPBar.Get()), !c.bonus);
        EXPECT_EQ(Shown(playing->timer.Get()), c.bonus);
        EXPECT_EQ(playing->timer.Get()->Running(), c.bonus);
        EXPECT_EQ(Shown(playing->gunToggle.Get()), c.gun);
        EXPECT_EQ(Shown(playing->modeToggle.Get()), !c.autoMode);
        EXPECT_EQ(eng::EventSystem::Current()->MultiTouchEnabled(), !c.autoMode);
        EXPECT_FALSE(playing->modeToggle.Get()->IsOn());
        EXPECT_EQ(playing->uiEnemyNumber.Get()->GetText(), "ENEMIES 3");
        Playground::Instance().DieEnemy();
        EXPECT_EQ(playing->uiEnemyNumber.Get()->GetText(), "ENEMIES 2");
        EXPECT_EQ(Playground::State(), PlayingState::Playing);
    }
    Config::Gameplay().autoMode = false;
}

TEST_F(StatePlayingTest, TheLevelEndsAsAWinOnlyWhenNoEnemyIsLeftExceptInBonusLevels) {
    ASSERT_NE(Play<CampaignLogic>(), nullptr);
    Playground::EndLevel(); // into the elevator with three enemies alive
    Step();
    EXPECT_EQ(Sent("level_end"), 0);
    EXPECT_NE(Playing(), nullptr);
    ReachExit();
    EXPECT_EQ(Sent("level_end"), 1);
    EXPECT_EQ(Param("level_end", "success"), "\"win\"");
    EXPECT_NE(Current<State_Win>(), nullptr);
    EXPECT_EQ(Playground::State(), PlayingState::End);

    // A bonus level: its start is reported elsewhere, and its countdown wins with enemies alive.
    ClearEvents();
    ASSERT_NE(Play<BonusLogic>(), nullptr);
    EXPECT_EQ(Sent("level_start"), 0);
    RunFor(kBonusSeconds + 0.5);
    EXPECT_EQ(PlayInfo::stats.remainEnemy, 3);
    EXPECT_EQ(Sent("level_end"), 1);
    EXPECT_EQ(Param("level_end", "level"), "\"bonus\"");
    EXPECT_NE(Current<State_Win>(), nullptr);
}

TEST_F(StatePlayingTest, ABonusLevelFinishesOnceWhenItsCountdownAndTheElevatorBothEndIt) {
    ASSERT_NE(Play<BonusLogic>(), nullptr);
    int wins = 0;
    PlayInfo::onWin = [&wins](const std::function<void()>&) { ++wins; };
    Playground::EndLevel();      // the elevator
    RunFor(kBonusSeconds + 1.0); // the countdown would end here
    Playground::EndLevel();      // the elevator's handler is still subscribed
    EXPECT_EQ(Sent("level_end"), 1);
    EXPECT_EQ(wins, 1);
    ASSERT_NE(Playing(), nullptr);
    EXPECT_FALSE(Playing()->timer.Get()->Running()) << "the countdown stops with the finish";
}

TEST_F(StatePlayingTest, ARobotKilledDuringTheElevatorsDelayIsNotWonAfterItsDeath) {
    ASSERT_NE(Play<CampaignLogic>(), nullptr);
    PlayInfo::stats.remainEnemy = 0;
    Kill(); // a bullet in flight after the robot entered the elevator
    Step();
    ASSERT_NE(Popup<Popup_Prelose>(), nullptr) << "the second chance is offered";
    Playground::EndLevel(); // the elevator's delayed end arrives
    EXPECT_EQ(Sent("level_end"), 0);
    EXPECT_EQ(Current<State_Win>(), nullptr);
    Click(Popup<Popup_Prelose>()->nothankButton);
    EXPECT_EQ(Sent("level_end"), 1);
    EXPECT_EQ(Param("level_end", "success"), "\"lose\"");
    EXPECT_NE(Current<State_Lose>(), nullptr);
    EXPECT_GT(Profile::PlayerHp(), 0) << "a dead robot never carries 0 health on";
    Playground::EndLevel();
    EXPECT_EQ(Sent("level_end"), 1);
}

TEST_F(StatePlayingTest, TheSecondChanceRevivesOrLosesAndTheFirstLossIsReportedOnce) {
    int firstLoseEvents = 0;
    for (const bool revive : {true, false}) {
        SCOPED_TRACE(revive ? "revive" : "give up");
        ClearEvents();
        Popup_Prelose* popup = SecondChance();
        ASSERT_NE(popup, nullptr);
        testing::LogCounter log;
        Click(revive ? popup->adButton->button : popup->nothankButton);
        if (revive) {
            EXPECT_EQ(LastAdShown(), "rewarded campaign_losing");
            EXPECT_TRUE(Robot()->IsDead()) << "the revive waits for the advertisement";
            CloseAd(true, true);
            EXPECT_EQ(log.Count("Player has been Revived"), 1);
            EXPECT_FALSE(Robot()->IsDead());
            EXPECT_EQ(Playground::State(), PlayingState::Playing);
            EXPECT_EQ(Sent("level_end"), 0);
            Kill();
            Step();
            ASSERT_NE(Popup<Popup_Prelose>(), nullptr) << "a second death asks again";
            Popup<Popup_Prelose>()->Back();
        }
        EXPECT_NE(Current<State_Lose>(), nullptr);
        EXPECT_EQ(Sent("level_end"), 1);
        firstLoseEvents += Sent("FTUE_first_lose");
    }
    EXPECT_TRUE(Profile::FirstTime().firstLose);
    EXPECT_EQ(firstLoseEvents, 1) << "only the profile's first loss is reported";
}

TEST_F(StatePlayingTest, TheReviveAdvertisementRevivesOnlyWhenItsRewardWasEarned) {
    const struct {
        const char* name;
        bool displayed;
        bool earned;
    } cases[] = {
        {"not filled", false, false},
        {"closed before the reward", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearEvents();
        Popup_Prelose* popup = SecondChance();
        ASSERT_NE(popup, nullptr);
        testing::LogCounter log;
        Click(popup->adButton->button);
        EXPECT_FALSE(popup->adButton->Interactable()) << "one advertisement per press";
        Click(popup->adButton->button);
        BackKey(); // the advertisement is modal: the popup stays
        EXPECT_EQ(Recorder().Calls("show").size(), 1u);
        EXPECT_EQ(Popup<Popup_Prelose>(), popup);
        EXPECT_EQ(eng::Time::TimeScale(), 0.0f) << "game time stands still while it shows";

        CloseAd(c.displayed, c.earned);
        EXPECT_EQ(eng::Time::TimeScale(), 1.0f);
        EXPECT_EQ(log.Count("Player has been Revived"), 0);
        EXPECT_TRUE(Robot()->IsDead());
        auto* noAd = Popup<Torvik::Popup_Confirm>();
        ASSERT_NE(noAd, nullptr) << "the player is told there was nothing to watch";
        EXPECT_EQ(noAd->descLabel->GetText(), Infrastructure::Ad::kNoAdText);
        Click(noAd->okButton);
        Step();
        ASSERT_EQ(Popup<Popup_Prelose>(), popup) << "the second chance is still offered";
        EXPECT_TRUE(popup->adButton->Interactable());
        Click(popup->nothankButton);
        EXPECT_NE(Current<State_Lose>(), nullptr);
        EXPECT_EQ(Sent("level_end"), 1);
    }
}

TEST_F(StatePlayingTest, GivingUpWhileTheReviveAdvertisementShowsDropsItsLateReward) {
    Popup_Prelose* popup = SecondChance();
    ASSERT_NE(popup, nullptr);
    testing::LogCounter log;
    Click(popup->adButton->button);
    Click(popup->nothankButton); // only possible where the advertisement is not modal
    CloseAd(true, true);
    RunFor(1.0);
    EXPECT_EQ(log.Count("Player has been Revived"), 0);
    EXPECT_NE(Current<State_Lose>(), nullptr);
    EXPECT_EQ(Sent("level_end"), 1);
    EXPECT_EQ(Param("level_end", "success"), "\"lose\"");
}

TEST_F(StatePlayingTest, AnExtraLifeRevivesWithoutAPopupAndOnlyOnce) {
    ASSERT_NE(Play<CampaignLogic>(), nullptr);
    PlayInfo::player.revivePowerUp = true;
    Kill();
    Step();
    EXPECT_EQ(Popup<Popup_Prelose>(), nullptr);
    RunFor(1.0);
    EXPECT_TRUE(Robot()->IsDead()) << "the revive waits 1.5 s";
    EXPECT_EQ(Sent("use_powerup"), 0);
    RunFor(0.6);
    EXPECT_FALSE(Robot()->IsDead());
    ASSERT_EQ(Sent("use_powerup"), 1);
    EXPECT_EQ(Members(Events("use_powerup")[0].json).at(0),
              (std::pair<std::string, std::string>("power_up", "\"ExtraLife\"")));
    EXPECT_FALSE(PlayInfo::player.revivePowerUp);
    RunFor(1.0); // the revive's spin
    Kill();
    Step();
    EXPECT_NE(Popup<Popup_Prelose>(), nullptr);
}

TEST_F(StatePlayingTest, ThePowerUpPopupStartsTheLevelWhicheverWayItCloses) {
    // Something to offer, or the popup would close as it opens.
    content_.Write("PowerUps/Speed_4.json", R"({"type": 4, "powerUpName": "Speed", "value": 1.5})");
    Index();
    for (const bool backKey : {false, true}) {
        SCOPED_TRACE(backKey ? "back key" : "PLAY");
        ClearEvents();
        Infrastructure::Profile::SetLevel(Config::StaticData().powerUp.minPowerUpAppear);
        Prepare<CampaignLogic>();
        PlayInfo::player.hasGun = true; // as a bought Gun would
        ASSERT_TRUE(CampaignLogic::StartGame());
        Step();
        Popup_PowerUp* popup = Popup<Popup_PowerUp>();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(Sent("level_start"), 0) << "the level starts when the popup closes";
        testing::LogCounter log;
        backKey ? BackKey() : Click(popup->backButton);
        EXPECT_EQ(Popup<Popup_PowerUp>(), nullptr);
        EXPECT_EQ(Sent("level_start"), 1);
        EXPECT_EQ(log.Count("Events with power up"), 1);
        eng::Toggle* gun = Playing()->gunToggle.Get();
        EXPECT_TRUE(gun->SceneObject().ActiveInHierarchy());
        EXPECT_TRUE(gun->SceneObject().GetComponent<Torvik::UiShowHide>()->IsShowing()) << "it comes into view";
        BackKey(); // no second start from a popup that is gone
        EXPECT_EQ(Sent("level_start"), 1);
        ASSERT_NE(Popup<Popup_Pause>(), nullptr) << "back on the playing screen pauses";
        Click(Popup<Popup_Pause>()->resumeButton);
    }
}

TEST_F(StatePlayingTest, LevelEventsCarryTheirParametersInOrder) {
    Profile::SetCampaignLevel(2);
    Infrastructure::Profile::SetLevel(1);
    State_Playing* playing = Play<CampaignLogic>();
    ASSERT_NE(playing, nullptr);
    ASSERT_EQ(Sent("level_start"), 1);
    const auto start = Members(Events("level_start")[0].json);
    const std::vector<std::pair<std::string, std::string>> expectedStart = {
        {"level", "\"campaign\""}, {"level_id", "\"Fixture_2\""}, {"level_number", "1"},
        {"power_up", "\"\""},      {"mode", "\"manual\""},        {"hp", "\"100\""}};
    ASSERT_GE(start.size(), expectedStart.size());
    EXPECT_EQ(std::vector(start.begin(), start.begin() + 6), expectedStart);

    // Three toggles by hand; the robot's first switch to Cleaner when it was built counts too.
    for (const bool on : {true, false, true}) {
        playing->modeToggle.Get()->SetIsOn(on);
    }
    EXPECT_EQ(Robot()->Mode(), PlayerMode::Killer);
    EXPECT_EQ(Sent("FTUE_first_toggle"), 1);
    Robot()->Damage(25, Robot()->Transform().Position());
    PlayInfo::stats.explodableObjectCountAtStartLevel = 3 + 8; // three enemies, eight pieces of furniture
    PlayInfo::stats.explodedObjectCount = 3;
    PlayInfo::stats.pulledShreddedObjectCount = 4; // of 2 + 15 expected: 4 / 17 + 0.03, 26.5 %
    PlayInfo::stats.shreddedObjectCount = 0;
    RunFor(2.0);
    ReachExit();
    ASSERT_EQ(Sent("level_end"), 1);
    const auto end = Members(Events("level_end")[0].json);
    const std::vector<std::string> keys = {
        "level",        "level_id",  "level_number",     "mode",     "duration", "hp",
        "toggle_count", "cleanness", "destruction_rate", "power_up", "success"};
    ASSERT_GE(end.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(end[i].first, keys[i]) << i;
    }
    EXPECT_EQ(end[2].second, "1");
    EXPECT_EQ(end[3].second, "\"manual\"");
    const float duration = std::stof(end[4].second.substr(1));
    EXPECT_NEAR(duration, 2.0, 0.1);
    EXPECT_EQ(end[5].second, "\"75\"");
    EXPECT_EQ(end[6].second, "\"4\"");
    EXPECT_EQ(end[7].second, "\"27\"");
    EXPECT_EQ(end[8].second, "\"37\"");
    EXPECT_EQ(end[10].second, "\"win\"");
}

TEST_F(StatePlayingTest, RetriesReportTheSameLevelCounterAndAWinTheNextOne) {
    const auto counterAtStart = [this] {
        Play<CampaignLogic>();
        return Profile::CurrentLevel();
    };
    const int first = counterAtStart();
    Kill();
    Step();
    Click(Popup<Popup_Prelose>()->nothankButton);
    EXPECT_EQ(counterAtStart(), first) << "a retry";
    ReachExit();
    EXPECT_FALSE(Profile::CurrentLevelFlag());
    EXPECT_EQ(counterAtStart(), first + 1);
}

TEST(CleannessPercent, RoundsHalvesToEven) {
    struct Case {
        float cleanliness;
        long percent;
    };
    for (const Case& c : {Case{0, 0}, Case{0.125f, 12}, Case{0.375f, 38}, Case{0.625f, 62}, Case{0.2653f, 27},
                          Case{0.994f, 99}, Case{1, 100}}) {
        EXPECT_EQ(State_Playing::CleannessPercent(c.cleanliness), c.percent) << c.cleanliness;
    }
}

TEST(CountdownFormat, ShowsWholeSecondsRoundedUp) {
    struct Case {
        float seconds;
        const char* text;
    };
    for (const Case& c : {Case{60, "01:00"}, Case{59.2f, "01:00"}, Case{59, "00:59"}, Case{0.01f, "00:01"},
                          Case{0, "00:00"}, Case{-3, "00:00"}, Case{125, "02:05"}, Case{6000, "100:00"}}) {
        EXPECT_EQ(CountdownTimer::Format(c.seconds), c.text) << c.seconds;
    }
}

} // namespace
} // namespace Orra
