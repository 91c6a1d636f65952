// The power-up selection before a level, opened by the playing screen from the power-up level on and
// driven by pointer taps on its cards' own buttons: which way each card is paid, what a claim costs,
// pays and activates, how the popup closes (its start action runs once whichever way) and which cards
// a level or the factory's definitions fill.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ui/popup_confirm.h"
#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/play/presenters.h"
#include "game/screens/popup_powerup.h"
#include "platform/math/random.h"
#include "platform/resources/resources.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "services/analytics/analytics.h"
#include "services/profile/profile.h"
#include "tests/game/null_audio.h"
#include "tests/game/screens/play_fixture.h"

namespace Orra {
namespace {

using testing::FixtureLevel;
using testing::LogCounter;
using testing::Members;
using testing::PlayTest;
using InfraProfile = Infrastructure::Profile;

// One definition file: "PowerUps/<name>_<type>.json".
struct Definition {
    // Goes into the file name, the powerUpName member and the icon path, pasted into the JSON
    // unescaped, so it must hold no quotes or backslashes.
    const char* name;
    // Written as the "type" member and into the file name. A level's settings name a power-up by
    // this number, so the two must agree for a card to be filled.
    int type;
    // std::to_string writes a float with six decimals, so 1.5f reaches the file as 1.500000.
    float value;
    int price;
};

// The tests compute expected balances from these prices, and several cases rely on 600 or 1000
// coins covering them, so a price change can turn a coin card into an advertisement card.
const Definition kHeal{"Heal", 1, 30, 150};
const Definition kGun{"Gun", 2, 0, 250};
const Definition kSpeed{"Speed", 4, 1.5f, 150};
const Definition kMoney{"Money", 5, 100, 30};
const Definition kRage{"Rage", 6, 2, 200};

// A case runs in a fixed order: Definitions writes the content, Open sets the balance and starts a
// level, taps or the back key act on the popup, and a last RunFor lets it finish closing before
// the next case opens another.
class PowerUpTest : public PlayTest {
protected:
    // The canvas has to exist before a popup opens on it, because Tap works out its screen point
    // from the laid-out corners of the button.
    PowerUpTest() {
        PhoneCanvas();
        Definitions({kHeal, kGun, kSpeed, kMoney, kRage});
    }

    // Replaces the factory's definitions with these (and the level's power-up settings with none).
    void Definitions(const std::vector<Definition>& definitions, const std::string& settings = "[]") {
        // File names differ from one definition to the next, so writing alone would leave an
        // earlier case's files beside the new ones. With an empty list the folder is simply gone.
        std::filesystem::remove_all(content_.Root() / "PowerUps");
        for (const Definition& d : definitions) {
            // For kSpeed this gives PowerUps/Speed_4.json, with the value 1.500000, the price 150
            // and the icon Sprites/PowerSpeed.
            content_.Write(std::string("PowerUps/") + d.name + "_" + std::to_string(d.type) + ".json",
                           R"({"type": )" + std::to_string(d.type) + R"(, "powerUpName": ")" + d.name +
                               R"(", "value": )" + std::to_string(d.value) + R"(, "price": )" +
                               std::to_string(d.price) + R"(, "icon": "Sprites/Power)" + d.name + "\"}");
        }
        // The settings text is pasted in as it stands, so it must be a JSON array. "[]" leaves the
        // choice of cards to the factory's definitions.
        content_.Write(
            "Levels/CampaignLevels/Fixture_1.json",
            FixtureLevel("Fixture_1", R"({"type": "LevelConfig", "fields": {"powerUps": )" + settings + "}}"));
        // The order matters: the index is rebuilt once the files are written, and assets loaded
        // from the same paths earlier are released before the factory loads its definitions again.
        Index();
        eng::Resources::UnloadUnusedAssets();
        Factory::PowerUps::LoadPowerUps();
    }

    // Reaches the balance by earning or spending the difference: from 1000 to 100 it spends 900,
    // and an equal balance takes the spending branch with 0. The cast to void gives both branches
    // of the conditional one type.
    static void SetCoins(int coins) {
        const int now = InfraProfile::Coins();
        coins > now ? InfraProfile::EarnCoins(coins - now, "test", "setup")
                    : (void)InfraProfile::SpendCoins(now - coins, "test", "setup");
    }

    // The way a level starts from the power-up level on: the playing screen opens the popup; its
    // motions are given time to end. Null when it did not stay open.
    Popup_PowerUp* Open(int coins) {
        // The balance comes before the start because a card settles on coins or an advertisement
        // as the popup is set up. A later SetCoins does not change a card already shown.
        SetCoins(coins);
        // The lowest level at which the popup appears; the playing screen opens it during the
        // frames below.
        InfraProfile::SetLevel(Config::StaticData().powerUp.minPowerUpAppear);
        Prepare<CampaignLogic>();
        EXPECT_TRUE(CampaignLogic::StartGame());
        Step();
        RunFor(1.5);
        // Drops the events of the set-up, so Started() counts from here. A level that started
        // during the frames above is therefore not counted by it.
        ClearEvents();
        return Popup<Popup_PowerUp>();
    }

    // Goes through the pointer rather than the click handler, so a hidden card fails the test
    // inside TapCentre. The press and the release take one frame each, so the claim has been
    // handled on return.
    void Claim(Popup_PowerUp* popup, std::size_t card) { Tap(popup->uiPowerUpCards.at(card)->claimButton.Get()); }
    // Claims the card whichever way it is paid: an advertisement is watched to its reward.
    void ClaimAndPay(Popup_PowerUp* popup, std::size_t card) {
        // Read before the tap, so that the way of paying is the one the card offered when it was
        // pressed.
        const bool ad = Card(popup, card).claimWithAd;
        Claim(popup, card);
        if (ad) {
            CloseAd(true, true);
        }
    }

    static UiPowerUpCard& Card(Popup_PowerUp* popup, std::size_t card) { return *popup->uiPowerUpCards.at(card).Get(); }
    // An element under a hidden parent counts as not shown, and so does a null one.
    static bool Shown(const eng::Component* c) { return c != nullptr && c->SceneObject().ActiveInHierarchy(); }
    // Which cards are on offer, in order.
    static std::vector<bool> Offered(const Popup_PowerUp* popup) {
        // Has one entry for each card slot of the popup, hidden ones included, so an index here is
        // also an index for Card and Claim.
        std::vector<bool> offered;
        for (const auto& card : popup->uiPowerUpCards) {
            offered.push_back(Shown(card.Get()));
        }
        return offered;
    }
    // "ad" or "coin" as the card shows it; "both" or "none" is a fault.
    static std::string Kind(const UiPowerUpCard& card) {
        // Judges by the containers in view and checks them against the card's own flag, so a card
        // whose look and behaviour disagree fails even when the returned word is the expected one.
        const bool ad = Shown(card.adContainer.Get());
        const bool coin = Shown(card.buyContainer.Get());
        EXPECT_EQ(ad, card.claimWithAd) << card.SceneObject().Name();
        return ad == coin ? (ad ? "both" : "none") : (ad ? "ad" : "coin");
    }
    // Takes the first text found below the container, which must hold at least one, since front()
    // of an empty list is undefined.
    static std::string Price(const UiPowerUpCard& card) {
        return card.buyContainer->SceneObject().GetComponentsInChildren<eng::Text>(true).front()->GetText();
    }
    // The value of one member of an event.
    static std::string Param(const Infrastructure::testing::SentEvent& event, const std::string& key) {
        // Values keep their JSON quotes, so a string is compared as "\"Gun\"". A missing key gives
        // a marker with its name, which then shows in the failure message.
        for (const auto& [k, v] : Members(event.json)) {
            if (k == key) {
                return v;
            }
        }
        return "<no " + key + ">";
    }
    // Counts since the last ClearEvents, which Open calls at its end.
    int Started() { return static_cast<int>(Events("level_start").size()); }
};

TEST_F(PowerUpTest, EachCardIsPaidByAdvertisementOrByCoinsAsItsSettingAndTheCoinsSay) {
    struct Case {
        const char* name;
        Definition definition;
        bool settingWithAd;
        int coins;
        const char* kind;
        const char* title; // the name's English string
    };
    // The setting and a zero price each win over a balance of 1000. Otherwise the balance decides:
    // 50 is less than 100 and gives an advertisement, while 100 against 100 is enough for coins.
    const Case cases[] = {
        {"the setting asks for an advertisement, even of a rich player", {"Gun", 2, 0, 100}, true, 1000, "ad", "GUN"},
        {"a price of 0 is always an advertisement", {"Heal", 1, 30, 0}, false, 1000, "ad", "REPAIR"},
        {"50 coins for a 100-coin card", {"Speed", 4, 1.5f, 100}, false, 50, "ad", "SPEED"},
        {"exactly the price", {"Rage", 6, 2, 100}, false, 100, "coin", "RAGE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The one setting names the type of the one definition, so it lands on card 0.
        Definitions({c.definition}, R"([{"type": )" + std::to_string(c.definition.type) + R"(, "claimWithAd": )" +
                                        (c.settingWithAd ? "true" : "false") + "}]");
        Popup_PowerUp* popup = Open(c.coins);
        ASSERT_NE(popup, nullptr);
        const UiPowerUpCard& card = Card(popup, 0);
        EXPECT_EQ(Kind(card), c.kind);
        // The title is a looked-up string and not the definition's name: Heal reads REPAIR.
        EXPECT_EQ(card.title->GetText(), c.title);
        EXPECT_EQ(card.icon->Sprite().path, std::string("Sprites/Power") + c.definition.name);
        if (std::string(c.kind) == "coin") {
            EXPECT_EQ(Price(card), std::to_string(c.definition.price));
        }
        // Closing the popup starts the level; the second that follows lets it hide before the next
        // case replaces the definitions.
        BackKey();
        RunFor(1);
    }
}

TEST_F(PowerUpTest, ClaimingTheSecondCardForcesTheThirdOntoAnAdvertisementAndAllClaimedStartsTheLevelOnce) {
    // Cards follow the order of the settings: 0 is Heal, 1 is Gun and 2 is Speed.
    Definitions({kHeal, kGun, kSpeed}, R"([{"type": 1}, {"type": 2}, {"type": 4}])");
    Popup_PowerUp* popup = Open(600);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(Started(), 0);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Kind(Card(popup, i)), "coin") << i;
    }
    // Made after Open, so that only lines logged by the claims and the close are counted.
    LogCounter log;
    // The middle card goes first so that there is one card on each side of it. The balance drops
    // from 600 to 350, still more than the 150 that Speed costs, so lack of coins cannot explain
    // the change of card 2.
    Claim(popup, 1);
    EXPECT_EQ(InfraProfile::Coins(), 600 - kGun.price);
    EXPECT_TRUE(Card(popup, 1).HasClaimed());
    EXPECT_EQ(Kind(Card(popup, 0)), "coin") << "a card before the claimed one stays as it was";
    EXPECT_EQ(Kind(Card(popup, 2)), "ad") << "350 coins would pay it, but a claim came before it";
    EXPECT_EQ(log.Count("Buying PowerUp..."), 1);
    EXPECT_EQ(log.Count("Gun Power Up enable"), 1);
    EXPECT_EQ(Playground::GetActivePowerUps(), std::vector<PowerUpType>{PowerUpType::Gun});
    EXPECT_TRUE(PlayInfo::player.hasGun);
    // Flushed first so that the currency events have been sent by the time they are read.
    Infrastructure::Analytics::Resources::Flush();
    const auto spends = Events("spend_virtual_currency");
    ASSERT_EQ(spends.size(), 1u);
    EXPECT_NE(spends[0].json.find("\"power_up_Gun\""), std::string::npos) << spends[0].json;
    const auto unlocks = Events("unlock_powerup");
    ASSERT_EQ(unlocks.size(), 1u);
    EXPECT_EQ(Param(unlocks[0], "power_up"), "\"Gun\"");
    EXPECT_EQ(Param(unlocks[0], "cost_type"), "\"coin\"");
    EXPECT_EQ(Popup<Popup_PowerUp>(), popup) << "two cards are still on offer";

    // The third by advertisement, then the first with coins: nothing is left and the level starts.
    Claim(popup, 2);
    EXPECT_EQ(LastAdShown(), "rewarded reward_resource");
    CloseAd(true, true);
    EXPECT_TRUE(Card(popup, 2).HasClaimed());
    EXPECT_EQ(Param(Events("unlock_powerup").back(), "cost_type"), "\"ad\"");
    EXPECT_EQ(InfraProfile::Coins(), 600 - kGun.price) << "the advertisement card costs nothing";
    // Heal is still unclaimed, so the level must wait.
    EXPECT_EQ(Started(), 0);
    Claim(popup, 0);
    // 600 - 250 - 150 leaves 200; Speed was paid by the advertisement.
    EXPECT_EQ(InfraProfile::Coins(), 600 - kGun.price - kHeal.price);
    EXPECT_EQ(Popup<Popup_PowerUp>(), nullptr);
    EXPECT_EQ(Started(), 1);
    EXPECT_EQ(log.Count("Events with power up"), 1);
    // The list is in the order of the claims, not of the cards.
    EXPECT_EQ(Playground::GetActivePowerUps(),
              (std::vector<PowerUpType>{PowerUpType::Gun, PowerUpType::Speed, PowerUpType::Heal}));
    BackKey(); // the playing screen's pause now, not a second start
    RunFor(1);
    EXPECT_EQ(Started(), 1);
}

TEST_F(PowerUpTest, AClaimPlaysTheActivationSoundOnce) {
    // The build's sound table, mixer and sounds, on the null audio device.
    const eng::ResultOf<std::filesystem::path> build = eng::Resources::FindRoot();
    // The fixture plays from its own content folder, so the build's folder has to be looked up
    // separately to copy from it.
    ASSERT_TRUE(build) << build.Message();
    for (const char* asset : {"Configs/Factory.json", "Configs/AudioMixer.json"}) {
        std::filesystem::copy_file(*build / asset, content_.Root() / asset,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::copy(*build / "Sounds", content_.Root() / "Sounds",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    // Comes after the copies because it rebuilds the index, which has to take in the sound files
    // and tables.
    Definitions({kGun, kSpeed}, R"([{"type": 2}, {"type": 4}])"); // two, so the level does not start yet
    testing::NullAudio audio(World());
    Step();
    // Without this sound in the factory a claim could add no voice, so a failed copy is reported
    // here and not as a wrong count below.
    ASSERT_TRUE(Factory::Sounds().powerUpActivated);
    Popup_PowerUp* popup = Open(1000);
    ASSERT_NE(popup, nullptr);
    // Taken once the popup's opening is over, so the difference belongs to the claim alone.
    const int before = audio.Voices();
    Claim(popup, 0);
    EXPECT_EQ(audio.Voices(), before + 1);
    EXPECT_TRUE(Card(popup, 0).HasClaimed());
}

// From 100 coins the price leaves 70, then the rounded value is added. 2.5 becomes 2 and gives 72,
// a change of -28; 3.5 becomes 4 and gives 74, a change of -26. Rounding halves up would fail the
// first of these and cutting off the fraction the second.
TEST_F(PowerUpTest, TheMoneyCardPaysItsValueRoundedHalfToEven) {
    struct Case {
        float value;
        int gained; // after its price of 30
    };
    for (const Case& c : {Case{100, 70}, Case{2.5f, -28}, Case{3.5f, -26}}) {
        SCOPED_TRACE(c.value);
        Definitions({{"Money", 5, c.value, 30}}, R"([{"type": 5}])");
        Popup_PowerUp* popup = Open(100);
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(Kind(Card(popup, 0)), "coin");
        Claim(popup, 0);
        EXPECT_EQ(InfraProfile::Coins(), 100 + c.gained);
        Infrastructure::Analytics::Resources::Flush();
        const auto earns = Events("earn_virtual_currency");
        // SetCoins earns through the same profile call, so the events are filtered by the name
        // that belongs to the card.
        EXPECT_EQ(
            std::count_if(earns.begin(), earns.end(),
                          [](const auto& e) { return e.json.find("\"power_up_extra_money\"") != std::string::npos; }),
            1);
        EXPECT_EQ(Popup<Popup_PowerUp>(), nullptr) << "its one card claimed";
        RunFor(1);
    }
}

TEST_F(PowerUpTest, CardsWithoutADefinitionAreHiddenAndNotWaitedFor) {
    struct Case {
        const char* name;
        const char* settings;
        bool noCoin;
        std::vector<bool> offered;
        std::size_t claim;
    };
    // A setting that cannot be offered keeps its slot: with Money left out, Gun stays on card 1
    // and card 0 is hidden. Of four settings the first three fill the cards and Rage is dropped.
    const Case cases[] = {
        {"one setting", R"([{"type": 2}])", false, {true, false, false}, 0},
        {"Money without coins, then Gun", R"([{"type": 5}, {"type": 2}])", true, {false, true, false}, 1},
        {"more settings than cards",
         R"([{"type": 1}, {"type": 2}, {"type": 4}, {"type": 6}])",
         false,
         {true, true, true},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned in each case, so the true of the second does not carry over into the third.
        Config::Gameplay().rcNoCoin = c.noCoin;
        Definitions({kHeal, kGun, kSpeed, kMoney, kRage}, c.settings);
        Popup_PowerUp* popup = Open(1000);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->SceneObject().GetComponentInChildren<UiCoinsPresenter>(true) == nullptr, c.noCoin)
            << "no coin counter without coins";
        const std::vector<bool> offered = Offered(popup);
        EXPECT_EQ(offered, c.offered);
        const std::size_t count = static_cast<std::size_t>(std::count(offered.begin(), offered.end(), true));
        // Walks the list taken before the first claim, because claims change the popup. The first
        // claim is paid with coins and later ones by advertisement, which ClaimAndPay sorts out.
        for (std::size_t i = 0; i < popup->uiPowerUpCards.size(); ++i) {
            if (offered[i]) {
                ClaimAndPay(popup, i);
            }
        }
        // The hidden cards add nothing, and the popup must not wait for them either.
        EXPECT_EQ(Playground::GetActivePowerUps().size(), count);
        EXPECT_EQ(Popup<Popup_PowerUp>(), nullptr) << "every offered card claimed";
        EXPECT_EQ(Started(), 1);
        RunFor(1);
    }
}

TEST_F(PowerUpTest, FewerDefinitionsThanCardsFillWhatTheyCanAndNoneStartsTheLevelAtOnce) {
    struct Case {
        std::vector<Definition> definitions;
        std::vector<bool> offered;
    };
    // With no level settings the cards come from a shuffle of the definitions, so the cases state
    // how many cards are filled, not which power-up is on which.
    const Case cases[] = {{{kHeal, kGun}, {true, true, false}}, {{kSpeed}, {true, false, false}}, {{}, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definitions.size());
        Definitions(c.definitions);
        // Has to exist before Open, since with no definitions the line is logged while Open is
        // still running.
        testing::LogCounter log;
        Popup_PowerUp* popup = Open(1000);
        if (c.definitions.empty()) {
            EXPECT_EQ(popup, nullptr) << "nothing to offer";
            // The log is used here because Open clears the events at its end, so Started() could
            // not see this start.
            EXPECT_EQ(log.Count("Events with power up"), 1) << "the level started through the popup's close";
            RunFor(1);
            continue;
        }
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(Offered(popup), c.offered);
        for (std::size_t i = 0; i < c.definitions.size(); ++i) {
            ClaimAndPay(popup, i);
        }
        EXPECT_EQ(Popup<Popup_PowerUp>(), nullptr);
        EXPECT_EQ(Started(), 1);
        RunFor(1);
    }
}

TEST_F(PowerUpTest, TheBackKeyAndTheBackButtonStartTheLevelOnce) {
    struct Case {
        const char* name;
        bool button;
    };
    for (const Case& c : {Case{"back key", false}, Case{"back button", true}}) {
        SCOPED_TRACE(c.name);
        Popup_PowerUp* popup = Open(1000);
        ASSERT_NE(popup, nullptr);
        LogCounter log;
        // The button is reached by a pointer tap, while the back key calls the popup's Back
        // directly; both must end in the same single start.
        c.button ? Tap(popup->backButton.Get()) : BackKey();
        EXPECT_EQ(Popup<Popup_PowerUp>(), nullptr);
        EXPECT_EQ(Started(), 1);
        EXPECT_EQ(log.Count("Events with power up"), 1);
        // While it hides its cards are still in view, but they sell nothing more.
        Card(popup, 0).claimButton->OnClick().Invoke();
        // A second Back on a popup that is already closing must not run the start action again.
        popup->Back();
        RunFor(1);
        EXPECT_EQ(Started(), 1);
        EXPECT_EQ(InfraProfile::Coins(), 1000);
        EXPECT_TRUE(Playground::GetActivePowerUps().empty());
        Torvik::GameManager::ClosePopup(true); // the pause, should anything have opened it
        RunFor(1);
    }
}

TEST_F(PowerUpTest, TheCardsAreTheFirstThreeOfASeededFisherYatesShuffleOfACopy) {
    for (const std::uint64_t seed : {3u, 11u, 2024u}) {
        SCOPED_TRACE(seed);
        SetCoins(1000); // enough for any card: they are all coin cards
        // Seeded before the popup opens, so that a seed gives the same run each time.
        eng::Random::InitGlobal(seed);
        // Opened without the playing screen, so the test calls Setup itself and passes its own
        // close action.
        Popup_PowerUp* popup = Torvik::GameManager::OpenPopup<Popup_PowerUp>();
        ASSERT_NE(popup, nullptr);
        // The order the shuffle must give, from a copy of the generator as the popup will find it.
        std::vector<std::string> expected;
        // Starts from the factory's order, because the same draws on another starting order would
        // give other cards.
        for (const PowerUpConfig& config : Factory::PowerUps::GetAllPowerUps()) {
            expected.push_back(config.powerUpName);
        }
        // Copied after the popup has opened and before Setup shuffles. Drawing from the global
        // generator itself would move it on and give Setup different numbers.
        eng::Random draws = eng::Random::Global();
        // Five definitions take four draws, from the ranges 0 to 4, 0 to 3, 0 to 2 and 0 to 1,
        // each swapping the drawn entry with the last of the part still open. Another direction or
        // range would use up the draws differently and break the match.
        for (int n = static_cast<int>(expected.size()); n >= 2; --n) {
            std::swap(expected[static_cast<std::size_t>(draws.Range(0, n))], expected[static_cast<std::size_t>(n - 1)]);
        }
        int closed = 0;
        popup->Setup([&] { ++closed; });
        std::vector<std::string> shown;
        for (const auto& card : popup->uiPowerUpCards) {
            shown.push_back(card->Config()->powerUpName);
            EXPECT_FALSE(card->claimWithAd);
        }
        EXPECT_EQ(shown, std::vector(expected.begin(), expected.begin() + 3));
        // Shuffling the factory's own list instead of a copy would show up here as a list out of
        // order.
        const auto& all = Factory::PowerUps::GetAllPowerUps();
        EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const PowerUpConfig& a, const PowerUpConfig& b) {
            return a.type < b.type;
        })) << "the factory's list stays sorted by type";
        // Two calls, one close action: the first closes the popup and the second must find nothing
        // left to do.
        popup->Back();
        popup->Back();
        EXPECT_EQ(closed, 1);
        RunFor(1);
    }
}

TEST_F(PowerUpTest, AFailedBuyChangesNothingAndTheCardStaysUsable) {
    Definitions({kGun}, R"([{"type": 2}])");
    // Exactly the price, 250, so the card is set up for coins.
    Popup_PowerUp* popup = Open(kGun.price);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(Kind(Card(popup, 0)), "coin");
    // One coin short, 249. The card still shows coins, so the tap reaches the purchase and it is
    // the purchase that fails.
    SetCoins(kGun.price - 1); // spent elsewhere after the card was shown
    ClearEvents();
    LogCounter log;
    Claim(popup, 0);
    // Logged for the attempt, so it appears although nothing was bought.
    EXPECT_EQ(log.Count("Buying PowerUp..."), 1);
    EXPECT_EQ(InfraProfile::Coins(), kGun.price - 1);
    EXPECT_FALSE(Card(popup, 0).HasClaimed());
    EXPECT_TRUE(Events("unlock_powerup").empty());
    EXPECT_TRUE(Playground::GetActivePowerUps().empty());
    // A failed claim must not count as the last card being done, which would close the popup and
    // start the level.
    EXPECT_EQ(Popup<Popup_PowerUp>(), popup);
    EXPECT_TRUE(Card(popup, 0).claimButton->Interactable());
}

TEST_F(PowerUpTest, AnAdvertisementThatDoesNotPayLeavesTheCardUsableAndHoldsThePopupWhileOpen) {
    struct Case {
        const char* name;
        bool displayed;
    };
    for (const Case& c : {Case{"not filled", false}, Case{"closed before the reward", true}}) {
        SCOPED_TRACE(c.name);
        Definitions({kGun}, R"([{"type": 2, "claimWithAd": true}])");
        Popup_PowerUp* popup = Open(1000);
        ASSERT_NE(popup, nullptr);
        // A baseline for this case, so the count at the end covers only its own two presses.
        const std::size_t shows = Recorder().Calls("show").size();
        LogCounter log;
        Claim(popup, 0);
        EXPECT_EQ(log.Count("Showing Ad..."), 1);
        EXPECT_FALSE(Card(popup, 0).claimButton->Interactable()) << "one advertisement per press";
        BackKey(); // the advertisement answers the card first
        EXPECT_EQ(Popup<Popup_PowerUp>(), popup);
        EXPECT_EQ(Started(), 0);
        // Neither case earns the reward; they differ only in whether the advertisement was
        // displayed.
        CloseAd(c.displayed, false);
        // A confirm popup may now lie on top; it has to be dismissed before the power-up popup is
        // the current one again.
        if (auto* noAd = Popup<Torvik::Popup_Confirm>()) {
            Click(noAd->okButton);
            Step();
        }
        EXPECT_EQ(InfraProfile::Coins(), 1000);
        EXPECT_FALSE(Card(popup, 0).HasClaimed());
        EXPECT_TRUE(Events("unlock_powerup").empty());
        ASSERT_EQ(Popup<Popup_PowerUp>(), popup);
        EXPECT_TRUE(Card(popup, 0).claimButton->Interactable());
        // Pressed again, this time it pays.
        Claim(popup, 0);
        CloseAd(true, true);
        EXPECT_TRUE(Card(popup, 0).HasClaimed());
        // One request for the press that did not pay and one for the press that did.
        EXPECT_EQ(Recorder().Calls("show").size(), shows + 2);
        EXPECT_EQ(Popup<Popup_PowerUp>(), nullptr);
        EXPECT_EQ(Started(), 1);
        RunFor(1);
    }
}

// A plain test without the fixture: it reads the build's own PowerUps folder, not the definitions
// written above.
TEST(PowerUpContent, AtLeastFourDefinitionsWithMoneyAreOfferedEachWithADrawnIcon) {
    ASSERT_TRUE(eng::Resources::Configure());
    const std::filesystem::path root = eng::Resources::Root();
    static const std::regex kName(R"re("powerUpName":\s*"([^"]*)")re");
    static const std::regex kIcon(R"re("icon":\s*"([^"]*)")re");
    std::vector<std::string> names;
    // The order of a directory listing is unspecified, so the checks below look only at the number
    // of names and at whether one is present.
    for (const auto& entry : std::filesystem::directory_iterator(root / "PowerUps")) {
        std::ifstream file(entry.path());
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::smatch name;
        std::smatch icon;
        ASSERT_TRUE(std::regex_search(text, name, kName)) << entry.path();
        names.push_back(name[1]);
        ASSERT_TRUE(std::regex_search(text, icon, kIcon)) << entry.path();
        // Icon paths are stored without an extension, so .png is added to find the drawn file.
        EXPECT_TRUE(std::filesystem::exists(root / (icon[1].str() + ".png"))) << names.back() << ": " << icon[1];
    }
    // Four less Money still leaves three, one for each card of the popup.
    EXPECT_GE(names.size(), 4u);
    EXPECT_NE(std::find(names.begin(), names.end(), "Money"), names.end());
}

} // namespace
} // namespace Orra
