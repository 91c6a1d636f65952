#pragma once
// The reward sequences of the daily reward and the lucky spin, and how a designer's reward record
// becomes earned amounts. Owned skins are skipped: a sequence never offers a skin twice.
//
// Main thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/data/fields.h"
#include "services/presenter/reward_model.h"

namespace Orra {

namespace Info {
struct Reward;
} // namespace Info

class Rewards {
public:
    struct CustomRewardModel {
        enum class RewardType : std::int32_t { Coin = 0, Skin = 1, Empty = 2 };
        RewardType rewardType = RewardType::Coin;
        std::int32_t cost = 0;
        std::int32_t value = 200; // coins for Coin, the skin number for Skin
        ENG_FIELDS(rewardType, cost, value)
    };

    // The amounts a reward record stands for: its value text read as an integer (0 when it does not
    // parse) in the field of its kind; an unknown kind earns nothing.
    static Info::Reward GetResult(const Infrastructure::RewardModel& model);
    // `rewardDays` rewards from the daily sequence, starting at the stored daily position; the
    // position moves on by one per call when the first of them was found.
    static std::vector<CustomRewardModel> GetDailyRewards(int rewardDays);
    // The next lucky-spin reward (the position moves on by one), or coins worth the "lucky_again"
    // place's reward when the sequence has nothing left to give.
    static CustomRewardModel GetLuckySpinReward();
    // The first entry from `currentIndex` on (wrapping around, at most one lap; a negative index
    // counts back from the end) that is not a skin the player owns; none for an empty list or one of
    // owned skins only.
    static std::optional<CustomRewardModel> GetFirstAvailableReward(const std::vector<CustomRewardModel>& list,
                                                                    int currentIndex);
};

} // namespace Orra
