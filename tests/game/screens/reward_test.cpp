// The reward popup that hands over a prize (taps on its own buttons on a phone canvas: what each way
// of closing pays and how often the close action runs), and the menu's social panels that open the
// studio's pages and pay their gift once.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/config/config.h"
#include "game/config/profile.h"
#include "game/screens/popup_reward.h"
#include "platform/device/address_opener.h"
#include "platform/device/device.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "services/analytics/analytics.h"
#include "services/profile/profile.h"
#include "tests/game/screens/play_fixture.h"

namespace Orra {
namespace {

using testing::LogCounter;
using testing::PlayTest;
using InfraProfile = Infrastructure::Profile;
using Reward = Rewards::CustomRewardModel;
using Type = Reward::RewardType;

// Both suites here rest on this fixture: it writes the skins, provides the phone canvas and counts
// in closed_ how often a popup ran its close action.
class RewardTest : public PlayTest {
protected:
    RewardTest() {
        // A skin's id is its position in this list, so 0 is Classic and 2 is Sky. The files are
        // written before Index is called, so that the index covers them.
        content_
            .Write(
                "Configs/SkinConfig.json",
                R"({"skins": [{"name": "Classic"}, {"name": "Ruby"}, {"name": "Sky", "body": {"r": 0.2, "g": 0.5, "b": 1, "a": 1}}]})")
            .Template("Player/Robot_0", R"({"type": "Player"}, {"type": "VisualSkin"})", R"(, "layer": "Player")");
        Index();
        // The player owns skin 0 from the start, which leaves skin 2 as a prize not yet owned.
        Orra::Profile::UnlockSkin(0);
        PhoneCanvas();
    }

    // This sets the popup up with a prize and lets a second pass, so that its opening is over
    // before a test taps. It returns null on failure, and the caller asserts on that.
    Popup_Reward* Open(Reward prize) {
        Popup_Reward* popup = Torvik::GameManager::OpenPopup<Popup_Reward>();
        EXPECT_NE(popup, nullptr);
        if (popup == nullptr) {
            return nullptr;
        }
        popup->Setup(prize, [this] { ++closed_; });
        RunFor(1);
        return popup;
    }
    // Coin earn events naming this item.
    int CoinEarns(const std::string& item) {
        // Earnings still being gathered are flushed first, so that they are among the events
        // searched.
        Infrastructure::Analytics::Resources::Flush();
        const auto earns = Events("earn_virtual_currency");
        return static_cast<int>(std::count_if(earns.begin(), earns.end(), [&](const auto& e) {
            // The item is matched with its quotation marks, so daily_0 does not match a longer
            // name that begins with it. Both texts must occur in the same event.
            return e.json.find("\"" + item + "\"") != std::string::npos &&
                   e.json.find("\"coins\"") != std::string::npos;
        }));
    }
    // A null pointer counts as not shown, and so does an object that is active itself but lies
    // under an inactive parent.
    static bool Shown(const eng::Component* c) { return c != nullptr && c->SceneObject().ActiveInHierarchy(); }
    static bool Shown(const eng::SceneObject* o) { return o != nullptr && o->ActiveInHierarchy(); }
    static bool Open() { return Popup<Popup_Reward>() != nullptr; }

    int closed_ = 0;
};

TEST_F(RewardTest, ACoinPrizeIsEarnedAsDailyAndClosesASecondAfterTheClaimRunningTheCloseActionOnce) {
    const int before = InfraProfile::Coins();
    // The prize is given as type, cost and value. A cost of 0 makes it free to claim, and for
    // coins the value is the amount.
    Popup_Reward* popup = Open({Type::Coin, 0, 200});
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(Shown(popup->claimButton.Get()));
    EXPECT_TRUE(Shown(popup->resource.Get()));
    EXPECT_EQ(popup->rewardValueLabel->GetText(), "200");
    // Events from the opening are dropped, so the count below covers the claim alone.
    ClearEvents();
    Tap(popup->claimButton.Get());
    EXPECT_EQ(InfraProfile::Coins() - before, 200);
    EXPECT_EQ(CoinEarns("daily_0"), 1);
    // The runs of 0.8 and 0.4 seconds bracket the one second wait. The tap between them reaches a
    // popup that is still open but has already paid.
    RunFor(0.8);
    EXPECT_TRUE(Open()) << "it waits a second for the coins to fly";
    Tap(popup->claimButton.Get()); // a second tap pays nothing
    RunFor(0.4);
    EXPECT_FALSE(Open());
    RunFor(1);
    EXPECT_EQ(InfraProfile::Coins() - before, 200);
    EXPECT_EQ(closed_, 1);
}

// The claim alone makes the skin the player's. It then replaces the claim button with two others,
// and just one of these changes the worn skin from 0 to 2.
TEST_F(RewardTest, ASkinIsUnlockedByTheClaimAndOnlyTheUseButtonWearsIt) {
    struct Case {
        const char* name;
        bool use;
        int worn;
    };
    const Case cases[] = {{"lose it", false, 0}, {"use it", true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Orra::Profile::SetSkinId(0);
        closed_ = 0;
        // For a skin the value is its id, not an amount, so the label shows the name found under
        // 2.
        Popup_Reward* popup = Open({Type::Skin, 0, 2});
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(Shown(popup->skinPreview.Get()));
        EXPECT_FALSE(Shown(popup->resource.Get()));
        EXPECT_EQ(popup->rewardValueLabel->GetText(), "Sky");
        EXPECT_FALSE(Shown(popup->useButton.Get()));
        EXPECT_FALSE(Shown(popup->loseIt.Get()));
        Tap(popup->claimButton.Get());
        // The other two buttons take a moment to replace the claim button, so they are checked
        // only after this wait.
        RunFor(0.6);
        EXPECT_TRUE(Orra::Profile::HasSkin(2));
        EXPECT_FALSE(Shown(popup->claimButton.Get()));
        ASSERT_TRUE(Shown(popup->useButton.Get()));
        ASSERT_TRUE(Shown(popup->loseIt.Get()));
        Tap(c.use ? popup->useButton.Get() : popup->loseIt.Get());
        RunFor(1);
        EXPECT_FALSE(Open());
        EXPECT_EQ(Orra::Profile::SkinId(), c.worn);
        EXPECT_EQ(closed_, 1);
        // The skin stays owned either way.
        EXPECT_TRUE(Orra::Profile::HasSkin(2));
        // Clearing the items takes skin 2 away again, so the next case also starts with a prize
        // that is not yet owned. Skin 0 has to be given back, as it goes with the rest.
        InfraProfile::Data().items.clear();
        Orra::Profile::UnlockSkin(0);
    }
}

// A positive cost shows the buy button, 0 the claim button and a negative cost the advertisement
// button. All three cases end 30 coins richer: the claim pays at the tap, the others when the back
// key is pressed.
TEST_F(RewardTest, TheCostDecidesTheButtonAndTheBackKeyClaimsAPrizeNotYetClaimed) {
    struct Case {
        int cost;
        bool buy, claim, ad;
    };
    const Case cases[] = {{50, true, false, false}, {0, false, true, false}, {-1, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("cost " + std::to_string(c.cost));
        closed_ = 0;
        Popup_Reward* popup = Open({Type::Coin, c.cost, 30});
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(Shown(popup->buyButton.Get()), c.buy);
        EXPECT_EQ(Shown(popup->claimButton.Get()), c.claim);
        EXPECT_EQ(Shown(popup->adButton.Get()), c.ad);
        if (c.buy) {
            EXPECT_EQ(popup->buyCostLabel->GetText(), "50");
        }
        // The buy and advertisement buttons have nothing to do.
        const int before = InfraProfile::Coins();
        Tap(c.buy ? popup->buyButton.Get() : c.ad ? popup->adButton.Get() : popup->claimButton.Get());
        RunFor(0.2);
        EXPECT_EQ(InfraProfile::Coins() - before, c.claim ? 30 : 0);
        EXPECT_EQ(LastAdShown(), "none");
        // Backing out pays what was not paid yet, once.
        BackKey();
        // This outlasts the second for which the popup stays open after paying coins.
        RunFor(1.5);
        EXPECT_FALSE(Open());
        EXPECT_EQ(InfraProfile::Coins() - before, 30);
        EXPECT_EQ(closed_, 1);
    }
}

// A type outside the known ones pays nothing, but the popup must still go away and run its close
// action, or the player would be stuck behind it.
TEST_F(RewardTest, APrizeOfAnUnknownTypeIsLoggedAndClosesTheTopPopup) {
    Popup_Reward* popup = Open({static_cast<Type>(7), 0, 10});
    ASSERT_NE(popup, nullptr);
    LogCounter log;
    const int before = InfraProfile::Coins();
    Tap(popup->claimButton.Get());
    RunFor(1);
    EXPECT_EQ(log.Count("Reward Type is not valid"), 1);
    EXPECT_FALSE(Open());
    EXPECT_EQ(InfraProfile::Coins(), before);
    EXPECT_EQ(closed_, 1);
}

// The social panels reuse the event, canvas and visibility helpers of the reward fixture and add a
// device whose address opener only records.
class SocialTest : public RewardTest {
protected:
    SocialTest() {
        // The test and the device share this opener, so the test can read what the panels asked it
        // to open.
        opener_ = std::make_shared<eng::RecordingAddressOpener>();
        eng::DeviceServices services;
        services.addressOpener = opener_;
        eng::Device::Install(services);
    }

    // The menu with its panels started.
    template <class Panel>
    Panel* MenuPanel() {
        InfraProfile::SetLevel(1);
        Torvik::GameManager::OpenState<State_Main>(true);
        Step();
        BuildFrames();
        RunFor(1.5);
        State_Main* menu = Current<State_Main>();
        EXPECT_NE(menu, nullptr);
        return menu != nullptr ? menu->SceneObject().GetComponentInChildren<Panel>(true) : nullptr;
    }

    std::shared_ptr<eng::RecordingAddressOpener> opener_;
};

// The value is used as a number when it is one. The texts "abc" and "" both pay 10 instead,
// although the label shows them as written. An unknown type such as Chest pays nothing, yet the
// gift still counts as taken and the page still opens.
TEST_F(SocialTest, TheImageSharingGiftIsPaidOnceByItsTypeAndLaterClicksOnlyOpenThePage) {
    struct Case {
        const char* type;
        const char* value;
        int coins, gems, keys, score;
    };
    const Case cases[] = {
        {"Coin", "50", 50, 0, 0, 0},  {"Gem", "abc", 0, 10, 0, 0}, {"Key", "", 0, 0, 10, 0},
        {"Score", "50", 0, 0, 0, 50}, {"Chest", "50", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " \"" + c.value + "\"");
        InfraProfile::SetInstagram(false);
        Config::Rewards().instagram = {c.type, c.value, 0};
        UiInstagramPanel* panel = MenuPanel<UiInstagramPanel>();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->rewardLabel->GetText(), std::string("+") + c.value);
        ASSERT_TRUE(Shown(panel->getRewardButton.Get()));
        EXPECT_FALSE(Shown(panel->justShowButton.Get()));
        const int coins = InfraProfile::Coins();
        const int gems = InfraProfile::Gems();
        const int keys = InfraProfile::Keys();
        const int score = InfraProfile::Score();
        ClearEvents();
        const std::string url = Config::Socials().instagramUrlGlobal;
        // The opener keeps its list across the cases, so openings are counted as a difference for
        // this address.
        const auto opened = std::count(opener_->Opened().begin(), opener_->Opened().end(), url);
        // The first click pays, opens the page and swaps the two buttons. The second, on the plain
        // button, only opens the page, so the differences below cover both clicks and equal one
        // gift.
        Tap(panel->getRewardButton.Get());
        ASSERT_TRUE(Shown(panel->justShowButton.Get()));
        EXPECT_FALSE(Shown(panel->getRewardButton.Get()));
        Tap(panel->justShowButton.Get());
        EXPECT_EQ(InfraProfile::Coins() - coins, c.coins);
        EXPECT_EQ(InfraProfile::Gems() - gems, c.gems);
        EXPECT_EQ(InfraProfile::Keys() - keys, c.keys);
        EXPECT_EQ(InfraProfile::Score() - score, c.score);
        EXPECT_TRUE(InfraProfile::Instagram());
        EXPECT_EQ(std::count(opener_->Opened().begin(), opener_->Opened().end(), url) - opened, 2);
        EXPECT_TRUE(Events("youtube_clicked").empty());
    }
}

// Whether the gift is paid depends on the stored flag and not on the button used. The first click
// on the plain button pays 40 and sets the flag, and the second pays nothing.
TEST_F(SocialTest, WithoutAFirstTimeGiftOnlyThePlainButtonShowsAndItsFirstClickStillPays) {
    Orra::Profile::SetYoutube(false);
    Config::Rewards().youtube = {"Coin", "40", 0};
    UiYoutubePanel* panel = MenuPanel<UiYoutubePanel>();
    ASSERT_NE(panel, nullptr);
    panel->giveRewardFirstTime = false;
    // The panel has already started with its default setting, so the buttons must be refreshed for
    // the change to take effect.
    panel->RefreshButtons();
    EXPECT_TRUE(Shown(panel->justShowButton.Get()));
    EXPECT_FALSE(Shown(panel->getRewardButton.Get()));
    const int coins = InfraProfile::Coins();
    ClearEvents();
    Tap(panel->justShowButton.Get());
    Tap(panel->justShowButton.Get());
    EXPECT_EQ(InfraProfile::Coins() - coins, 40);
    EXPECT_TRUE(Orra::Profile::Youtube());
    // The event is sent for each click, whether or not it paid.
    EXPECT_EQ(Events("youtube_clicked").size(), 2U);
    EXPECT_EQ(opener_->Opened(),
              (std::vector<std::string>{Config::Socials().youtubeUrlGlobal, Config::Socials().youtubeUrlGlobal}));
}

// The scheme decides: http and https addresses reach the opener, while file and javascript ones
// are dropped without a call.
TEST_F(SocialTest, OnlyWebAddressesAreHandedToTheOpener) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {{"https://video.orra.example/x", true},
                          {"http://video.orra.example/x", true},
                          {"file:///etc/passwd", false},
                          {"javascript:alert(1)", false},
                          {"", false}};
    UiYoutubePanel* panel = MenuPanel<UiYoutubePanel>();
    ASSERT_NE(panel, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The address is changed after the menu was built, so OpenLink has to read the
        // configuration at each call.
        Config::Socials().youtubeUrlGlobal = c.url;
        const std::size_t before = opener_->Opened().size();
        panel->OpenLink();
        EXPECT_EQ(opener_->Opened().size() - before, c.opened ? 1U : 0U);
    }
}

} // namespace
} // namespace Orra
