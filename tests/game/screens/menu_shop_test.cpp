// The main menu's gates, mode switch and back key, and the skin shop opened from it, driven by
// pointer taps on the screens' own buttons (and the back key as the manager answers it).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/motion/ui_show_hide.h"
#include "framework/ui/popup_confirm.h"
#include "game/config/config.h"
#include "game/play/player_presentation.h"
#include "game/screens/popup_powerup.h"
#include "game/screens/popup_shop.h"
#include "game/screens/result_screens.h"
#include "platform/math/random.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "services/analytics/analytics.h"
#include "services/profile/profile.h"
#include "tests/game/screens/phone_screen.h"
#include "tests/game/screens/play_fixture.h"

namespace Orra {
namespace {

using testing::LogCounter;
using testing::Members;
using testing::PlayTest;
using InfraProfile = Infrastructure::Profile;

// Plays through the menu and the shop with taps, then checks which buttons show, what the profile
// holds, which skin and mode the robot has, and which analytics events went out. The fixture
// writes a small skin catalogue first. Tests then open the menu through OpenMenu, which sets the
// profile level before the state opens, and reach the shop through OpenShop, which taps the menu's
// own button. Profile, config and the screen manager are reached through static calls, so the
// looped tests set the level or mode they depend on again in each round. Opening and closing take
// time, hence the RunFor calls before the checks.
constexpr int kRubyCost = 300;

// GoogleTest builds a new instance for each TEST_F, so the constructor's content and first
// unlocked skin are set up again before every test body.
class MenuShopTest : public PlayTest {
protected:
    // The skin's place in the JSON list is the index the tests use: Classic 0, Ruby 1, Sky 2. The
    // Ruby price is repeated in kRubyCost, so the two must change together.
    MenuShopTest() {
        // Three skins with known prices, and a robot that wears them.
        content_
            .Write("Configs/SkinConfig.json", R"({"skins": [
                {"name": "Classic", "cost": 0}, {"name": "Ruby", "cost": 300}, {"name": "Sky", "cost": 500}]})")
            .Template("Player/Robot_0", R"({"type": "Player"}, {"type": "VisualSkin"})", R"(, "layer": "Player")");
        // Runs after the writes above, so the skin list and the robot template are already in the
        // content when it is indexed.
        Index();
        Orra::Profile::UnlockSkin(0); // what the first session does
        PhoneCanvas();
    }

    // The level is stored before the state opens because the menu's gates depend on it. The result
    // can be null when the menu is not the current state, so callers check it before use.
    State_Main* OpenMenu(int level) {
        InfraProfile::SetLevel(level);
        Torvik::GameManager::OpenState<State_Main>(true);
        Step();
        BuildFrames();
        RunFor(1.5); // the show motions end on their poses
        return Current<State_Main>();
    }

    // The default level is the lowest at which the menu shows its shop button; a lower one would
    // leave only the lock button to tap. A missing menu is recorded as a failure and gives null,
    // which callers stop on with ASSERT_NE.
    Popup_Shop* OpenShop(int level = Config::StaticData().minLevelShop) {
        State_Main* menu = OpenMenu(level);
        EXPECT_NE(menu, nullptr);
        if (menu == nullptr) {
            return nullptr;
        }
        Tap(menu->shopButton.Get());
        RunFor(1.5);
        return Popup<Popup_Shop>();
    }

    // Reads the skin on the robot itself, not the one stored in the profile, so a preview can be
    // told from a choice. With no robot or no VisualSkin the answer is -2, which matches none of
    // the indices 0 to 2.
    static int Worn() {
        const auto* skin = Robot() != nullptr ? Robot()->SceneObject().GetComponent<VisualSkin>() : nullptr;
        return skin != nullptr ? skin->Worn() : -2;
    }
    // Asks for activity in the hierarchy, so a button under a hidden parent counts as not shown. A
    // null pointer counts as not shown too.
    static bool Shown(const eng::Component* c) { return c != nullptr && c->SceneObject().ActiveInHierarchy(); }
    static bool Shown(const eng::SceneObject* o) { return o != nullptr && o->ActiveInHierarchy(); }
    // Collects the "mode" value of each "toggle_mode" event in the order Events returns them.
    // Values stay as JSON text with their quotes, which is why the tests compare with "\"auto\""
    // and not with a bare word.
    std::vector<std::string> ModeEvents() {
        std::vector<std::string> modes;
        for (const auto& event : Events("toggle_mode")) {
            for (const auto& [k, v] : Members(event.json)) {
                if (k == "mode") {
                    modes.push_back(v);
                }
            }
        }
        return modes;
    }
};

TEST_F(MenuShopTest, TheMenuGatesEachEntryByTheProfileLevel) {
    // One row per level. Level 6 is a multiple of 3, so the shop is advertised, and 6 reaches the
    // spin's 5 but not the challenges' 7. Level 7 opens all three entries but is no multiple of 3,
    // so the shop is shown without being advertised.
    struct Case {
        int level;
        bool shop;
        bool shopAdvertised;
        bool spin;
        bool challenge;
    };
    // Defaults: shop from 3 (advertised at 3 and at multiples of 3 above), spin from 5, challenges from 7.
    const Case cases[] = {
        {2, false, false, false, false}, {3, true, true, false, false}, {4, true, false, false, false},
        {6, true, true, true, false},    {7, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        // Made inside the loop, so a case counts only the messages logged during its own round.
        LogCounter log;
        InfraProfile::SetLevel(c.level);
        State_Main* menu = Torvik::GameManager::OpenState<State_Main>(true);
        ASSERT_NE(menu, nullptr);
        int shopRaised = 0;
        int challengeRaised = 0;
        // The listeners are added between OpenState and Step because the menu raises these events
        // during the step; added after it, they would miss them and the counts would stay 0.
        menu->onShopActive.AddListener([&] { ++shopRaised; });
        menu->onChallengeActive.AddListener([&] { ++challengeRaised; });
        Step();
        EXPECT_EQ(Shown(menu->shopButton.Get()), c.shop);
        // Entry and lock button are exact opposites, so one of the pair is always on screen: at
        // level 2 the shop button is hidden and its lock is shown.
        EXPECT_EQ(Shown(menu->shopLockButton.Get()), !c.shop);
        EXPECT_EQ(Shown(menu->spinButton.Get()), c.spin);
        EXPECT_EQ(Shown(menu->spinLockButton.Get()), !c.spin);
        EXPECT_EQ(Shown(menu->challengeButton.Get()), c.challenge);
        EXPECT_EQ(Shown(menu->challengeLockButton.Get()), !c.challenge);
        EXPECT_EQ(shopRaised, c.shopAdvertised ? 1 : 0);
        EXPECT_EQ(log.Count("Shop Active"), c.shopAdvertised ? 1 : 0);
        EXPECT_EQ(challengeRaised, c.challenge ? 1 : 0);
        EXPECT_EQ(log.Count("Challenge Active"), c.challenge ? 1 : 0);
        if (!c.shop) {
            const auto labels = menu->shopLockButton.Get()->SceneObject().GetComponentsInChildren<eng::Text>(true);
            ASSERT_FALSE(labels.empty());
            // The lock names the level that opens the shop, 3, and not the player's own, which is
            // 2 in the one case that gets here.
            EXPECT_EQ(labels.front()->GetText(), "LEVEL 3");
        }
        EXPECT_EQ(menu->levelLabel.Get()->GetText(), "LEVEL " + std::to_string(c.level));
    }
}

// The counter is created after the menu has opened, so the single message must come from the tap.
// The tap must also leave the same menu object current with no popup over it.
TEST_F(MenuShopTest, EntriesWithoutTheirScreenOnlyLog) {
    State_Main* menu = OpenMenu(Config::StaticData().minLevelChallenge);
    ASSERT_NE(menu, nullptr);
    LogCounter log;
    Tap(menu->settingsButton.Get());
    EXPECT_EQ(log.Count("is not built yet"), 1);
    EXPECT_EQ(Torvik::GameManager::CurrentPopup(), nullptr);
    EXPECT_EQ(Current<State_Main>(), menu);
}

TEST_F(MenuShopTest, TheModeSwitchStoresTheModeAndReportsEachChange) {
    struct Case {
        const char* name;
        // As the rows below use it, 0 offers both modes, 1 only auto and 2 only manual; the switch
        // is shown only for 0.
        int activeModes;
        bool autoMode;
        std::vector<std::string> onOpening; // "toggle_mode" modes sent while the menu opens
        bool switchShown;
    };
    // An event on opening means the switch really changed. It is authored off, so a stored auto
    // mode turns it on and reports "auto", while a stored manual mode already agrees with it and
    // reports nothing. With a single mode nothing is reported either.
    const Case cases[] = {
        {"both modes, auto stored: the authored off switch turns on", 0, true, {"\"auto\""}, true},
        {"both modes, manual stored", 0, false, {}, true},
        {"auto only", 1, true, {}, false},
        {"manual only", 2, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are set before the menu opens, since opening is what reads them, and the
        // events are cleared so that ModeEvents then holds only what the opening sent.
        Config::Gameplay().rcActiveModes = c.activeModes;
        Config::Gameplay().autoMode = c.autoMode;
        ClearEvents();
        State_Main* menu = OpenMenu(1);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(ModeEvents(), c.onOpening);
        EXPECT_EQ(Shown(menu->modeSwitcher.Get()), c.switchShown);
        // Bringing the switch in line with the stored mode must not write a different mode back.
        EXPECT_EQ(Config::Gameplay().autoMode, c.autoMode);
        if (c.switchShown) {
            // Drops the event the opening may have sent, so exactly one is expected from the tap.
            // In the first row auto is stored, so the tap stores manual, sends "manual" and the
            // label reads MANUAL ATTACK.
            ClearEvents();
            Tap(menu->modeSwitcher.Get());
            EXPECT_EQ(Config::Gameplay().autoMode, !c.autoMode);
            EXPECT_EQ(ModeEvents(), std::vector<std::string>{c.autoMode ? "\"manual\"" : "\"auto\""});
            EXPECT_EQ(menu->modeLabel.Get()->GetText(), c.autoMode ? "MANUAL ATTACK" : "AUTO ATTACK");
        }
    }
}

// Both answers run through the same steps, and a fresh menu is opened for each.
TEST_F(MenuShopTest, TheBackKeyOnTheMenuAsksBeforeQuitting) {
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        State_Main* menu = OpenMenu(1);
        ASSERT_NE(menu, nullptr);
        int quits = 0;
        // The callback only counts, so the menu can still be examined after OK. It holds quits by
        // reference, and quits is declared first so that it outlives the subscription.
        const eng::Subscription quit = World().OnQuit().Subscribe([&] { ++quits; });
        BackKey();
        RunFor(1);
        auto* confirm = Popup<Torvik::Popup_Confirm>();
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->descLabel.Get()->GetText(), "Are you sure?");
        Tap(ok ? confirm->okButton.Get() : confirm->cancelButton.Get());
        RunFor(1);
        EXPECT_EQ(quits, ok ? 1 : 0);
        EXPECT_EQ(Torvik::GameManager::CurrentPopup(), nullptr);
        EXPECT_EQ(Current<State_Main>(), menu);
        EXPECT_TRUE(Shown(menu->startButton.Get()));
    }
}

// The worn skin follows the page while the profile keeps its choice: the pages go 0, 2, 0, 1 and
// SkinId stays 0 to the end.
TEST_F(MenuShopTest, PagingWrapsAndAPreviewComesOffWhenTheShopCloses) {
    Popup_Shop* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(Playground::State(), PlayingState::Shop);
    EXPECT_EQ(Events("open_shop").size(), 1u);
    EXPECT_EQ(shop->CurrentSkinIndex(), 0);
    // The worn skin is shown without controls.
    EXPECT_FALSE(Shown(shop->useButton.Get()));
    EXPECT_FALSE(Shown(shop->claimButton.Get()));
    EXPECT_FALSE(Shown(shop->lockPanel.Get()));
    // Sky, at index 2, is not owned, so its page shows the lock panel and its price of 500 from
    // the fixture's JSON.
    Tap(shop->prevSkin.Get());
    EXPECT_EQ(shop->CurrentSkinIndex(), 2) << "back from the first skin to the last";
    EXPECT_EQ(Worn(), 2);
    EXPECT_TRUE(Shown(shop->lockPanel.Get()));
    EXPECT_EQ(shop->costValue.Get()->GetText(), "500");
    Tap(shop->nextSkin.Get());
    EXPECT_EQ(shop->CurrentSkinIndex(), 0) << "on from the last skin to the first";
    // Leaves Ruby on the robot as a preview, so that closing the shop has something to take off.
    Tap(shop->nextSkin.Get());
    EXPECT_EQ(Worn(), 1);
    State_Main* menu = Current<State_Main>();
    Tap(shop->backButton.Get());
    RunFor(1);
    EXPECT_EQ(Popup<Popup_Shop>(), nullptr);
    EXPECT_EQ(Worn(), 0) << "the preview came off";
    EXPECT_EQ(Orra::Profile::SkinId(), 0);
    EXPECT_EQ(Playground::State(), PlayingState::Idle);
    EXPECT_EQ(Robot()->Mode(), PlayerMode::Cleaner);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->shopButton.Get()->Interactable());
    EXPECT_TRUE(Shown(menu->startButton.Get()));
}

// Opened at the challenge level because the challenge button is hidden below it, and a tap on a
// hidden button would prove nothing about blocking.
TEST_F(MenuShopTest, TheShopBlocksTheMenuUnderIt) {
    Popup_Shop* shop = OpenShop(Config::StaticData().minLevelChallenge);
    ASSERT_NE(shop, nullptr);
    State_Main* menu = Current<State_Main>();
    // The menu shown again under the open shop, as the end of the camera flight does; its challenge
    // button is not covered by any of the shop's controls.
    Torvik::UiShowHide::ShowAll(menu->SceneObject());
    RunFor(1.5);
    Tap(menu->challengeButton.Get());
    EXPECT_EQ(Popup<Popup_Shop>(), shop) << "the challenge list did not open over the shop";
}

TEST_F(MenuShopTest, EveryPopupTakesEveryTapOnTheScreen) {
    struct Case {
        const char* name;
        // A lambda without captures converts to a plain function pointer. The casts give the
        // differently typed popups one common return type, so a single loop can open them all.
        Torvik::GameState* (*open)();
    };
    const Case cases[] = {
        {"Popup_Shop", [] { return static_cast<Torvik::GameState*>(Torvik::GameManager::OpenPopup<Popup_Shop>()); }},
        {"Popup_Pause", [] { return static_cast<Torvik::GameState*>(Torvik::GameManager::OpenPopup<Popup_Pause>()); }},
        {"Popup_PowerUp",
         [] { return static_cast<Torvik::GameState*>(Torvik::GameManager::OpenPopup<Popup_PowerUp>()); }},
        {"Popup_Prelose",
         [] { return static_cast<Torvik::GameState*>(Torvik::GameManager::OpenPopup<Popup_Prelose>()); }},
        {"Popup_Confirm",
         [] { return static_cast<Torvik::GameState*>(Torvik::GameManager::OpenPopup<Torvik::Popup_Confirm>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(OpenMenu(1), nullptr);
        Torvik::GameState* popup = c.open();
        ASSERT_NE(popup, nullptr);
        RunFor(1.5);
        // The corners, the edges' middles and the centre, a few pixels inside the screen.
        for (const float x : {4.0f, 540.0f, 1076.0f}) {
            for (const float y : {4.0f, 960.0f, 1916.0f}) {
                const auto hits = eng::EventSystem::Current()->RaycastAll({x, y});
                ASSERT_FALSE(hits.empty()) << x << ", " << y;
                // The front hit is the one that matters: it must belong to the popup's own
                // hierarchy. A popup without a graphic across the whole screen would let some
                // point reach the menu beneath.
                EXPECT_TRUE(hits.front().graphic->Transform().IsChildOf(popup->Transform()))
                    << x << ", " << y << " reaches " << hits.front().graphic->SceneObject().Name();
            }
        }
        // Closes this popup before the next round opens the menu again, so a leftover cannot
        // answer for the next case.
        Torvik::GameManager::ClosePopup(true);
        Step();
    }
}

TEST_F(MenuShopTest, TooFewCoinsOpenTheNoticeAndChangeNothing) {
    // Earns the difference to the target, so the balance ends at 299, one coin short of Ruby,
    // whatever the profile started with.
    InfraProfile::EarnCoins(kRubyCost - 1 - InfraProfile::Coins(), "test", "setup");
    Popup_Shop* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    Tap(shop->nextSkin.Get());
    ClearEvents();
    Tap(shop->claimButton.Get());
    RunFor(1);
    auto* notice = Popup<Torvik::Popup_Confirm>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->descLabel.Get()->GetText(), "Not enough Coin!");
    EXPECT_TRUE(Shown(notice->okButton.Get()));
    EXPECT_FALSE(Shown(notice->cancelButton.Get()));
    EXPECT_EQ(InfraProfile::Coins(), kRubyCost - 1);
    EXPECT_FALSE(Orra::Profile::HasSkin(1));
    EXPECT_TRUE(Events("unlock_skin").empty());
    Tap(notice->okButton.Get());
    RunFor(1);
    // The same shop object is back once the notice closes, still on Ruby and still offering it for
    // sale.
    EXPECT_EQ(Popup<Popup_Shop>(), shop);
    EXPECT_TRUE(Shown(shop->claimButton.Get()));
}

TEST_F(MenuShopTest, BuyingOwnsWithoutWearingAndWearingClosesTheShop) {
    // Brings the balance to exactly 1000, so buying Ruby for 300 must leave 700.
    InfraProfile::EarnCoins(1000 - InfraProfile::Coins(), "test", "setup");
    Popup_Shop* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    int unlocked = 0;
    int selected = 0;
    shop->onUnlockItem.AddListener([&] { ++unlocked; });
    shop->onSelectItem.AddListener([&] { ++selected; });
    Tap(shop->nextSkin.Get());
    ClearEvents();
    Tap(shop->claimButton.Get());
    EXPECT_EQ(InfraProfile::Coins(), 1000 - kRubyCost);
    EXPECT_TRUE(Orra::Profile::HasSkin(1));
    EXPECT_EQ(Orra::Profile::SkinId(), 0) << "bought, not worn";
    EXPECT_EQ(unlocked, 1);
    // Comes before the events are read, so that a spend still held back is sent and counted.
    Infrastructure::Analytics::Resources::Flush();
    const auto spends = Events("spend_virtual_currency");
    ASSERT_EQ(spends.size(), 1u);
    // The spend is labelled with the skin's name from the config, so renaming Ruby there changes
    // this text.
    EXPECT_NE(spends[0].json.find("\"shop_Ruby\""), std::string::npos) << spends[0].json;
    EXPECT_FALSE(Shown(shop->claimButton.Get()));
    EXPECT_FALSE(Shown(shop->lockPanel.Get()));
    EXPECT_TRUE(Shown(shop->useButton.Get()));
    // Unlocking an owned skin again raises nothing.
    shop->UnlockItem(1);
    EXPECT_EQ(unlocked, 1);

    State_Main* menu = Current<State_Main>();
    Tap(shop->useButton.Get());
    RunFor(1);
    EXPECT_EQ(Orra::Profile::SkinId(), 1);
    EXPECT_EQ(Events("use_skin").size(), 1u);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(Popup<Popup_Shop>(), nullptr);
    EXPECT_EQ(Worn(), 1);
    EXPECT_EQ(Playground::State(), PlayingState::Idle) << "the menu's close action ran";
    EXPECT_TRUE(Shown(menu->startButton.Get()));

    // Read back after a restart: what is stored comes back, what was not stored is gone.
    InfraProfile::Save();
    // Raises the balance from 700 to 705 after the save. The load must bring back 700, which shows
    // that it replaces the values in memory.
    InfraProfile::EarnCoins(5, "test", "unsaved");
    (void)InfraProfile::Load();
    EXPECT_EQ(InfraProfile::Coins(), 1000 - kRubyCost);
    EXPECT_TRUE(Orra::Profile::HasSkin(1));
    EXPECT_FALSE(Orra::Profile::HasSkin(2));
    EXPECT_EQ(Orra::Profile::SkinId(), 1);
}

TEST_F(MenuShopTest, TheRandomSkinIsOneNotOwnedAndItsButtonGoesWhenAllAreOwned) {
    const int cost = Config::Shop().skinRandomlyCost;
    // Enough for exactly two draws: the balance goes from twice the cost to the cost, then to 0.
    InfraProfile::EarnCoins(2 * cost - InfraProfile::Coins(), "test", "setup");
    // A fixed seed makes the draw repeatable. The checks still accept either skin, so they do not
    // depend on what the seed yields.
    eng::Random::InitGlobal(7);
    Popup_Shop* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    Tap(shop->randomSkinButton.Get());
    const int first = shop->CurrentSkinIndex();
    EXPECT_TRUE(first == 1 || first == 2) << first;
    EXPECT_TRUE(Orra::Profile::HasSkin(first));
    EXPECT_EQ(Orra::Profile::SkinId(), 0) << "drawn, not worn";
    EXPECT_EQ(InfraProfile::Coins(), cost);
    Tap(shop->randomSkinButton.Get());
    // The two skins not owned at the start have indices 1 and 2, which add up to 3: a first draw
    // of 1 leaves 2, and a first draw of 2 leaves 1.
    EXPECT_EQ(shop->CurrentSkinIndex(), 3 - first) << "the one left";
    EXPECT_EQ(InfraProfile::Coins(), 0);
    EXPECT_FALSE(Shown(shop->randomSkinButton.Get()));
}

TEST_F(MenuShopTest, EachRewardedAdvertisementPaysAndNoneAvailablePaysNothing) {
    const int reward = Config::Shop().coinReward;
    const int before = InfraProfile::Coins();
    Popup_Shop* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->claimCoinLabel.Get()->GetText(), "+" + std::to_string(reward));
    Tap(shop->claimCoinWithAdButton.Get()); // no advertisement service yet
    EXPECT_EQ(InfraProfile::Coins(), before);
    std::vector<std::string> places;
    bool answer = true;
    // Stands in for the advertisement service: it notes the place asked for and answers at once
    // with the current value of answer.
    Popup_Shop::RewardedAd() = [&](const Infrastructure::Ad::Place& place, std::function<void(bool)> done) {
        places.push_back(place.name);
        done(answer);
    };
    Tap(shop->claimCoinWithAdButton.Get());
    Tap(shop->claimCoinWithAdButton.Get());
    answer = false;
    Tap(shop->claimCoinWithAdButton.Get());
    // Two taps were answered with true and one with false, so two rewards are paid. All three
    // asked for an advertisement, hence three places; the tap before the service was set asked for
    // none.
    EXPECT_EQ(InfraProfile::Coins(), before + 2 * reward);
    EXPECT_EQ(places, (std::vector<std::string>(3, Config::CustomAdPlaces().shopResource.name)));
}

TEST_F(MenuShopTest, TheModeShowAlternatesWhileOpenAndStopsOnTheBackKey) {
    Popup_Shop* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    std::vector<PlayerMode> seen{Robot()->Mode()};
    // 720 frames of 1/60 s make 12 s. A turn of at least 2 s spans about 120 frames, so checking
    // the mode after each frame misses no change, and only changes are added to the list.
    for (int frame = 0; frame < 60 * 12; ++frame) {
        Step(1, 1.0 / 60);
        if (Robot()->Mode() != seen.back()) {
            seen.push_back(Robot()->Mode());
        }
    }
    // 12 s of 2 to 4 s turns: at least three changes, each to the other mode.
    EXPECT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.front(), PlayerMode::Killer);
    BackKey();
    RunFor(1);
    EXPECT_EQ(Popup<Popup_Shop>(), nullptr);
    EXPECT_EQ(Robot()->Mode(), PlayerMode::Cleaner);
    // Ten seconds is well over the longest turn of 4 s, so a show still running would have changed
    // the mode in that time.
    RunFor(10);
    EXPECT_EQ(Robot()->Mode(), PlayerMode::Cleaner) << "the show stopped with the shop";
}

} // namespace
} // namespace Orra
