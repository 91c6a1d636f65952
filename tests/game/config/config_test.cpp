// The game configuration: replacing and storing its dynamic part, and the packaged asset's content.

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "framework/config/player_prefs_ex.h"
#include "framework/helpers/basic_ex.h"
#include "game/config/config.h"
#include "platform/base/log.h"
#include "platform/resources/resources.h"
#include "platform/testing/world_fixture.h"

namespace Orra {
namespace {

class ConfigTest : public eng::testing::WorldTest {
protected:
    ConfigTest() { EXPECT_TRUE(eng::Resources::Configure()); }

    bool StoredCopyExists() const {
        return Torvik::PlayerPrefsEx::LoadData(Torvik::PlayerPrefsEx::FileName("Config1")).has_value();
    }
    // A restart: the asset is loaded again and picks up what is stored.
    static void Restart() { Config::ResetInstance(); }
};

TEST_F(ConfigTest, TextsTooShortToBeADocumentChangeAndWriteNothing) {
    Config::Gameplay().rcActiveModes = 2;
    for (const char* text : {"", "x", "{"}) {
        Config::Save(text);
    }
    EXPECT_EQ(Config::Gameplay().rcActiveModes, 2);
    EXPECT_FALSE(StoredCopyExists());
}

TEST_F(ConfigTest, APartialDocumentReplacesTheWholeDynamicPartAndSurvivesARestart) {
    ASSERT_GT(Config::Gameplay().player.generalSpeed, 0) << "the packaged speeds are in memory";
    Config::Save(R"({"gameplay":{"rcActiveModes":1,"autoMode":true}})");

    // The record's own defaults, not the asset's values, fill what the document leaves out.
    EXPECT_EQ(Config::Gameplay().rcActiveModes, 1);
    EXPECT_TRUE(Config::Gameplay().autoMode);
    EXPECT_EQ(Config::Gameplay().player.generalSpeed, 0);
    EXPECT_TRUE(Config::Rewards().dailyRewards.empty());
    EXPECT_EQ(Config::CustomAdPlaces().luckyLoseIt.name, "lucky_LoseIt");
    EXPECT_TRUE(StoredCopyExists());

    Restart();
    EXPECT_EQ(Config::Gameplay().rcActiveModes, 1);
    EXPECT_TRUE(Config::Gameplay().autoMode);
    EXPECT_TRUE(Config::Rewards().dailyRewards.empty());
    // The static part always comes from the asset.
    EXPECT_GT(Config::StaticData().bonus.interval, 0);
}

TEST_F(ConfigTest, ADocumentThatDoesNotReadKeepsTheRecordAndIsLogged) {
    const std::string before = eng::ToJson(Config::DynamicData());
    struct Case {
        const char* document;
        const char* logged;
    } cases[] = {
        {R"({"gameplay":{"rcActiveModes":"one"}})", "rcActiveModes"},
        {R"({"gameplay": )", "not replaced"},
        {R"({"socials":{"privacyPolicyUrl":"file:///etc/passwd"}})", "privacyPolicyUrl"},
        {R"({"socials":{"youtubeUrlGlobal":"javascript:void"}})", "youtubeUrlGlobal"},
    };
    for (const Case& c : cases) {
        eng::LogCapture log;
        Config::Save(c.document);
        EXPECT_TRUE(log.Contains(eng::LogLevel::Error, c.logged)) << c.document;
        EXPECT_EQ(eng::ToJson(Config::DynamicData()), before) << c.document;
    }
    EXPECT_FALSE(StoredCopyExists());
}

TEST_F(ConfigTest, ARaisedVersionHidesTheStoredCopy) {
    Config::Save(R"({"shop":{"coinReward":7}})");
    Restart();
    ASSERT_EQ(Config::Shop().coinReward, 7);

    Config& asset = Config::Instance();
    asset.version = 2;
    asset.dynamicModel = Model::DynamicModel{};
    asset.OnInitialize();
    EXPECT_EQ(Config::Shop().coinReward, 100);
}

TEST_F(ConfigTest, AFreshStaticRecordVibratesSeventyMillisecondsEach) {
    const Model::StaticModel fresh;
    EXPECT_EQ(fresh.vibration.win, 70);
    EXPECT_EQ(fresh.vibration.lose, 70);
    EXPECT_EQ(fresh.vibration.blade, 70);
}

// --- The packaged asset ---

TEST_F(ConfigTest, ThePackagedAssetLoadsWithoutErrorsAndNamesEveryReferenceRecord) {
    auto document = Torvik::StaticConfigBase::LoadAssetDocument("Config");
    ASSERT_TRUE(document.IsOk()) << document.Message();
    const eng::json::Value& root = *document;
    const eng::json::Value* statics = root.Find("staticModel");
    ASSERT_NE(statics, nullptr);
    for (const char* name :
         {"beforeIdleCamera", "idleCamera", "playingCamera", "frontPlayingCamera", "endCamera", "shopCamera",
          "fieldOfViewColors", "vacuum", "moneyCollector", "coinSources", "enemySpeeds", "enemyExplosionConfigs",
          "bossfightExplosionConfig", "furnitureExplosion", "fragmentOptions", "powerUp", "bonus"}) {
        EXPECT_NE(statics->Find(name), nullptr) << name;
    }
    const eng::json::Value* gameplay = root.Find("dynamicModel")->Find("gameplay");
    ASSERT_NE(gameplay, nullptr);
    EXPECT_NE(gameplay->Find("player"), nullptr);
    EXPECT_NE(root.Find("dynamicModel")->Find("reward")->Find("luckySpin"), nullptr);

    eng::LogCapture log;
    Config::Instance();
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

TEST_F(ConfigTest, ThePackagedTuningIsPlayable) {
    const Model::StaticModel& s = Config::StaticData();
    const Model::Player& robot = Config::Gameplay().player;
    EXPECT_GT(robot.generalSpeed, 0);
    EXPECT_GT(robot.frontCameraSpeed, 0);
    EXPECT_GT(robot.playerKickingForce, 0);
    EXPECT_GT(s.moneyCollector.collectCurveY.Length(), 0);
    EXPECT_GT(s.moneyCollector.spawnCurveY.Length(), 0);
    EXPECT_LE(s.moneyCollector.minMaxHieght.x, s.moneyCollector.minMaxHieght.y);

    bool fallback = false;
    std::set<int> bodies;
    for (const Model::EnemyExplosion& e : s.enemyExplosionConfigs) {
        fallback = fallback || e.prefabID == -1;
        EXPECT_TRUE(bodies.insert(e.prefabID).second) << "two entries for body " << e.prefabID;
    }
    EXPECT_TRUE(fallback) << "bodies without an entry of their own need the -1 entry";

    // Interval 1 would offer only the very first bonus level; see the bonus rule.
    EXPECT_GE(s.bonus.interval, 2);
    EXPECT_GE(s.bonus.minLevel, 1);

    // Camera pitches stay inside (-90, 90): a read-back Euler angle flips beyond.
    for (const Model::CameraSetting* camera :
         {&s.beforeIdleCamera, &s.idleCamera, static_cast<const Model::CameraSetting*>(&s.playingCamera),
          &s.frontPlayingCamera, &s.endCamera, &s.shopCamera}) {
        EXPECT_GT(camera->rotation.x, -90);
        EXPECT_LT(camera->rotation.x, 90);
        EXPECT_GT(camera->FOV, 0);
        EXPECT_GT(camera->blendSpeed, 0);
    }
}

TEST_F(ConfigTest, ThePackagedRewardsCanBePaidOut) {
    const Model::Reward& rewards = Config::Rewards();
    EXPECT_GE(rewards.challengeWin.size(), 10u) << "one reward per challenge level";
    for (const Model::RewardModel& r : rewards.challengeWin) {
        EXPECT_TRUE(r.IsCoin()) << r.type;
        EXPECT_GT(Torvik::BasicEx::ToInt(r.value, 0), 0) << r.value;
    }
    EXPECT_TRUE(rewards.campainWinSample.IsCoin());
    EXPECT_GT(Torvik::BasicEx::ToInt(rewards.campainWinSample.value, 0), 0);
    ASSERT_FALSE(rewards.dailyRewards.empty());
    ASSERT_FALSE(rewards.luckySpinRewards.empty());
    for (const auto* list : {&rewards.dailyRewards, &rewards.luckySpinRewards}) {
        for (const Rewards::CustomRewardModel& r : *list) {
            EXPECT_NE(r.rewardType, Rewards::CustomRewardModel::RewardType::Empty);
            EXPECT_GE(r.value, r.rewardType == Rewards::CustomRewardModel::RewardType::Coin ? 1 : 0);
        }
    }
    for (const std::string* url : {&Config::Socials().privacyPolicyUrl, &Config::Socials().instagramUrlGlobal,
                                   &Config::Socials().instagramUrlIran, &Config::Socials().youtubeUrlGlobal}) {
        EXPECT_TRUE(url->starts_with("https://")) << *url;
    }
}

// A place of the wrong type answers its caller through the other callback kind, which the caller
// never gets: every place must have the type its flows show.
TEST_F(ConfigTest, EveryAdvertisementPlaceHasItsNameAndTheTypeItsFlowsNeed) {
    using Model::AdType;
    const Model::CustomAdPlaces& p = Config::CustomAdPlaces();
    const AdType I = AdType::Interstitial, R = AdType::Rewarded;
    const struct {
        const Model::Place& place;
        const char* name;
        AdType type;
    } places[] = {
        {p.campaignStart, "campaign_start", I},
        {p.campaignEnd, "campaign_end", I},
        {p.campaignSkip, "campaign_skip", R},
        {p.campaignLosing, "campaign_losing", R},
        {p.campaignWinClaim, "campaign_win_claim", R},
        {p.campaignLoseClaim, "campaign_lose_claim", R},
        {p.challengeStart, "challenge_start", R},
        {p.challengeEnd, "challenge_end", I},
        {p.challengeLosing, "challenge_losing", R},
        {p.challengeSkip, "challenge_skip", R},
        {p.challengeWinClaim, "challenge_win_claim", R},
        {p.challengeLoseClaim, "challenge_lose_claim", R},
        {p.bonusStart, "bonus_start", R},
        {p.bonusEnd, "bonus_end", I},
        {p.bonusLosing, "bonus_losing", R},
        {p.bonusWinClaim, "bonus_win_claim", R},
        {p.bonusLoseClaim, "bonus_lose_claim", R},
        {p.rewardClaim, "reward_claim", R},
        {p.rewardResource, "reward_resource", R},
        {p.rewardLoseIt, "reward_loseit", I},
        {p.chestResource, "chest_resource", R},
        {p.chestLoseIt, "chest_loseit", I},
        {p.luckyAgain, "lucky_again", R},
        {p.luckyLoseIt, "lucky_LoseIt", I},
        {p.shopItem, "shop_item", R},
        {p.shopResource, "shop_resource", R},
        {p.campaignMid, "campaign_mid", I},
        {p.bonusLevel, "bonus_level", R},
        {p.challengePlay, "challenge_play", R},
    };
    ASSERT_EQ(std::size(places), 29u);
    std::set<std::string> names;
    for (const auto& entry : places) {
        EXPECT_EQ(entry.place.name, entry.name);
        EXPECT_EQ(entry.place.type, entry.type) << entry.name;
        EXPECT_GE(entry.place.reward, 0) << entry.name;
        names.insert(entry.place.name);
    }
    EXPECT_EQ(names.size(), 29u);
    // Its reward is the coin value of the lucky spin's fallback prize.
    EXPECT_GT(p.luckyAgain.reward, 0);
    EXPECT_GT(p.shopResource.reward, 0);
}

} // namespace
} // namespace Orra
