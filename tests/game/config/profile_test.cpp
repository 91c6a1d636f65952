#include "game/config/profile.h"

#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/config/analytics.h"
#include "game/config/config.h"
#include "platform/core/startup.h"
#include "platform/core/world.h"
#include "services/profile/profile.h"
#include "tests/game/config/profile_fixture.h"

namespace {

using Orra::Profile;
using Orra::ProfileModel;
using Orra::testing::ProfileWorldTest;
using Base = Infrastructure::Profile;

class GameProfileTest : public ProfileWorldTest {
protected:
    ~GameProfileTest() override { Torvik::CryptoInt::SetKeyGenerator({}); }

    void SetBonusRule(int minLevel, int interval) {
        Orra::Config::StaticData().bonus.minLevel = minLevel;
        Orra::Config::StaticData().bonus.interval = interval;
    }
};

// --- Registration ---

TEST(GameProfileRegistration, DataThrowsUntilTheStartUpHookRegistersTheRecordAndRegisteringAgainKeepsIt) {
    eng::testing::HeadlessWorld headless;
    EXPECT_THROW(Profile::Data(), std::logic_error);

    Profile::RegisterStartupHooks();
    ASSERT_EQ(eng::Startup::HookCount(eng::StartupPhase::BeforeSceneLoad), 1u);
    eng::Startup::Run(eng::StartupPhase::BeforeSceneLoad);
    Profile::SetCurrentLevel(6);

    Profile::Initialize(); // a second registration would replace the record by a fresh one
    EXPECT_EQ(Profile::CurrentLevel(), 6);
    EXPECT_EQ(Base::Data().TypeName(), "ProfileModel");
}

TEST(GameProfileRegistration, ResettingTheStaticsAllowsRegisteringAgain) {
    eng::testing::HeadlessWorld headless;
    Profile::Initialize();
    eng::World::ResetStatics(); // the infrastructure record is a plain one again
    Profile::Initialize();
    EXPECT_NO_THROW(Profile::Data());
}

// --- Bonus rule ---

struct BonusAsk {
    int level;
    bool offered;
};

TEST_F(GameProfileTest, ABonusLevelIsOfferedOnceAndTheLatchReArmsOnANonQualifyingLevel) {
    SetBonusRule(5, 3);
    // Level 2 is 3 below minLevel: a multiple of the interval, but below the first bonus level.
    const BonusAsk asks[] = {{2, false}, {5, true},  {5, false}, {6, false}, {8, true},
                             {8, false}, {9, false}, {11, true}, {11, false}};
    for (const BonusAsk& ask : asks) {
        Base::SetLevel(ask.level);
        EXPECT_EQ(Profile::IsBonusLevel(), ask.offered) << "level " << ask.level;
    }
}

TEST_F(GameProfileTest, WithoutAPositiveIntervalOnlyTheMinimumLevelIsABonusLevel) {
    for (int interval : {0, -2}) {
        SetBonusRule(5, interval);
        Profile::Data().bonusFlag = false;
        const BonusAsk asks[] = {{3, false}, {5, true}, {5, false}, {6, false}, {7, false}, {5, true}};
        for (const BonusAsk& ask : asks) {
            Base::SetLevel(ask.level);
            EXPECT_EQ(Profile::IsBonusLevel(), ask.offered) << "interval " << interval << ", level " << ask.level;
        }
    }
}

// --- Analytics level counter ---

TEST_F(GameProfileTest, ALostLevelReportsTheSameNumberOnRetryAndAWinMovesTheNextStartOn) {
    EXPECT_EQ(Profile::CountLevelStart(), 1); // first level
    EXPECT_EQ(Profile::CountLevelStart(), 1); // lost, tried again
    Profile::CountLevelWin();
    EXPECT_FALSE(Profile::CurrentLevelFlag());
    EXPECT_EQ(Profile::CountLevelStart(), 2); // the next level
    EXPECT_TRUE(Profile::CurrentLevelFlag());
    EXPECT_EQ(Profile::CurrentLevel(), 2);
}

// --- Skins ---

TEST_F(GameProfileTest, UnlockingAnOwnedSkinStillLogsTheEventButAddsNothing) {
    EXPECT_TRUE(Profile::UnlockSkin(4));
    EXPECT_FALSE(Profile::UnlockSkin(4));

    EXPECT_TRUE(Profile::HasSkin(4));
    EXPECT_FALSE(Profile::HasSkin(40));
    ASSERT_EQ(Base::Data().items.size(), 1u);
    EXPECT_EQ(Base::Data().items[0].sku, "Skin_4");
    const auto events = Events("unlock_skin");
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events) {
        EXPECT_EQ(e.providers, "firebase");
        const std::vector<std::string> keys = Keys(e.json);
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys.front(), "skin_id");
        EXPECT_EQ(Parsed(e.json).Find("skin_id")->AsInt64(), 4);
        EXPECT_NE(Parsed(e.json).Find("session_number"), nullptr) << "default parameters are appended";
    }
}

TEST_F(GameProfileTest, WearingASkinStoresItAndLogsUseSkin) {
    Profile::SetSkinId(3);
    EXPECT_EQ(Profile::SkinId(), 3);
    const auto events = Events("use_skin");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Parsed(events[0].json).Find("skin_id")->AsInt64(), 3);
    EXPECT_NE(Parsed(events[0].json).Find("internet"), nullptr) << "default parameters are appended";
}

// --- First-time events ---

struct FirstTimeCase {
    bool (*send)();
    const char* eventName;
    bool Orra::Model::FTUE::*flag;
};

TEST_F(GameProfileTest, EachFirstTimeEventIsSentOncePerProfileWithoutParameters) {
    using F = Orra::Model::FTUE;
    using A = Orra::Analytics;
    const FirstTimeCase cases[] = {
        {&A::FirstKill, "FTUE_first_kill", &F::firstKill},
        {&A::FirstLose, "FTUE_first_lose", &F::firstLose},
        {&A::FirstDestruction, "FTUE_first_destruction", &F::firstDestruction},
        {&A::FirstDamage, "FTUE_first_damage", &F::firstDamage},
        {&A::FirstClean, "FTUE_first_clean", &F::firstClean},
        {&A::FirstPowerUp, "FTUE_first_power_up", &F::firstPower_up},
        {&A::FirstToggle, "FTUE_first_toggle", &F::firstToggle},
        {&A::FirstGetKey, "FTUE_get_key", &F::firstGetKey},
        {&A::FirstUseKey, "FTUE_use_key", &F::firstUseKey},
    };
    for (const FirstTimeCase& c : cases) {
        EXPECT_TRUE(c.send()) << c.eventName;
        EXPECT_FALSE(c.send()) << c.eventName;
        EXPECT_TRUE(Profile::FirstTime().*c.flag) << c.eventName;
        const auto events = Events(c.eventName);
        ASSERT_EQ(events.size(), 1u) << c.eventName;
        EXPECT_EQ(events[0].providers, "firebase");
        EXPECT_EQ(events[0].json, "{}");
    }
    EXPECT_EQ(Events().size(), std::size(cases)) << "each helper sends only its own event";
}

TEST_F(GameProfileTest, AFlagAlreadySetInTheStoredProfileSendsNothing) {
    Profile::FirstTime().firstKill = true;
    EXPECT_FALSE(Orra::Analytics::FirstKill());
    EXPECT_TRUE(Events().empty());
}

TEST_F(GameProfileTest, TheYoutubeButtonSendsAPlainEvent) {
    Orra::Analytics::YoutubeButtonClicked();
    const auto events = Events("youtube_clicked");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].json, "{}");
}

// --- Stored form ---

TEST_F(GameProfileTest, TheRecordWritesTheBaseFieldsFirstThenTheGameFieldsWithProtectedCounters) {
    Torvik::CryptoInt::SetKeyGenerator([] { return 5; });
    ProfileModel model;
    model.firstTime.firstClean = true;

    const std::string json = model.ToJsonText();
    EXPECT_EQ(Infrastructure::testing::MemberNames(json), Orra::testing::GameRecordFields());

    // With key 5: v = 5 + (value ^ 5), so 0 -> 10, 1 -> 9 and 10 -> 20.
    const std::string zero = R"({"k":5,"v":10,"c":0})";
    const auto members = Infrastructure::testing::MemberTexts(json);
    const std::pair<const char*, std::string> expected[] = {
        {"playerHp", "100.0"},
        {"skinId", zero},
        {"firstTime", R"({"firstKill":false,"firstLose":false,"firstDestruction":false,"firstDamage":false,)"
                      R"("firstClean":true,"firstPower_up":false,"firstToggle":false,"firstGetKey":false,)"
                      R"("firstUseKey":false})"},
        {"bonusTimes", R"({"k":5,"v":9,"c":1})"},
        {"bonusFlag", "false"},
        {"currentLevel", zero},
        {"currentLevelFlag", "false"},
        {"currentChallengeLevel", zero},
        {"dailyAwardIndex", zero},
        {"luckyLevel", R"({"k":5,"v":20,"c":10})"},
        {"youtube", "false"},
        {"luckySpinAwardIndex", zero},
    };
    for (const auto& [name, text] : expected) {
        ASSERT_TRUE(members.contains(name)) << name;
        EXPECT_EQ(members.at(name), text) << name;
    }
}

TEST_F(GameProfileTest, TheGameFieldsReadBackFromTheStoredText) {
    ProfileModel written;
    written.playerHp = 37.5f;
    written.skinId = 3;
    written.firstTime.firstToggle = true;
    written.bonusFlag = true;
    written.dailyAwardIndex = 4;
    written.luckySpinAwardIndex = 2;
    written.youtube = true;

    ProfileModel read;
    ASSERT_TRUE(read.ReadJson(Parsed(written.ToJsonText())));
    EXPECT_EQ(read.playerHp, 37.5f);
    EXPECT_EQ(read.skinId, 3);
    EXPECT_TRUE(read.firstTime.firstToggle);
    EXPECT_TRUE(read.bonusFlag);
    EXPECT_EQ(read.dailyAwardIndex, 4);
    EXPECT_EQ(read.luckySpinAwardIndex, 2);
    EXPECT_TRUE(read.youtube);
}

TEST_F(GameProfileTest, ARecordWrittenBeforeTheGameFieldsExistedReadsTheirDefaults) {
    // With key 5: sessions 3 is v 11, level 7 is v 7.
    const std::string old = R"({"version":1,"sessions":{"k":5,"v":11,"c":3},"level":{"k":5,"v":7,"c":7},)"
                            R"("instagram":true,"items":[{"sku":"Skin_0","time":9}],"values":[]})";
    ProfileModel read;
    ASSERT_TRUE(read.ReadJson(Parsed(old)));
    EXPECT_EQ(read.sessions, 3);
    EXPECT_EQ(read.level, 7);
    EXPECT_EQ(read.items.size(), 1u);

    EXPECT_EQ(read.playerHp, 100);
    EXPECT_EQ(read.skinId, 0);
    EXPECT_FALSE(read.firstTime.firstKill);
    EXPECT_EQ(read.bonusTimes, 1);
    EXPECT_EQ(read.luckyLevel, 10);
    EXPECT_EQ(read.luckySpinAwardIndex, 0);
    EXPECT_NE(read.bonusTimes.k, 0) << "a non-zero default is enciphered, not left all zero";
}

TEST_F(GameProfileTest, AProtectedCounterChangedInTheStoredTextReadsZero) {
    // skinId 3 with key 5 is {"k":5,"v":11,"c":3}; change either the value or the check.
    for (const char* tampered : {R"({"skinId":{"k":5,"v":12,"c":3}})", R"({"skinId":{"k":5,"v":11,"c":4}})"}) {
        ProfileModel read;
        ASSERT_TRUE(read.ReadJson(Parsed(tampered)));
        EXPECT_EQ(read.skinId, 0) << tampered;
    }
    ProfileModel intact;
    ASSERT_TRUE(intact.ReadJson(Parsed(R"({"skinId":{"k":5,"v":11,"c":3}})")));
    EXPECT_EQ(intact.skinId, 3);
}

TEST_F(GameProfileTest, TheCampaignLevelIsTheBaseRecordsCounter) {
    EXPECT_EQ(Profile::CampaignLevel(), 1);
    Profile::SetCampaignLevel(4);
    EXPECT_EQ(Base::Data().campainLevel, 4);
}

} // namespace
