#include "game/config/rewards.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/config/config.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "tests/game/config/profile_fixture.h"

namespace {

using Orra::Profile;
using Orra::Rewards;
using Reward = Rewards::CustomRewardModel;
using Type = Reward::RewardType;

Reward Coin(int value) {
    return {Type::Coin, 0, value};
}
Reward Skin(int id) {
    return {Type::Skin, 0, id};
}

std::string Describe(const Reward& r) {
    switch (r.rewardType) {
    case Type::Coin:
        return "coin " + std::to_string(r.value);
    case Type::Skin:
        return "skin " + std::to_string(r.value);
    case Type::Empty:
        return "empty";
    }
    return "?";
}

std::vector<std::string> Describe(const std::vector<Reward>& rewards) {
    std::vector<std::string> out;
    out.reserve(rewards.size());
    for (const Reward& r : rewards) {
        out.push_back(Describe(r) + (r.cost != 0 ? " cost " + std::to_string(r.cost) : ""));
    }
    return out;
}

class RewardsTest : public Orra::testing::ProfileWorldTest {
protected:
    void Own(const std::vector<int>& skins) {
        for (int id : skins) {
            Infrastructure::Profile::Items::Add(Profile::SkinItem(id));
        }
    }
};

// --- Earned amounts ---

struct ResultCase {
    const char* type;
    const char* value;
    Orra::Info::Reward expected; // scores, gems, coins, keys
};

TEST_F(RewardsTest, AResultHoldsTheParsedValueInTheFieldOfItsKindOnly) {
    const ResultCase cases[] = {
        {"Coin", "10", {0, 0, 10, 0}},  {"Gem", "3", {0, 3, 0, 0}},   {"Key", "2", {0, 0, 0, 2}},
        {"Score", "75", {75, 0, 0, 0}}, {"Gem", "abc", {0, 0, 0, 0}}, {"Coin", " 12 ", {0, 0, 12, 0}},
        {"Coin", "12.5", {0, 0, 0, 0}}, {"Coin", "", {0, 0, 0, 0}},   {"Star", "5", {0, 0, 0, 0}},
        {"coin", "5", {0, 0, 0, 0}}, // kinds are matched exactly
    };
    for (const ResultCase& c : cases) {
        const Orra::Info::Reward r = Rewards::GetResult({c.type, c.value, 0});
        EXPECT_EQ(r.scores, c.expected.scores) << c.type << " \"" << c.value << "\"";
        EXPECT_EQ(r.gems, c.expected.gems) << c.type << " \"" << c.value << "\"";
        EXPECT_EQ(r.coins, c.expected.coins) << c.type << " \"" << c.value << "\"";
        EXPECT_EQ(r.keys, c.expected.keys) << c.type << " \"" << c.value << "\"";
    }
}

// --- First available ---

struct FirstAvailableCase {
    std::vector<Reward> list;
    std::vector<int> owned;
    int index;
    std::optional<std::string> expected;
};

TEST_F(RewardsTest, TheFirstAvailableRewardSkipsOwnedSkinsAndWrapsAroundOnce) {
    const FirstAvailableCase cases[] = {
        {{}, {}, 0, std::nullopt},
        {{Skin(1), Skin(2)}, {1, 2}, 0, std::nullopt},
        {{Coin(50), Skin(2), Coin(70)}, {2}, 1, "coin 70"},
        {{Skin(1), Coin(50), Skin(2)}, {1, 2}, 2, "coin 50"}, // past the end back to the start
        {{Coin(50), Skin(2)}, {}, 1, "skin 2"},
        {{Coin(50), Coin(60), Coin(70)}, {}, 7, "coin 60"},  // 7 mod 3
        {{Coin(50), Coin(60), Coin(70)}, {}, -1, "coin 70"}, // a wrapped stored position
    };
    for (const FirstAvailableCase& c : cases) {
        Infrastructure::Profile::Data().items.clear();
        Own(c.owned);
        const std::optional<Reward> found = Rewards::GetFirstAvailableReward(c.list, c.index);
        EXPECT_EQ(found ? std::optional<std::string>(Describe(*found)) : std::nullopt, c.expected)
            << "index " << c.index << " of " << c.list.size();
    }
}

// --- Daily rewards ---

struct DailyCase {
    const char* what;
    std::vector<Reward> sequence;
    std::vector<int> owned;
    int index;
    int days;
    std::vector<std::string> expected;
    int indexAfter;
};

TEST_F(RewardsTest, DailyRewardsFollowTheSequenceAndMoveThePositionOncePerCall) {
    const std::vector<Reward> sequence = {Coin(50), Skin(2), Coin(70)};
    const DailyCase cases[] = {
        {"owned skin skipped", sequence, {2}, 1, 2, {"coin 70", "coin 70"}, 2},
        {"wrap-around", sequence, {2}, 2, 3, {"coin 70", "coin 50", "coin 70"}, 3},
        {"skin not owned yet", sequence, {}, 1, 1, {"skin 2"}, 2},
        {"empty sequence", {}, {}, 0, 2, {"coin 200", "coin 200"}, 0},
        {"only owned skins", {Skin(1), Skin(2)}, {1, 2}, 4, 2, {"coin 200", "coin 200"}, 4},
        {"no days", sequence, {}, 1, 0, {}, 1},
    };
    for (const DailyCase& c : cases) {
        Infrastructure::Profile::Data().items.clear();
        Own(c.owned);
        Orra::Config::Rewards().dailyRewards = c.sequence;
        Profile::SetDailyAwardIndex(c.index);

        EXPECT_EQ(Describe(Rewards::GetDailyRewards(c.days)), c.expected) << c.what;
        EXPECT_EQ(Profile::DailyAwardIndex(), c.indexAfter) << c.what;
    }
}

// --- Lucky spin ---

TEST_F(RewardsTest, LuckySpinsWalkTheirOwnSequenceWithoutMovingTheDailyPosition) {
    Orra::Config::Rewards().luckySpinRewards = {Skin(3), Coin(40)};
    Orra::Config::Rewards().dailyRewards = {Coin(5)};
    Profile::SetDailyAwardIndex(6);

    EXPECT_EQ(Describe(Rewards::GetLuckySpinReward()), "skin 3");
    Profile::UnlockSkin(3);
    EXPECT_EQ(Describe(Rewards::GetLuckySpinReward()), "coin 40");
    EXPECT_EQ(Describe(Rewards::GetLuckySpinReward()), "coin 40"); // back at the owned skin
    EXPECT_EQ(Profile::LuckySpinAwardIndex(), 3);
    EXPECT_EQ(Profile::DailyAwardIndex(), 6);

    Rewards::GetDailyRewards(1);
    EXPECT_EQ(Profile::LuckySpinAwardIndex(), 3);
}

TEST_F(RewardsTest, WithNothingLeftToGiveTheLuckySpinPaysTheLuckyAgainReward) {
    Orra::Config::CustomAdPlaces().luckyAgain.reward = 25;
    for (const std::vector<Reward>& sequence : {std::vector<Reward>{}, std::vector<Reward>{Skin(1)}}) {
        Own({1});
        Orra::Config::Rewards().luckySpinRewards = sequence;
        Profile::SetLuckySpinAwardIndex(2);

        const Reward reward = Rewards::GetLuckySpinReward();
        EXPECT_EQ(Describe(reward), "coin 25") << sequence.size() << " entries";
        EXPECT_EQ(reward.cost, 0);
        EXPECT_EQ(Profile::LuckySpinAwardIndex(), 2);
    }
}

} // namespace
