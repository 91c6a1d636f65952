// The screens' texts come from the string files: every key a screen names exists in both shipped
// languages, and switching the language rewrites what the open screen shows, code-set texts included.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "game/config/config.h"
#include "game/screens/result_screens.h"
#include "game/screens/screen_text.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "tests/game/screens/play_fixture.h"
#include "text/local_kit.h"
#include "text/local_text.h"

namespace Orra {
namespace {

using testing::PlayTest;

class ScreenTextsTest : public PlayTest {
protected:
    static std::string LabelOf(const eng::Ref<eng::Button>& button) {
        return button.Get()->SceneObject().GetComponentInChildren<eng::Text>(true)->GetText();
    }
    static void Language(int index) { Torvik::LocalKit::SetLanguageIndex(index, false); }
};

TEST_F(ScreenTextsTest, EveryKeyOfTheScreensHasATextInBothLanguages) {
    static const std::regex kKey(R"re("stringKey": "([^"]*)")re");
    int keys = 0;
    for (const auto& entry : std::filesystem::directory_iterator(eng::Resources::Root() / "States")) {
        std::ostringstream text;
        text << std::ifstream(entry.path()).rdbuf();
        const std::string json = text.str();
        for (std::sregex_iterator it(json.begin(), json.end(), kKey), end; it != end; ++it) {
            const std::string key = (*it)[1];
            SCOPED_TRACE(entry.path().filename().string() + ": " + key);
            ++keys;
            for (const int language : {0, 1}) {
                Language(language);
                EXPECT_NE(Torvik::LocalKit::Get(key), key) << "language " << language;
            }
        }
    }
    EXPECT_GT(keys, 0) << "the screens name their texts by key";
}

TEST_F(ScreenTextsTest, SwitchingToSpanishRewritesTheMenuAndThePlayingScreen) {
    Torvik::GameManager::OpenState<State_Main>(true);
    Step();
    BuildFrames();
    State_Main* menu = Current<State_Main>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->levelLabel.Get()->GetText(), "LEVEL 1");
    EXPECT_EQ(LabelOf(menu->startButton), "START");

    Language(1);
    EXPECT_EQ(menu->levelLabel.Get()->GetText(), "NIVEL 1") << "the code-set number is kept";
    EXPECT_EQ(LabelOf(menu->startButton), "EMPEZAR");

    Click(menu->startButton);
    Step();
    State_Playing* playing = Playing();
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->uiEnemyNumber.Get()->GetText(), "ENEMIGOS 3");
    EXPECT_EQ(playing->modeLabel.Get()->GetText(), "LIMPIADOR");
    playing->modeToggle.Get()->SetIsOn(true);
    EXPECT_EQ(playing->modeLabel.Get()->GetText(), "ASESINO");

    Language(0);
    EXPECT_EQ(playing->modeLabel.Get()->GetText(), "KILLER") << "the key the code chose follows the language";
    Playground::Instance().DieEnemy();
    EXPECT_EQ(playing->uiEnemyNumber.Get()->GetText(), "ENEMIES 2");
}

TEST_F(ScreenTextsTest, TheWinScreenNamesTheLevelAndTheOfferInEitherLanguage) {
    using Mode = Info::Level::Mode;
    struct Case {
        Mode mode;
        const char* english;
        const char* spanish;
    };
    const Case cases[] = {
        {Mode::Campaign, "Level 3\nCOMPLETED", "Nivel 3\nCOMPLETADO"},
        {Mode::Bonus, "Bonus Level\nCOMPLETED", "Nivel extra\nCOMPLETADO"},
        {Mode::Challenging, "Challenge Level\nCOMPLETED", "Nivel desafío\nCOMPLETADO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Info::Level::ModeName(c.mode)));
        Language(0);
        PlayInfo::level.mode = c.mode;
        PlayInfo::level.number = 3;
        Config::Rewards().challengeWin.clear(); // a challenge adds nothing here
        PlayInfo::stats.grabbedCoins = 40;
        PlayInfo::earnedReward = {};
        PlayInfo::earnedReward.coins = 10;
        auto* win = Torvik::GameManager::OpenState<State_Win>(true);
        ASSERT_NE(win, nullptr);
        win->Setup(nullptr);
        Step();
        EXPECT_EQ(win->levelLabel.Get()->GetText(), c.english);
        EXPECT_EQ(win->noButtonText.Get()->GetText(), "NO THANKS, TAKE 50");
        Language(1);
        EXPECT_EQ(win->levelLabel.Get()->GetText(), c.spanish);
        EXPECT_EQ(win->noButtonText.Get()->GetText(), "NO, GRACIAS: 50") << "the offer is kept";
    }
    PlayInfo::level.mode = Mode::Campaign;
}

TEST_F(ScreenTextsTest, ALabelWithoutALocalizedTextGetsTheKeysStringOnce) {
    auto* label = World().CreateObject("Bare")->AddComponent<eng::Text>();
    ShowText(label, {"main_level", {3}});
    EXPECT_EQ(label->GetText(), "LEVEL 3");
    ShowText(label, {"main_level", {}});
    EXPECT_EQ(label->GetText(), "LEVEL {0}") << "no arguments: as written";
    Language(1);
    EXPECT_EQ(label->GetText(), "LEVEL {0}") << "nothing follows the language";
    ShowText(label, {"playing_enemies", {4}});
    EXPECT_EQ(label->GetText(), "ENEMIGOS 4");
    ShowText(nullptr, {"playing_enemies", {4}}); // no label: nothing
}

} // namespace
} // namespace Orra
