// The lucky spin popup over the main menu, driven by taps on its own buttons on a phone canvas: which
// segment each prize stops on, which prize each spin pays, the free-spin countdown on a fake clock,
// the first session's early free spin, the menu's lock and the back key while the wheel turns.

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/timers/timer.h"
#include "framework/ui/popup_confirm.h"
#include "game/config/config.h"
#include "game/config/profile.h"
#include "game/screens/popup_bonus.h"
#include "game/screens/popup_lucky_spin.h"
#include "game/screens/popup_reward.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "services/profile/profile.h"
#include "tests/game/screens/play_fixture.h"

namespace Orra {
namespace {

using testing::LogCounter;
using testing::PlayTest;
using InfraProfile = Infrastructure::Profile;
using Reward = Rewards::CustomRewardModel;
using Type = Reward::RewardType;
using Timer = Torvik::Timer;

constexpr int kLuckyAgain = 100; // L, the reward of the "lucky_again" place
constexpr int kInterval = 10;    // seconds between free spins

Reward Coins(int value) {
    return {Type::Coin, 0, value};
}
Reward Skin(int id) {
    return {Type::Skin, 0, id};
}
Reward Nothing() {
    return {Type::Empty, 0, 0};
}

class LuckySpinTest : public PlayTest {
protected:
    LuckySpinTest() {
        content_.Write("Configs/SkinConfig.json",
                       R"({"skins": [{"name": "Classic"}, {"name": "Ruby"}, {"name": "Sky"}]})");
        Index();
        Orra::Profile::UnlockSkin(0);
        PhoneCanvas();
        Timer::SetLocalClock([this] { return now_; });
        Config::CustomAdPlaces().luckyAgain.reward = kLuckyAgain;
        Config::Rewards().luckySpin.interval = kInterval;
    }

    // The prize sequence from its start.
    static void Prizes(std::vector<Reward> prizes) {
        Config::Rewards().luckySpinRewards = std::move(prizes);
        Orra::Profile::SetLuckySpinAwardIndex(0);
    }
    // The device clock moves on; the countdown reads it at its next pass.
    void Advance(int seconds) { now_ += std::chrono::seconds(seconds); }
    static void FreeSpinIn(int seconds) {
        Timer::Set(Config::Rewards().luckySpin.timerId, static_cast<float>(seconds));
    }

    // The popup as the menu opens it, after the countdown's second pass.
    Popup_Lucky_Spin* Open() {
        Popup_Lucky_Spin* popup = Torvik::GameManager::OpenPopup<Popup_Lucky_Spin>();
        EXPECT_NE(popup, nullptr);
        if (popup == nullptr) {
            return nullptr;
        }
        popup->Setup([this] { ++closed_; });
        RunFor(1.2);
        return popup;
    }
    // Until the wheel stands still (a spin must end: at most 60 s of frames).
    void SpinToEnd(const Popup_Lucky_Spin* popup) {
        for (int frame = 0; frame < 3600 && popup->IsSpinning(); ++frame) {
            Step();
        }
        EXPECT_FALSE(popup->IsSpinning());
        Step();
    }
    // Taps the reward popup's claim and waits for the coin prize's close.
    void ClaimPrize() {
        Popup_Reward* prize = Popup<Popup_Reward>();
        ASSERT_NE(prize, nullptr);
        Tap(prize->claimButton.Get());
        RunFor(1.6);
    }
    void FreeSpin(Popup_Lucky_Spin* popup) {
        Tap(popup->freeButton.Get());
        SpinToEnd(popup);
    }
    void AdSpin(Popup_Lucky_Spin* popup) {
        Tap(popup->adButton.Get());
        CloseAd(true, true);
        SpinToEnd(popup);
    }

    static bool Shown(const eng::Component* c) { return c != nullptr && c->SceneObject().ActiveInHierarchy(); }
    static float Wrapped(float degrees) {
        const float a = std::fmod(degrees, 360.0f);
        return a < 0 ? a + 360 : a;
    }

    Timer::LocalDateTime now_{std::chrono::local_days{std::chrono::year{2026} / 3 / 14} + std::chrono::hours{9}};
    int closed_ = 0;
};

TEST_F(LuckySpinTest, EachPrizeStopsTheWheelOnTheSegmentThatShowsIt) {
    struct Case {
        const char* name;
        Reward prize;
        int segment;
        const char* label; // the wheel text of the segment, for coins
        int errors;        // "Reward Type is not handled"
    };
    const Case cases[] = {
        {"L coins", Coins(100), 0, "100", 0},       {"2 L coins", Coins(200), 2, "200", 0},
        {"more than 2 L", Coins(500), 4, "500", 0}, {"between L and 2 L", Coins(150), 0, "150", 0},
        {"a skin", Skin(2), 1, nullptr, 0},         {"nothing", Nothing(), 5, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Popup_Lucky_Spin::SegmentFor(c.prize, kLuckyAgain), c.segment);
        Prizes({c.prize});
        FreeSpinIn(0);
        Popup_Lucky_Spin* popup = Open();
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(Shown(popup->freeButton.Get()));
        LogCounter log;
        FreeSpin(popup);
        // The template's speed over damping is at least a whole turn, so the wheel lands on the prize.
        const float angle = popup->luckySpinner->Transform().LocalEulerAngles().z;
        EXPECT_NEAR(Wrapped(angle), c.segment * 60.0f + 30.0f, 6.0f);
        EXPECT_EQ(log.Count("Reward Type is not handled"), c.errors);
        if (c.label != nullptr) {
            const std::size_t index = static_cast<std::size_t>(2 * c.segment) % popup->rewardTexts.size();
            EXPECT_EQ(popup->rewardTexts[index]->GetText(), c.label);
        }
        if (c.prize.rewardType == Type::Empty) {
            auto* notice = Popup<Torvik::Popup_Confirm>();
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(notice->descLabel->GetText(), "Empty !!");
        } else {
            ASSERT_NE(Popup<Popup_Reward>(), nullptr);
            EXPECT_EQ(Popup<Popup_Reward>()->Prize().value, c.prize.value);
        }
        Torvik::GameManager::ClosePopup(true);
        RunFor(1);
    }
}

TEST_F(LuckySpinTest, TheSlowPhaseEndsOnWholeTurnsPastTheFastPhaseOrAtOnceWhenTheTargetIsBehind) {
    struct Case {
        float angle, destination, speed, damping, target;
    };
    const Case cases[] = {
        {10, 30, 720, 0.4f, 1830},   // 10 + 1800 = 1810: five turns
        {350, 270, 900, 0.4f, 2790}, // 350 + 2250 = 2600: seven turns
        {300, 30, 10, 0.4f, 30},     // 300 + 25 stays within the turn: behind the wheel
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Popup_Lucky_Spin::SlowTarget(c.angle, c.destination, c.speed, c.damping), c.target);
    }

    // A slow wheel whose fast phase leaves it at 295 degrees: the target (30) is behind it, so it
    // stops where it is and still pays.
    Prizes({Coins(100)});
    FreeSpinIn(0);
    Popup_Lucky_Spin* popup = Open();
    ASSERT_NE(popup, nullptr);
    popup->spinSpeed = 10;
    popup->spinFastDuration = 29.5f;
    popup->minSpeed = 0; // taken as 15: a speed of 0 would never end the slow phase
    FreeSpin(popup);
    EXPECT_NEAR(Wrapped(popup->Angle()), 295, 1);
    ASSERT_NE(Popup<Popup_Reward>(), nullptr);
}

TEST_F(LuckySpinTest, EachSpinPaysTheDrawnPrizeAndTheSecondPrizeClosesThePopup) {
    struct Case {
        const char* name;
        bool freeFirst;
        int coins; // after both prizes
    };
    const Case cases[] = {
        // The free spin takes `reward`; the advertisement spin after it pays `reward` again.
        {"free, then advertisement", true, 100 + 100},
        // The free spin made as the second spin pays `rewardAd`.
        {"advertisement, then free", false, 100 + 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prizes({Coins(100), Coins(200), Coins(500)});
        const int before = InfraProfile::Coins();
        closed_ = 0;
        FreeSpinIn(c.freeFirst ? 0 : kInterval);
        Popup_Lucky_Spin* popup = Open();
        ASSERT_NE(popup, nullptr);
        // Two draws on every opening.
        EXPECT_EQ(Orra::Profile::LuckySpinAwardIndex(), 2);
        EXPECT_EQ(popup->CurrentReward().value, 100);
        EXPECT_EQ(popup->RewardAd().value, 200);
        c.freeFirst ? FreeSpin(popup) : AdSpin(popup);
        ClaimPrize();
        ASSERT_EQ(Popup<Popup_Lucky_Spin>(), popup) << "the first prize leaves the popup open";
        EXPECT_TRUE(popup->IsSecondChance());
        if (c.freeFirst) {
            ASSERT_TRUE(Shown(popup->adButton.Get()));
            AdSpin(popup);
        } else {
            Advance(kInterval);
            RunFor(1.1);
            ASSERT_TRUE(Shown(popup->freeButton.Get()));
            FreeSpin(popup);
        }
        ClaimPrize();
        EXPECT_EQ(InfraProfile::Coins() - before, c.coins);
        EXPECT_EQ(Popup<Popup_Lucky_Spin>(), nullptr);
        EXPECT_EQ(closed_, 1);
    }
}

TEST_F(LuckySpinTest, AnEmptyPrizeShowsTheNoticeAndOffersTheAdvertisementThenAsSecondClosesThePopup) {
    Prizes({Nothing()});
    FreeSpinIn(0);
    Popup_Lucky_Spin* popup = Open();
    ASSERT_NE(popup, nullptr);
    FreeSpin(popup);
    ASSERT_NE(Popup<Torvik::Popup_Confirm>(), nullptr);
    Tap(Popup<Torvik::Popup_Confirm>()->okButton.Get());
    RunFor(1);
    ASSERT_EQ(Popup<Popup_Lucky_Spin>(), popup);
    EXPECT_TRUE(Shown(popup->adButton.Get()));
    AdSpin(popup);
    EXPECT_EQ(closed_, 1);
    ASSERT_NE(Popup<Torvik::Popup_Confirm>(), nullptr);
    for (const Torvik::GameState* screen : Torvik::GameManager::StateStack()) {
        EXPECT_EQ(dynamic_cast<const Popup_Lucky_Spin*>(screen), nullptr) << "the spin popup is still open";
    }
}

TEST_F(LuckySpinTest, TheCountdownOffersTheAdvertisementUntilTheFreeSpinIsDue) {
    Prizes({Coins(100)});
    FreeSpinIn(kInterval);
    Advance(5);
    Popup_Lucky_Spin* popup = Torvik::GameManager::OpenPopup<Popup_Lucky_Spin>();
    ASSERT_NE(popup, nullptr);
    int free = 0;
    int unavailable = 0;
    popup->onFreeAvailable.AddListener([&] { ++free; });
    popup->onFreeUnavailable.AddListener([&] { ++unavailable; });
    popup->Setup(nullptr);
    Step();
    // Setup hides both; the next pass, a second later, shows the right one.
    EXPECT_FALSE(Shown(popup->adButton.Get()));
    EXPECT_FALSE(Shown(popup->freeButton.Get()));
    RunFor(1.1);
    EXPECT_TRUE(Shown(popup->adButton.Get()));
    EXPECT_FALSE(Shown(popup->freeButton.Get()));
    EXPECT_EQ(popup->timerLabel->GetText(), "00:05");
    EXPECT_EQ(unavailable, 1);
    Advance(3);
    RunFor(1);
    EXPECT_EQ(popup->timerLabel->GetText(), "00:02");
    Advance(2);
    RunFor(1);
    EXPECT_TRUE(Shown(popup->freeButton.Get()));
    EXPECT_FALSE(Shown(popup->adButton.Get()));
    EXPECT_EQ(popup->timerLabel->GetText(), "");
    EXPECT_EQ(free, 1);
    // The free spin restarts the countdown at the configured interval.
    Tap(popup->freeButton.Get());
    EXPECT_EQ(Timer::GetRemainSeconds(Config::Rewards().luckySpin.timerId, 0), kInterval);
    SpinToEnd(popup);
}

TEST_F(LuckySpinTest, AFreshProfileGetsItsFirstFreeSpinTwoSecondsAfterLoading) {
    struct Case {
        int sessions;
        int remaining; // seconds of the countdown once loading completed
    };
    const Case cases[] = {{1, 2}, {2, kInterval}};
    for (const Case& c : cases) {
        SCOPED_TRACE("session " + std::to_string(c.sessions));
        Timer::Remove(Config::Rewards().luckySpin.timerId);
        InfraProfile::SetSessions(c.sessions);
        Popup_Lucky_Spin::OnLoadCompleted();
        EXPECT_EQ(Timer::GetRemainSeconds(Config::Rewards().luckySpin.timerId, kInterval), c.remaining);
    }
}

TEST_F(LuckySpinTest, TheMenuOpensTheSpinFromItsLevelAndShowsTheLockBelowIt) {
    const int minLevel = Config::StaticData().minLevelSpin;
    for (const int level : {minLevel - 1, minLevel}) {
        SCOPED_TRACE("level " + std::to_string(level));
        InfraProfile::SetLevel(level);
        State_Main* menu = Torvik::GameManager::OpenState<State_Main>(true);
        ASSERT_NE(menu, nullptr);
        Step();
        BuildFrames();
        RunFor(1.5);
        if (Popup<Popup_Bonus>() != nullptr) {
            BackKey(); // a bonus level is offered at this level: the player declines it
            BuildFrames();
            RunFor(1.5);
        }
        const bool unlocked = level >= minLevel;
        EXPECT_EQ(Shown(menu->spinButton.Get()), unlocked);
        ASSERT_EQ(Shown(menu->spinLockButton.Get()), !unlocked);
        if (!unlocked) {
            const auto labels = menu->spinLockButton->SceneObject().GetComponentsInChildren<eng::Text>(true);
            ASSERT_FALSE(labels.empty());
            EXPECT_NE(labels.front()->GetText().find(std::to_string(minLevel)), std::string::npos);
            Tap(menu->spinLockButton.Get());
            EXPECT_EQ(Popup<Popup_Lucky_Spin>(), nullptr);
        } else {
            Tap(menu->spinButton.Get());
            EXPECT_NE(Popup<Popup_Lucky_Spin>(), nullptr);
        }
    }
}

TEST_F(LuckySpinTest, TheBackKeyIsIgnoredWhileTheAdvertisementIsOpenOrTheWheelTurnsSoThePrizeIsStillPaid) {
    for (const bool withAd : {false, true}) {
        SCOPED_TRACE(withAd ? "advertisement spin" : "free spin");
        Prizes({Coins(200)});
        FreeSpinIn(withAd ? kInterval : 0);
        closed_ = 0;
        const int before = InfraProfile::Coins();
        Popup_Lucky_Spin* popup = Open();
        ASSERT_NE(popup, nullptr);
        if (withAd) {
            Tap(popup->adButton.Get());
            BackKey();
            Step();
            ASSERT_EQ(Popup<Popup_Lucky_Spin>(), popup) << "closed while its advertisement was open";
            CloseAd(true, true);
        } else {
            Tap(popup->freeButton.Get());
        }
        RunFor(0.5);
        ASSERT_TRUE(popup->IsSpinning());
        BackKey();
        Tap(popup->closeButton.Get());
        Step();
        ASSERT_EQ(Popup<Popup_Lucky_Spin>(), popup) << "closed while the wheel turned";
        EXPECT_EQ(closed_, 0);
        SpinToEnd(popup);
        ClaimPrize();
        EXPECT_EQ(InfraProfile::Coins() - before, 200);
        // Standing still, the back key closes it, and the close action runs once.
        BackKey();
        RunFor(1);
        EXPECT_EQ(Popup<Popup_Lucky_Spin>(), nullptr);
        EXPECT_EQ(closed_, 1);
    }
}

} // namespace
} // namespace Orra
