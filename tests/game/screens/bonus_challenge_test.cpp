// The bonus offer the menu opens over a bonus level, and the choice of a challenge level, driven by
// pointer taps on their own buttons: who may pay, what each way in starts, what a skip reports, which
// challenge levels are locked, and what an advertisement that fails or is pending leaves behind.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ui/popup_confirm.h"
#include "game/config/config.h"
#include "game/config/profile.h"
#include "game/screens/popup_bonus.h"
#include "game/screens/popup_challenge.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "services/profile/profile.h"
#include "tests/game/screens/play_fixture.h"

namespace Orra {
namespace {

using testing::Members;
using testing::PlayTest;
using InfraProfile = Infrastructure::Profile;

// Drives the menu's two popups from a known profile. A test sets coins, level or reached
// challenge, opens State_Main, lets frames run until the popup is up, then taps its buttons.
// Outcomes are read back from the profile, PlayInfo, the recorded events and the popup itself.
// Frames must run between an action and what it causes on screen, because popups open and close
// over time. The profile and configuration are shared state, so the opening helpers set what they
// depend on again at each call.
class BonusChallengeTest : public PlayTest {
protected:
    // The constructor writes this into the configuration. The amounts 80, 100 and 500 in the
    // payment cases are chosen around it and must move with it.
    static constexpr int kCost = 100;

    BonusChallengeTest() {
        PhoneCanvas();
        Config::StaticData().bonus.cost = kCost;
    }

    // Reaches the wanted balance by booking the difference: from 0 to 80 it earns 80, from 500 to
    // 100 it spends 400. An equal balance takes the spending branch with 0.
    static void SetCoins(int coins) {
        const int now = InfraProfile::Coins();
        // The cast to void drops the result of the spending call and gives both arms of the
        // conditional the same type.
        coins > now ? InfraProfile::EarnCoins(coins - now, "test", "setup")
                    : (void)InfraProfile::SpendCoins(now - coins, "test", "setup");
    }

    // The menu at a bonus level opens the offer; its motions are given time to end.
    Popup_Bonus* OpenBonus(int coins) {
        SetCoins(coins);
        InfraProfile::SetLevel(Config::StaticData().bonus.minLevel);
        Profile::Data().bonusFlag = false; // each opening at this level is a first offer
        Torvik::GameManager::OpenState<State_Main>(true);
        Step();
        RunFor(1);
        // Drops whatever the opening reported, so a later check on level_end counts only what the
        // taps caused. The test that needs level_start opens the menu itself for this reason.
        ClearEvents();
        return Popup<Popup_Bonus>();
    }

    // The menu from the challenge level on, and the challenge button tapped.
    Popup_Challenge* OpenChallenges(int challengeLevel) {
        // One level past the minimum, where no bonus offer is expected; the check on Popup_Bonus
        // below fails if the configuration ever puts one here.
        InfraProfile::SetLevel(Config::StaticData().minLevelChallenge + 1);
        InfraProfile::SetChallengeLevel(challengeLevel);
        Torvik::GameManager::OpenState<State_Main>(true);
        Step();
        RunFor(1);
        State_Main* menu = Current<State_Main>();
        EXPECT_NE(menu, nullptr);
        EXPECT_EQ(Popup<Popup_Bonus>(), nullptr) << "a level without the bonus offer";
        // ASSERT macros need a function returning void, so this helper records the failure,
        // returns null and leaves it to the caller to stop the test.
        if (menu == nullptr) {
            return nullptr;
        }
        Tap(menu->challengeButton.Get());
        RunFor(1);
        return Popup<Popup_Challenge>();
    }

    // The notice a failed advertisement leaves over the popup, closed as a player closes it.
    void DismissNotice() {
        EXPECT_NE(Popup<Torvik::Popup_Confirm>(), nullptr) << "the failed advertisement's notice";
        // Without a notice the back key would reach the popup underneath and close that instead,
        // hiding the real failure behind later ones.
        if (Popup<Torvik::Popup_Confirm>() != nullptr) {
            BackKey();
            RunFor(0.5);
        }
    }

    // A component under an inactive parent counts as hidden, and so does a null one.
    static bool Shown(const eng::Component* c) { return c != nullptr && c->SceneObject().ActiveInHierarchy(); }

    // The members of the one event of this name, as "key=value".
    std::vector<std::string> Pairs(const std::string& name) {
        const auto events = Events(name);
        EXPECT_EQ(events.size(), 1u) << name;
        std::vector<std::string> pairs;
        if (!events.empty()) {
            // Pairs keep the order in which Members yields them, which the skip test relies on
            // when it compares the key sequence. With no event the result is empty and the count
            // check has already failed.
            for (const auto& [key, value] : Members(events.front().json)) {
                std::string pair = key;
                pair += '=';
                pair += value;
                pairs.push_back(std::move(pair));
            }
        }
        return pairs;
    }
    static std::string Value(const std::vector<std::string>& pairs, const std::string& key) {
        for (const std::string& pair : pairs) {
            // A prefix match that includes the equals sign, so "level" finds "level=..." and not
            // "level_id=...". The returned value keeps its JSON quotes, which is why expected
            // values are written with them.
            if (pair.rfind(key + "=", 0) == 0) {
                return pair.substr(key.size() + 1);
            }
        }
        // A text that equals no expected value, so a missing key shows up by name in the failure
        // message.
        return "<no " + key + ">";
    }
};

TEST_F(BonusChallengeTest, PayingOrWatchingEntersTheBonusLevelAndThePayButtonWantsTheCost) {
    struct Case {
        const char* name;
        int coins;
        bool payable;
        bool pay; // else the advertisement
        int coinsAfter;
    };
    const Case cases[] = {
        {"80 coins cannot pay 100, the advertisement still enters", 80, false, false, 80},
        {"exactly the cost pays", 100, true, true, 0},
        {"a rich player may still watch", 500, true, false, 500},
    };
    // The cases run in one world; OpenBonus sets coins, level and flag again, so a case does not
    // depend on how the one before ended.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Popup_Bonus* popup = OpenBonus(c.coins);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->costText->GetText(), std::to_string(kCost));
        EXPECT_EQ(popup->costButton->IsInteractable(), c.payable);
        if (c.pay) {
            Tap(popup->costButton.Get());
        } else {
            Tap(popup->adButton.Get());
            EXPECT_EQ(LastAdShown(), "rewarded bonus_level");
            // The second argument is true for an advertisement that earns its reward. The tests of
            // a failed one pass false.
            CloseAd(true, true);
        }
        Step(2);
        ASSERT_NE(Playing(), nullptr) << "the bonus level is played";
        EXPECT_TRUE(PlayInfo::level.IsBonus());
        EXPECT_EQ(InfraProfile::Coins(), c.coinsAfter);
        EXPECT_TRUE(Events("level_end").empty()) << "the popup reports no end when the level is played";
    }
}

TEST_F(BonusChallengeTest, TheStartCarriesTheBuiltLevelAndASkipReportsALossTimedFromTheOpening) {
    SetCoins(0);
    InfraProfile::SetLevel(Config::StaticData().bonus.minLevel);
    Torvik::GameManager::OpenState<State_Main>(true);
    Step();
    auto* popup = Popup<Popup_Bonus>();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->StartSent()) << "nothing is sent before the level is built";
    // These two seconds let the level be built and also fix the expected duration of 2.0 below, so
    // changing one means changing the other.
    RunFor(2);
    ASSERT_TRUE(popup->StartSent());
    const std::vector<std::string> start = Pairs("level_start");
    EXPECT_EQ(Value(start, "level"), "\"bonus\"");
    EXPECT_EQ(Value(start, "level_id"), "\"Bonus_1\"");
    EXPECT_EQ(Value(start, "power_up"), "\"\"");
    EXPECT_EQ(Value(start, "hp"), "\"100\"");

    Tap(popup->skipButton.Get());
    const std::vector<std::string> end = Pairs("level_end");
    std::vector<std::string> keys;
    keys.reserve(end.size());
    for (const std::string& pair : end) {
        keys.push_back(pair.substr(0, pair.find('=')));
    }
    const std::vector<std::string> expected{
        "level",        "level_id",  "level_number",     "mode",     "duration", "hp",
        "toggle_count", "cleanness", "destruction_rate", "power_up", "success"};
    // Only the leading keys are compared, in order, so further members may follow. Taking the
    // smaller size keeps the range inside the vector when keys are missing, and the shorter list
    // then fails the comparison.
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + std::min(keys.size(), expected.size())), expected);
    EXPECT_EQ(Value(end, "level_id"), "\"Bonus_1\"");
    EXPECT_EQ(Value(end, "success"), "\"lose\"");
    // Skips the opening quote, which std::stod cannot parse; parsing ends by itself at the closing
    // one. A missing duration makes std::stod throw, which fails the test.
    const double duration = std::stod(Value(end, "duration").substr(1));
    EXPECT_NEAR(duration, 2.0, 0.1) << "game seconds since the popup opened, not since the run started";

    // Declined: the campaign level is prepared behind the menu and START is offered again.
    RunFor(1);
    EXPECT_EQ(Popup<Popup_Bonus>(), nullptr);
    EXPECT_TRUE(PlayInfo::level.IsCampaign());
    Click(Current<State_Main>()->startButton);
    Step();
    ASSERT_NE(Playing(), nullptr);
    EXPECT_TRUE(PlayInfo::level.IsCampaign());
}

TEST_F(BonusChallengeTest, ThePopupStaysWhileItsAdvertisementIsOpenAndAFailedOneLeavesTheButtonUsable) {
    Popup_Bonus* popup = OpenBonus(0);
    ASSERT_NE(popup, nullptr);
    Tap(popup->adButton.Get());
    BackKey();
    EXPECT_EQ(Popup<Popup_Bonus>(), popup) << "the back key cannot close it under the advertisement";
    // The advertisement closes without its reward. The offer has to survive that, with its button
    // usable and no level_end sent.
    CloseAd(true, false);
    EXPECT_TRUE(popup->adButton->IsInteractable());
    DismissNotice();
    EXPECT_EQ(Popup<Popup_Bonus>(), popup);
    EXPECT_TRUE(Events("level_end").empty());
    // The same key that was ignored under the advertisement now counts as a skip, because the
    // notice is gone and the popup is on top again.
    BackKey();
    EXPECT_EQ(Events("level_end").size(), 1u) << "the back key skips once the advertisement is gone";
    EXPECT_TRUE(popup->Closed());
}

TEST_F(BonusChallengeTest, LevelsUpToTheReachedChallengeArePlayableAndTheRestLocked) {
    Popup_Challenge* popup = OpenChallenges(2);
    ASSERT_NE(popup, nullptr);
    ASSERT_GE(popup->levelButtons.size(), 4u) << "the template offers a locked level as well";
    const auto& wins = Config::Rewards().challengeWin;
    for (std::size_t i = 0; i < popup->levelButtons.size(); ++i) {
        SCOPED_TRACE(i);
        const UiChallengeButton& button = *popup->levelButtons[i].Get();
        // Indices start at 0, so a reached challenge of 2 opens buttons 0, 1 and 2. The size check
        // above guarantees at least index 3 as a locked example.
        const bool playable = i <= 2;
        EXPECT_EQ(Shown(button.playButton.Get()), playable);
        EXPECT_EQ(button.playButton->IsInteractable(), playable);
        EXPECT_EQ(Shown(button.lockButton.Get()), !playable);
        EXPECT_EQ(button.levelRewardLabel->GetText(), wins.at(i).value);
    }
}

TEST_F(BonusChallengeTest, ClosingWithoutAChoiceReturnsNoneAndAChosenLevelIsPlayedFromStart) {
    // A value other than -1, so that the check after closing would notice the popup's "no choice"
    // result being stored as the current level.
    Profile::SetCurrentChallengeLevel(1);
    Popup_Challenge* popup = OpenChallenges(3);
    ASSERT_NE(popup, nullptr);
    Tap(popup->backButton.Get());
    EXPECT_EQ(popup->Result(), -1);
    EXPECT_EQ(Profile::CurrentChallengeLevel(), 1);
    RunFor(1);
    EXPECT_EQ(Popup<Popup_Challenge>(), nullptr);
    EXPECT_FALSE(Current<State_Main>()->challengingMode);

    popup = OpenChallenges(3);
    ASSERT_NE(popup, nullptr);
    // The third button has index 2. Result and current challenge level are that index, while the
    // level finally played carries number 3.
    UiChallengeButton& third = *popup->levelButtons.at(2).Get();
    Tap(third.playButton.Get());
    EXPECT_EQ(LastAdShown(), "rewarded challenge_play");
    BackKey();
    EXPECT_EQ(Popup<Popup_Challenge>(), popup) << "the back key cannot close it under the advertisement";
    CloseAd(true, false);
    DismissNotice();
    EXPECT_TRUE(third.playButton->IsInteractable()) << "a failed advertisement leaves the level to try again";
    EXPECT_EQ(Popup<Popup_Challenge>(), popup);

    // The same button is tapped again after the failure; only this time does the popup yield a
    // result.
    Tap(third.playButton.Get());
    CloseAd(true, true);
    EXPECT_EQ(popup->Result(), 2);
    EXPECT_EQ(Profile::CurrentChallengeLevel(), 2);
    RunFor(1);
    State_Main* menu = Current<State_Main>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->challengingMode);
    Click(menu->startButton);
    Step();
    ASSERT_NE(Playing(), nullptr);
    EXPECT_EQ(PlayInfo::level.mode, Info::Level::Mode::Challenging);
    EXPECT_EQ(PlayInfo::level.number, 3);
}

} // namespace
} // namespace Orra
