// The game's bootstrap: the first session of a new profile, the remote values applied when loading
// completes, the delayed main menu and the default parameters of every event.

#include <string>

#include <gtest/gtest.h>

#include "framework/config/core.h"
#include "framework/config/player_prefs_ex.h"
#include "game/config/config.h"
#include "game/config/game.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "platform/resources/resources.h"
#include "services/ads/ad.h"
#include "services/profile/profile.h"
#include "tests/game/config/profile_fixture.h"
#include "tests/services/analytics/analytics_fixture.h"

namespace Torvik {
namespace {

class GameTest : public Infrastructure::testing::AnalyticsTest {
protected:
    GameTest() {
        EXPECT_TRUE(eng::Resources::Configure());
        Orra::Profile::Initialize();
    }
    Game& CreateGame() { return *World().CreateObject("Game")->AddComponent<Game>(); }
    std::string EventJson(const std::string& name) {
        auto events = Plugin().Events(name);
        return events.empty() ? std::string() : events.back().json;
    }
};

TEST(GameModes, ActiveModesAreSplitAtCommasWithoutTrimming) {
    const struct {
        const char* text;
        bool autoBefore;
        int rcActiveModes;
        bool autoAfter;
    } cases[] = {
        {"auto, manual", false, 0, false}, {"auto, manual", true, 0, true}, // both offered, unchanged
        {"auto", false, 1, true},          {" auto", true, 2, false},       // a blank makes it another word
        {"manual", true, 2, false},        {"", true, 2, false},            // one empty piece
        {"a,b,c", true, 0, true},          {"auto,", false, 0, false},
    };
    for (const auto& c : cases) {
        const Game::ModeChoice choice = Game::ChooseModes(c.text, c.autoBefore);
        EXPECT_EQ(choice.rcActiveModes, c.rcActiveModes) << '"' << c.text << '"';
        EXPECT_EQ(choice.autoMode, c.autoAfter) << '"' << c.text << '"';
    }
}

TEST_F(GameTest, RemoteValuesReplaceTheGameplaySwitchesInMemoryOnly) {
    StartAll();
    const struct {
        std::optional<std::string> interval; // none: the key is missing
        int current;
        int expected;
    } intervals[] = {{"0", 0, 10000}, {"-3", 0, 10000},     {"abc", 0, 10000},
                     {"7", 0, 7},     {std::nullopt, 5, 5}, {std::nullopt, 0, 10000}};
    for (const auto& c : intervals) {
        Script().values.clear();
        if (c.interval) {
            for (const char* key :
                 {"midgame_interstitial_interval", "endgame_interstitial_interval", "interstitial_min_level"}) {
                Script().values[key] = *c.interval;
            }
        }
        Orra::Model::Gameplay& gameplay = Orra::Config::Gameplay();
        gameplay.rcMidGameInterstitialInterval = gameplay.rcEndGameInterstitialInterval =
            gameplay.rcInterstitialMinLevel = c.current;
        Game::ApplyRemoteValues();
        EXPECT_EQ(gameplay.rcMidGameInterstitialInterval, c.expected) << c.interval.value_or("(missing)");
        EXPECT_EQ(gameplay.rcEndGameInterstitialInterval, c.expected) << c.interval.value_or("(missing)");
        EXPECT_EQ(gameplay.rcInterstitialMinLevel, c.expected) << c.interval.value_or("(missing)");
    }

    const struct {
        std::optional<std::string> noCoin;
        bool before;
        bool after;
    } coins[] = {{"1", false, true}, {"2", true, false}, {std::nullopt, true, true}, {std::nullopt, false, false}};
    for (const auto& c : coins) {
        Script().values.clear();
        if (c.noCoin) {
            Script().values["no_coin"] = *c.noCoin;
        }
        Orra::Config::Gameplay().rcNoCoin = c.before;
        Game::ApplyRemoteValues();
        EXPECT_EQ(Orra::Config::Gameplay().rcNoCoin, c.after) << c.noCoin.value_or("(missing)");
    }

    Script().values = {{"active_modes", "auto"}};
    Orra::Config::Gameplay().autoMode = false;
    Game::ApplyRemoteValues();
    EXPECT_EQ(Orra::Config::Gameplay().rcActiveModes, 1);
    EXPECT_TRUE(Orra::Config::Gameplay().autoMode);
    EXPECT_FALSE(Torvik::PlayerPrefsEx::LoadData(Torvik::PlayerPrefsEx::FileName("Config1")).has_value())
        << "remote values are not stored";
}

TEST_F(GameTest, TheMainMenuOpensOneHundredMillisecondsAfterLoadingThenEventsCarryTheGameDefaults) {
    StartAll();
    double openedAt = -1;
    Game::openMainMenu = [&] {
        openedAt = eng::Time::RealtimeSinceStartup();
        // Built while the menu opens: the game's defaults are not installed yet.
        Infrastructure::Analytics::Design::NewEvent(Infrastructure::Analytics::Provider::Default, "menu_opening", true);
        return true;
    };
    Game& game = CreateGame();
    const double start = eng::Time::RealtimeSinceStartup();
    game.StartRoutine(game.LoadCompleted());
    EXPECT_TRUE(Infrastructure::Ad::Banner());

    Step(9, 0.01);
    EXPECT_LT(openedAt, 0) << "opened after " << eng::Time::RealtimeSinceStartup() - start << " s";
    Step(3, 0.01);
    ASSERT_GE(openedAt, 0);
    EXPECT_GE(openedAt - start, 0.1 - 1e-9);
    EXPECT_EQ(EventJson("menu_opening").find("current_level"), std::string::npos);

    Orra::PlayInfo::level.mode = Orra::Info::Level::Mode::Challenging;
    Orra::PlayInfo::level.name = "Level_07";
    Orra::Profile::SetCurrentLevel(4);
    Infrastructure::Profile::EarnCoins(35, "test", "");
    Infrastructure::Analytics::Design::NewEvent(Infrastructure::Analytics::Provider::Default, "probe", true);
    const std::string first = EventJson("probe");
    EXPECT_EQ(first.find(R"({"current_level":4,"current_mode":"challenging","current_level_id":"Level_07",)"
                         R"("currencies":"{coins=35}",)"),
              0u)
        << first;

    // Read when each event is built, not when the provider was installed.
    Orra::PlayInfo::level.mode = Orra::Info::Level::Mode::Bonus;
    Orra::PlayInfo::level.name = "Bonus_02";
    Infrastructure::Analytics::Design::NewEvent(Infrastructure::Analytics::Provider::Default, "probe", true);
    EXPECT_NE(EventJson("probe").find(R"("current_mode":"bonus","current_level_id":"Bonus_02")"), std::string::npos)
        << EventJson("probe");
}

TEST_F(GameTest, DebugModeKeepsBannersOffWhenLoadingCompletes) {
    StartAll();
    Infrastructure::Config::SetDebugMode(true);
    Game::openMainMenu = [] { return true; };
    Game& game = CreateGame();
    game.StartRoutine(game.LoadCompleted());
    EXPECT_FALSE(Infrastructure::Ad::Banner());
}

TEST_F(GameTest, AFirstSessionOwnsAndWearsSkinZeroAndOpensOnlyTheFirstChallenge) {
    StartAll();
    Script().values = {{"default_mode", "auto"}};
    CreateGame();
    Step();
    Infrastructure::Profile::OnFirstSession().Invoke();

    EXPECT_TRUE(Orra::Profile::HasSkin(0));
    EXPECT_EQ(Orra::Profile::SkinId(), 0);
    EXPECT_EQ(Infrastructure::Profile::ChallengeLevel(), 0);
    EXPECT_EQ(Orra::Profile::CurrentChallengeLevel(), -1);
    EXPECT_TRUE(Orra::Config::Gameplay().autoMode);
    ASSERT_EQ(Plugin().Events("unlock_skin").size(), 1u);
    ASSERT_EQ(Plugin().Events("use_skin").size(), 1u);
    EXPECT_EQ(Plugin().Events("unlock_skin")[0].json.find(R"({"skin_id":0)"), 0u);

    Script().values = {{"default_mode", "manual"}};
    Game::OnFirstSession();
    EXPECT_FALSE(Orra::Config::Gameplay().autoMode);
}

TEST_F(GameTest, TheSavedProfileDeciphersToTheBaseFieldsFollowedByTheGamesInDeclaredOrder) {
    StartAll();
    CreateGame();
    Infrastructure::Profile::OnFirstSession().Invoke();
    Infrastructure::Profile::Save();

    auto stored = Torvik::PlayerPrefsEx::LoadData(Torvik::PlayerPrefsEx::FileName("Profile.Data"));
    ASSERT_TRUE(stored.has_value());
    const std::vector<std::uint8_t> plain = Torvik::Core::Decrypt(*stored);
    const std::string json(plain.begin(), plain.end());
    EXPECT_EQ(Infrastructure::testing::MemberNames(json), Orra::testing::GameRecordFields());
    EXPECT_NE(json.find(R"("items":[{"sku":"Skin_0",)"), std::string::npos) << json;
}

TEST_F(GameTest, TheInstanceIsTheSceneGameOrANewObjectNamedGame) {
    Game& made = Game::Instance();
    EXPECT_EQ(made.SceneObject().Name(), "Game");
    EXPECT_EQ(&Game::Instance(), &made);
    World().Destroy(&made.SceneObject());
    Step();
    Game& found = CreateGame();
    EXPECT_EQ(&Game::Instance(), &found);
}

} // namespace
} // namespace Torvik
