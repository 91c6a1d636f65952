// The content factory on a small resources tree of its own: which template an index or a tag picks,
// the errors for content that cannot answer, the power-up list and the music identifiers.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/config/game.h"
#include "game/config/play_info.h"
#include "platform/core/world.h"
#include "platform/resources/component_registry.h"
#include "platform/testing/world_fixture.h"
#include "tests/game/content_fixture.h"

namespace Orra {
namespace {

class Coin : public eng::Component {};

class FactoryTest : public eng::testing::WorldTest {
protected:
    FactoryTest() : content_(Headless().DataDir() / "content") {
        config::Register(eng::ComponentRegistry::Global());
        eng::ComponentRegistry::Global().Register<Coin>("Coin");
    }

    // Files named "Level_<n>" for n = 1..count: ids 1..count, listed by name as 1, 10, 11, 12, 2, ...
    void CampaignLevels(int count) {
        for (int n = 1; n <= count; ++n) {
            content_.Template("Levels/CampaignLevels/Level_" + std::to_string(n), "");
        }
    }

    testing::ContentFixture content_;
};

TEST_F(FactoryTest, AnIndexWrapsAroundTheFolderInIdOrderWithoutItsSubfolders) {
    CampaignLevels(12);
    content_.Template("Levels/CampaignLevels/Old/Level_0", ""); // id 0, but in a subfolder
    content_.Index();

    const std::vector<std::pair<int, std::string>> cases = {
        {0, "Level_1"}, {1, "Level_2"}, {11, "Level_12"}, {12, "Level_1"}, {25, "Level_2"}};
    for (const auto& [index, name] : cases) {
        SCOPED_TRACE(index);
        eng::SceneObject* parent = World().CreateObject("Parent");
        eng::SceneObject* level = Factory::CreateIndexed(Factory::CAMPAIGN_LEVEL_PATH, index, &parent->Transform());
        EXPECT_EQ(level->Name(), name);
        EXPECT_EQ(level->Transform().Parent(), &parent->Transform());
    }
}

TEST_F(FactoryTest, ANegativeIndexOrAnEmptyFolderIsAnErrorNamingFolderAndIndex) {
    CampaignLevels(3);
    content_.Index();

    struct Case {
        std::string_view folder;
        int index;
        std::vector<std::string> mentions;
    };
    const std::vector<Case> cases = {
        {Factory::CAMPAIGN_LEVEL_PATH, -1, {"Levels/CampaignLevels/", "-1", "negative"}},
        {Factory::BONUS_LEVEL_PATH, 0, {"Levels/BonusLevels/", "index 0", "no files"}},
        {Factory::ENEMY_PATH, 7, {"Enemies/", "index 7", "no files"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + std::to_string(c.index));
        try {
            Factory::CreateIndexed(c.folder, c.index, nullptr);
            ADD_FAILURE() << "no error";
        } catch (const FactoryError& e) {
            for (const std::string& text : c.mentions) {
                EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
            }
        }
    }
}

TEST_F(FactoryTest, TaggedTemplatesAreTheFirstWithTheTagAndKeysIgnoreTheirNumber) {
    content_.Template("Prefabs/Money_1", R"({"type": "Coin"})")
        .Template("Prefabs/Key_2", R"({"type": "Coin"})")
        .Template("Prefabs/Key_Gold_3", R"({"type": "Coin"})") // tagged "key" too, but later
        .Template("Prefabs/BloodStain_4", "");                 // no Coin on it
    content_.Index();

    EXPECT_EQ(Factory::Assets::CreateMoney<Coin>(nullptr)->Name(), "Money_1");
    EXPECT_EQ(Factory::Assets::CreateKey<Coin>(3, nullptr)->Name(), "Key_2");
    EXPECT_EQ(Factory::Assets::CreateKey<Coin>(0, nullptr)->Name(), "Key_2");

    // A copy without the wanted component is an error and leaves nothing behind.
    EXPECT_THROW(Factory::Assets::CreateBloodStain<Coin>(nullptr), FactoryError);
    Step();
    EXPECT_EQ(World().FindObject("BloodStain_4"), nullptr);
}

TEST_F(FactoryTest, ATaglessPrefabBeforeTheWantedOneOrAMissingTagIsAnError) {
    content_.Template("Prefabs/Money_1", R"({"type": "Coin"})")
        .Template("Prefabs/2", "") // only a number: no tag
        .Template("Prefabs/Key_3", R"({"type": "Coin"})");
    content_.Index();

    EXPECT_NE(Factory::Assets::CreateMoney<Coin>(nullptr), nullptr) << "found before the tag-less file";
    try {
        Factory::Assets::CreateKey<Coin>(0, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const FactoryError& e) {
        EXPECT_NE(std::string(e.what()).find("Prefabs/2 "), std::string::npos) << e.what();
    }
    EXPECT_THROW(Factory::CreateTagged("bloodstain", nullptr), FactoryError);
}

TEST_F(FactoryTest, PowerUpsAreSortedByTypeAndTheNoCoinSwitchCountsOnlyBeforeTheFirstRequest) {
    auto powerUp = [&](const char* name, int type) {
        content_.Write("PowerUps/" + std::string(name) + "_" + std::to_string(type) + ".json",
                       R"({"type": )" + std::to_string(type) + R"(, "powerUpName": ")" + name +
                           R"(", "value": 30, "price": 100})");
    };
    powerUp("Rage", 6);
    powerUp("Money", 5);
    powerUp("Heal", 1);
    powerUp("ExtraLife", 0);
    content_.Index();

    struct Case {
        bool noCoinBefore;
        bool noCoinAfter;
        bool moneyListed;
    };
    for (const Case c :
         {Case{false, false, true}, Case{true, true, false}, Case{false, true, true}, Case{true, false, false}}) {
        SCOPED_TRACE(std::to_string(c.noCoinBefore) + " then " + std::to_string(c.noCoinAfter));
        eng::World::ResetStatics();
        content_.Index();
        Config::Gameplay().rcNoCoin = c.noCoinBefore;
        std::vector<PowerUpType> types;
        for (const PowerUpConfig& p : Factory::PowerUps::GetAllPowerUps()) {
            types.push_back(p.type);
        }
        Config::Gameplay().rcNoCoin = c.noCoinAfter;

        std::vector<PowerUpType> expected = {PowerUpType::ExtraLife, PowerUpType::Heal, PowerUpType::Rage};
        if (c.moneyListed) {
            expected.insert(expected.begin() + 2, PowerUpType::Money);
        }
        EXPECT_EQ(types, expected);
        EXPECT_EQ(Factory::PowerUps::GetPowerUp(PowerUpType::Money).has_value(), c.moneyListed);
        EXPECT_EQ(Factory::PowerUps::GetPowerUp(PowerUpType::Heal)->powerUpName, "Heal");
        EXPECT_FALSE(Factory::PowerUps::GetPowerUp(PowerUpType::Gun).has_value());
    }
}

TEST_F(FactoryTest, LevelMusicRotatesWithTheLevelAndTheLastClipIsTheActionMusic) {
    for (const char* clip : {"D_4", "B_2", "A_1", "C_3"}) {
        content_.Write("Musics/" + std::string(clip) + ".ogg", "");
    }
    content_.Index();

    EXPECT_EQ(Factory::Musics::GetActionMusicIndex(), "d");
    const std::vector<std::pair<int, std::string>> cases = {{0, "a"}, {1, "b"}, {2, "c"},
                                                            {4, "b"}, {6, "a"}, {-1, "c"}};
    for (const auto& [level, tag] : cases) {
        PlayInfo::level.number = level;
        EXPECT_EQ(Factory::Musics::GetMusicLevelIndex(), tag) << "level " << level;
    }
}

TEST_F(FactoryTest, OneMusicClipServesOnlyLevelZeroAndNoClipServesNothing) {
    content_.Index();
    EXPECT_THROW(Factory::Musics::GetActionMusicIndex(), FactoryError) << "no clips";
    content_.Write("Musics/Only_1.ogg", "");
    content_.Index();

    PlayInfo::level.number = 0;
    EXPECT_EQ(Factory::Musics::GetMusicLevelIndex(), "only");
    PlayInfo::level.number = 3;
    EXPECT_THROW(Factory::Musics::GetMusicLevelIndex(), FactoryError);
    EXPECT_EQ(Factory::Musics::GetActionMusicIndex(), "only");
}

} // namespace
} // namespace Orra
