// The whole loop of the game as a person meets it, headless on the simulated plug-in: every screen
// and popup through its own buttons (taps on their rectangles) or the device's back key, the profile
// read back after the game is closed and opened again, and the analytics file checked for each
// advertisement and level event. Where a test is about the screens and not about play, the level's
// outcome is brought about directly: a hit that kills the robot, or the level's end raised as the
// exit elevator raises it once every enemy is dead (the real way to the elevator is LevelFlow's).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/ui/game_manager.h"
#include "framework/ui/popup_confirm.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "game/play/money.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "game/screens/play_screens.h"
#include "game/screens/popup_powerup.h"
#include "game/screens/popup_shop.h"
#include "game/screens/result_screens.h"
#include "game/screens/state_main.h"
#include "game/screens/state_playing.h"
#include "game/screens/ui_gage_button.h"
#include "platform/core/component.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/native/simulated_plugin.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/toggle.h"
#include "services/profile/profile.h"
#include "tests/game/play/play_harness.h"
#include "widgets/ui_juicy_button.h"

namespace Orra::testing {
namespace {

using Coins = Infrastructure::Profile;

constexpr double kAdSeconds = 2; // how long a filled advertisement stays open here

template <class T>
T* Open() {
    if (auto* popup = dynamic_cast<T*>(Torvik::GameManager::CurrentPopup())) {
        return popup;
    }
    return dynamic_cast<T*>(Torvik::GameManager::CurrentState());
}

class GameLoop : public ::testing::Test {
protected:
    GameLoop() {
        // One file per process: ctest runs the cases side by side.
        file_ =
            std::filesystem::temp_directory_path() / ("orra_loop_simulation_" + std::to_string(::getpid()) + ".json");
        std::ofstream(file_, std::ios::trunc) << R"({"ads": {"interstitial": {"showSeconds": )" << kAdSeconds
                                              << R"(}, "rewarded": {"showSeconds": )" << kAdSeconds << "}}}";
        eng::SimulatedPlugin::SetBehaviourFile(file_);
        play_ = std::make_unique<PlayHarness>(PlayHarnessOptions{.checkPosesEveryFrame = false});
    }
    ~GameLoop() override {
        play_.reset();
        eng::SimulatedPlugin::SetBehaviourFile({});
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
    }

    // Whether advertisements fill from now on (until a restart, which reads the file again).
    static void AdsFill(bool fill) {
        auto& plugin = dynamic_cast<eng::SimulatedPlugin&>(eng::NativePlugin::Current());
        eng::SimulationBehaviour behaviour = plugin.Behaviour();
        behaviour.ads.interstitial.fill = fill;
        behaviour.ads.rewarded.fill = fill;
        plugin.SetBehaviour(behaviour);
    }

    // Frames until the screen T is on top; fails the test when it does not open within `seconds`.
    template <class T>
    T& WaitFor(double seconds = 5) {
        for (double waited = 0; waited <= seconds; waited += play_->FrameSeconds()) {
            if (T* screen = Open<T>()) {
                return *screen;
            }
            play_->Frames(1);
        }
        ADD_FAILURE() << "a screen did not open within " << seconds << " s";
        throw std::runtime_error("no screen");
    }

    // A person taps what they see: once the element is on screen, fully faded in and usable (within
    // 3 s), and half a second to read it.
    void Press(const eng::Component* element) {
        ASSERT_NE(element, nullptr);
        const eng::SceneObject& object = element->SceneObject();
        const auto shown = [&] {
            return object.ActiveInHierarchy() && eng::CanvasGroup::EffectiveAlpha(object) > 0.95f &&
                   eng::CanvasGroup::IsInteractable(object);
        };
        for (double waited = 0; waited < 3 && !shown(); waited += play_->FrameSeconds()) {
            play_->Frames(1);
        }
        ASSERT_TRUE(shown()) << object.Name() << " is not on screen";
        play_->Seconds(0.5);
        auto* rect = object.GetComponent<eng::RectTransform>();
        ASSERT_NE(rect, nullptr);
        play_->Tap(*rect);
    }
    template <class T>
    void Press(const eng::Ref<T>& element) {
        Press(static_cast<const eng::Component*>(element.Get()));
    }
    // The advertisement a tap opened runs to its end, and its answer arrives.
    void WatchAd() { play_->Seconds(kAdSeconds + 0.5); }
    // "There's no AD available right now!" and its OK.
    void DismissNoAd() {
        auto& noAd = WaitFor<Torvik::Popup_Confirm>(2);
        Press(noAd.okButton);
        play_->Frames(2);
    }

    // START, then the power-up popup's back button: the level plays.
    State_Playing& Start() {
        Press(play_->MenuReady().startButton);
        auto& powerUps = WaitFor<Popup_PowerUp>();
        Press(powerUps.backButton);
        return Playing();
    }
    // The playing screen once its level has started (after the power-up selection, when offered).
    State_Playing& Playing() {
        auto& playing = WaitFor<State_Playing>();
        for (double waited = 0; waited < 5 && !(playing.Started() && Torvik::GameManager::CurrentPopup() == nullptr);
             waited += play_->FrameSeconds()) {
            play_->Frames(1);
        }
        EXPECT_TRUE(playing.Started());
        EXPECT_EQ(Playground::State(), PlayingState::Playing);
        EXPECT_EQ(Torvik::GameManager::CurrentPopup(), nullptr);
        return playing;
    }
    static void Die() {
        Player* robot = PlayInfo::PlayerObject().Get();
        ASSERT_NE(robot, nullptr);
        robot->Damage(1000, robot->Transform().Position());
    }
    // Killer mode by its switch, one enemy cut down, then Cleaner mode again, whose collector takes the
    // coins the enemy dropped (they turn collectable after 2 s) as the robot drives over them.
    void EarnCoinsInPlay(State_Playing& playing) {
        Press(playing.modeToggle);
        ASSERT_TRUE(play_->KillEnemies(1));
        Press(playing.modeToggle);
        for (int pass = 0; pass < 3 && PlayInfo::stats.grabbedCoins == 0; ++pass) {
            for (const Money* coin : eng::World::Current().FindObjectsOfType<Money>()) {
                if (coin->Collectable() && !coin->isMoving) {
                    play_->DriveTo(coin->Transform().Position(), 0.3f, 3);
                    break;
                }
            }
            play_->Seconds(1);
        }
        ASSERT_GT(PlayInfo::stats.grabbedCoins, 0);
    }
    static void ReachExit() {
        PlayInfo::stats.remainEnemy = 0;
        Playground::EndLevel();
    }

    // The analytics lines so far that hold `member` ("\"event\":\"level_end\"").
    std::vector<std::string> Lines(const std::string& member) const {
        std::vector<std::string> found;
        for (const std::string& line : play_->AnalyticsLines()) {
            if (line.find(member) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }
    // The calls of `event`, and the calls of a kind ("updateDefaultParams").
    std::vector<std::string> Events(const std::string& event) const { return Lines("\"event\":\"" + event + "\""); }
    std::vector<std::string> Calls(const std::string& call) const { return Lines("\"call\":\"" + call + "\""); }
    // The value of a parameter of an event line, as written but without the quotes of a text; empty
    // when the line has no such parameter.
    static std::string Member(const std::string& line, const std::string& name) {
        const std::string key = "\"" + name + "\":";
        const std::size_t at = line.find(key);
        if (at == std::string::npos) {
            return {};
        }
        std::size_t begin = at + key.size();
        if (begin < line.size() && line[begin] == '"') {
            ++begin;
            return line.substr(begin, line.find('"', begin) - begin);
        }
        return line.substr(begin, line.find_first_of(",}", begin) - begin);
    }

    std::filesystem::path file_;
    std::unique_ptr<PlayHarness> play_;
};

TEST_F(GameLoop, TheFirstSessionPlaysThroughPowerUpsWinAndGaugeToTheNextLevel) {
    State_Main& menu = play_->MenuReady();
    ASSERT_TRUE(Coins::IsFirstSession());
    EXPECT_EQ(Coins::Level(), 1);
    EXPECT_EQ(Coins::Coins(), 0);
    Press(menu.startButton);

    // No coins yet: every card is paid by an advertisement.
    auto& powerUps = WaitFor<Popup_PowerUp>();
    UiPowerUpCard* card = powerUps.uiPowerUpCards.at(0).Get();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->claimWithAd);
    Press(card->claimButton);
    WatchAd();
    EXPECT_TRUE(card->HasClaimed());
    EXPECT_EQ(Events("unlock_powerup").size(), 1u);
    Press(powerUps.backButton);
    State_Playing& playing = Playing();
    ASSERT_EQ(Events("level_start").size(), 1u);

    EarnCoinsInPlay(playing);
    ReachExit();
    auto& win = WaitFor<State_Win>(3);
    play_->Seconds(1.5); // the win sound, the interstitial's turn, the screen's motion
    UiGageButton* gauge = win.gageButton.Get();
    ASSERT_NE(gauge, nullptr);
    EXPECT_TRUE(gauge->Playing());
    const int offer = gauge->reward;
    EXPECT_GT(offer, PlayInfo::stats.grabbedCoins) << "the sample reward comes on top of the coins picked up";

    Press(gauge->button);
    EXPECT_FALSE(gauge->Playing()) << "the needle stops where the tap caught it";
    WatchAd();
    const int paid = Coins::Coins();
    EXPECT_EQ(paid % offer, 0) << paid;
    EXPECT_TRUE((std::set<int>{2, 3, 5}.contains(paid / offer))) << paid << " for an offer of " << offer;
    Press(win.nextButton);
    play_->Seconds(2.5);
    State_Main& next = play_->MenuReady();
    EXPECT_EQ(Coins::Coins(), paid) << "continuing after the claim pays nothing more";
    EXPECT_EQ(Coins::Level(), 2);
    (void)next;

    play_->Restart();
    play_->MenuReady();
    EXPECT_FALSE(Coins::IsFirstSession());
    EXPECT_EQ(Coins::Level(), 2);
    EXPECT_EQ(Coins::Coins(), paid);
    EXPECT_EQ(Profile::SkinId(), 0);

    // Each advertisement and level event once, with its parameters. Every advertisement shown sends
    // the default parameters first; the two rewarded ones were the power-up card's and the claim's.
    EXPECT_EQ(Calls("updateDefaultParams").size(), 2u);
    const std::vector<std::string> unlocks = Events("unlock_powerup");
    ASSERT_EQ(unlocks.size(), 1u);
    EXPECT_EQ(Member(unlocks[0], "cost_type"), "ad");
    const std::string powerUp = Member(unlocks[0], "power_up");
    EXPECT_FALSE(powerUp.empty());
    const std::vector<std::string> starts = Events("level_start");
    const std::vector<std::string> ends = Events("level_end");
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(Member(starts[0], "level_id"), "Kitchen_1");
    EXPECT_EQ(Member(starts[0], "power_up"), powerUp) << "the level starts with the claimed power-up";
    EXPECT_EQ(Member(ends[0], "success"), "win");
    const std::vector<std::string> earned = Events("earn_virtual_currency");
    ASSERT_EQ(earned.size(), 1u) << "the claim pays, continuing pays nothing";
    EXPECT_EQ(Member(earned[0], "item_category"), "Campaign_campaign_win_claim");
    EXPECT_EQ(Member(earned[0], "value"), std::to_string(paid));
}

TEST_F(GameLoop, ALossIsRevivedByAnAdvertisementThenRetried) {
    Start();
    const std::string level = PlayInfo::level.name;
    Die();
    auto& prelose = WaitFor<Popup_Prelose>(2);
    Press(prelose.adButton);
    WatchAd();
    EXPECT_EQ(Open<Popup_Prelose>(), nullptr);
    EXPECT_FALSE(PlayInfo::PlayerObject().Get()->IsDead()) << "revived";

    Die();
    auto& again = WaitFor<Popup_Prelose>(2);
    Press(again.nothankButton);
    auto& lose = WaitFor<State_Lose>(3);
    Press(lose.tryAgainButton);
    play_->MenuReady();
    EXPECT_EQ(Coins::Level(), 1) << "a retry stays on the level";
    Start();
    EXPECT_EQ(PlayInfo::level.name, level);

    const std::vector<std::string> ends = Events("level_end");
    ASSERT_EQ(ends.size(), 1u) << "one loss, however many deaths";
    EXPECT_EQ(Member(ends[0], "success"), "lose");
    EXPECT_EQ(Events("level_start").size(), 2u);
}

TEST_F(GameLoop, ALossSkippedByAnAdvertisementCountsAsPassed) {
    Start();
    Die();
    Press(WaitFor<Popup_Prelose>(2).nothankButton);
    auto& lose = WaitFor<State_Lose>(3);
    play_->Seconds(1.5);
    Press(lose.adButton);
    WatchAd();
    play_->MenuReady();
    EXPECT_EQ(Coins::Level(), 2);
    play_->Restart();
    play_->MenuReady();
    EXPECT_EQ(Coins::Level(), 2);
}

TEST_F(GameLoop, AdvertisementsThatDoNotFillLeaveEveryFlowToEndOnce) {
    AdsFill(false);
    Press(play_->MenuReady().startButton);
    auto& powerUps = WaitFor<Popup_PowerUp>();
    UiPowerUpCard* card = powerUps.uiPowerUpCards.at(0).Get();
    ASSERT_NE(card, nullptr);
    Press(card->claimButton);
    DismissNoAd();
    EXPECT_FALSE(card->HasClaimed());
    EXPECT_TRUE(card->claimButton.Get()->Interactable()) << "the card can be tried again";
    Press(powerUps.backButton);
    State_Playing& playing = Playing();

    Die();
    auto& prelose = WaitFor<Popup_Prelose>(2);
    Press(prelose.adButton);
    DismissNoAd();
    ASSERT_EQ(Open<Popup_Prelose>(), &prelose) << "the second chance waits for the player";
    Press(prelose.nothankButton);
    auto& lose = WaitFor<State_Lose>(3);
    play_->Seconds(1.5);
    Press(lose.adButton);
    DismissNoAd();
    Press(lose.tryAgainButton);
    play_->MenuReady();
    EXPECT_EQ(Coins::Level(), 1);
    (void)playing;

    State_Playing& second = Start();
    EarnCoinsInPlay(second);
    ReachExit();
    auto& win = WaitFor<State_Win>(3);
    play_->Seconds(1.5);
    const int offer = win.gageButton.Get()->reward;
    Press(win.gageButton.Get()->button);
    DismissNoAd();
    EXPECT_TRUE(win.gageButton.Get()->Playing()) << "the needle swings again";
    EXPECT_EQ(Coins::Coins(), 0);
    Press(win.noButton);
    play_->Seconds(2.5);
    play_->MenuReady();
    EXPECT_EQ(Coins::Coins(), offer) << "the offer without the multiplier, once";
    EXPECT_EQ(Coins::Level(), 2);
    EXPECT_EQ(Events("level_end").size(), 2u);
    EXPECT_EQ(Events("unlock_powerup").size(), 0u);
    const std::vector<std::string> earned = Events("earn_virtual_currency");
    ASSERT_EQ(earned.size(), 1u) << "no advertisement paid anything";
    EXPECT_EQ(Member(earned[0], "item_category"), "Campaign_win_lose_it");
    EXPECT_EQ(Member(earned[0], "value"), std::to_string(offer));
}

TEST_F(GameLoop, SkinsAreBoughtWornAndDrawnAndCoinsComeForAnAdvertisement) {
    Coins::SetLevel(3);
    Coins::EarnCoins(1000, "test", "start");
    State_Main& menu = play_->MenuReady();
    Press(menu.shopButton);
    auto& shop = WaitFor<Popup_Shop>();
    Press(shop.nextSkin);
    ASSERT_FALSE(Profile::HasSkin(1));
    Press(shop.claimButton);
    EXPECT_TRUE(Profile::HasSkin(1));
    const int afterBuy = Coins::Coins();
    EXPECT_LT(afterBuy, 1000);
    Press(shop.useButton);
    play_->Seconds(1);
    EXPECT_EQ(Open<Popup_Shop>(), nullptr) << "wearing closes the shop";
    EXPECT_EQ(Profile::SkinId(), 1);

    Press(play_->MenuReady().shopButton);
    auto& again = WaitFor<Popup_Shop>();
    Press(again.randomSkinButton);
    int owned = 0;
    for (int id = 0; id < 6; ++id) {
        owned += Profile::HasSkin(id) ? 1 : 0;
    }
    EXPECT_EQ(owned, 3) << "the first skin, the bought one and the drawn one";
    const int afterRandom = Coins::Coins();
    EXPECT_LT(afterRandom, afterBuy);
    Press(again.claimCoinWithAdButton);
    WatchAd();
    Press(again.claimCoinWithAdButton);
    WatchAd();
    EXPECT_EQ(Coins::Coins(), afterRandom + 200);
    play_->BackKey();
    play_->Seconds(1);
    EXPECT_EQ(Open<Popup_Shop>(), nullptr);

    play_->Restart();
    play_->MenuReady();
    EXPECT_EQ(Coins::Coins(), afterRandom + 200);
    EXPECT_EQ(Profile::SkinId(), 1);
    int ownedAfter = 0;
    for (int id = 0; id < 6; ++id) {
        ownedAfter += Profile::HasSkin(id) ? 1 : 0;
    }
    EXPECT_EQ(ownedAfter, 3);
}

TEST_F(GameLoop, TheBackKeyAnswersOnEveryScreen) {
    // The menu asks before quitting; the back key on that question cancels.
    play_->MenuReady();
    play_->Seconds(1);
    play_->BackKey();
    play_->Frames(2);
    WaitFor<Torvik::Popup_Confirm>(1);
    play_->Seconds(1);
    play_->BackKey();
    play_->Frames(2);
    EXPECT_EQ(Open<Torvik::Popup_Confirm>(), nullptr);
    EXPECT_NE(Open<State_Main>(), nullptr);

    // The power-up popup's back key starts the level as its back button does.
    Press(play_->MenuReady().startButton);
    WaitFor<Popup_PowerUp>();
    play_->Seconds(1);
    play_->BackKey();
    Playing();
    EXPECT_EQ(Events("level_start").size(), 1u);

    // In play: pause, and back again resumes.
    play_->Seconds(1);
    play_->BackKey();
    play_->Frames(2);
    WaitFor<Popup_Pause>(1);
    EXPECT_EQ(eng::Time::TimeScale(), 0.0f);
    play_->Seconds(1);
    play_->BackKey();
    play_->Frames(2);
    EXPECT_EQ(Open<Popup_Pause>(), nullptr);
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f);

    // The second chance: back gives up; the lose screen: back tries again.
    Die();
    WaitFor<Popup_Prelose>(2);
    play_->Seconds(1);
    play_->BackKey();
    WaitFor<State_Lose>(3);
    play_->Seconds(1.5);
    play_->BackKey();
    play_->MenuReady();
    EXPECT_EQ(Coins::Level(), 1);

    // The win screen: back takes the offer once and goes on.
    Start();
    ReachExit();
    WaitFor<State_Win>(3);
    play_->Seconds(1.5);
    play_->BackKey();
    play_->Frames(2);
    play_->BackKey();
    play_->Seconds(2.5);
    play_->MenuReady();
    EXPECT_EQ(Coins::Level(), 2);
    const int paid = Coins::Coins();
    EXPECT_GT(paid, 0) << "the sample reward";
    play_->Seconds(3);
    EXPECT_EQ(Coins::Coins(), paid);
}

} // namespace
} // namespace Orra::testing
