#include "game/config/rewards.h"

#include <cstddef>
#include <cstdint>

#include "framework/helpers/basic_ex.h"
#include "game/config/config.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"

namespace Orra {

namespace {

using RewardType = Rewards::CustomRewardModel::RewardType;

// The list position for a sequence position: a stored position grows without bound, and one that
// went negative (a wrapped counter) still lands inside the list.
std::size_t Wrap(std::int64_t position, std::size_t count) {
    const auto n = static_cast<std::int64_t>(count);
    const std::int64_t r = position % n;
    return static_cast<std::size_t>(r < 0 ? r + n : r);
}

bool IsOwnedSkin(const Rewards::CustomRewardModel& reward) {
    return reward.rewardType == RewardType::Skin && Profile::HasSkin(reward.value);
}

std::optional<Rewards::CustomRewardModel> FirstAvailable(const std::vector<Rewards::CustomRewardModel>& list,
                                                         std::int64_t start) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Rewards::CustomRewardModel& candidate = list[Wrap(start + static_cast<std::int64_t>(i), list.size())];
        if (!IsOwnedSkin(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace

Info::Reward Rewards::GetResult(const Infrastructure::RewardModel& model) {
    Info::Reward result;
    const int amount = Torvik::BasicEx::ToInt(std::string_view(model.value), 0);
    if (model.IsGem()) {
        result.gems = amount;
    } else if (model.IsKey()) {
        result.keys = amount;
    } else if (model.IsCoin()) {
        result.coins = amount;
    } else if (model.IsScore()) {
        result.scores = amount;
    }
    return result;
}

std::optional<Rewards::CustomRewardModel> Rewards::GetFirstAvailableReward(const std::vector<CustomRewardModel>& list,
                                                                           int currentIndex) {
    return FirstAvailable(list, currentIndex);
}

std::vector<Rewards::CustomRewardModel> Rewards::GetDailyRewards(int rewardDays) {
    const std::vector<CustomRewardModel>& sequence = Config::Rewards().dailyRewards;
    const std::int64_t start = Profile::DailyAwardIndex();
    std::vector<CustomRewardModel> rewards;
    for (int i = 0; i < rewardDays; ++i) {
        std::optional<CustomRewardModel> reward = FirstAvailable(sequence, start + i);
        if (i == 0 && reward) {
            ++Profile::Data().dailyAwardIndex; // once per call, however many days are shown
        }
        rewards.push_back(reward.value_or(CustomRewardModel{}));
    }
    return rewards;
}

Rewards::CustomRewardModel Rewards::GetLuckySpinReward() {
    if (std::optional<CustomRewardModel> reward =
            FirstAvailable(Config::Rewards().luckySpinRewards, Profile::LuckySpinAwardIndex())) {
        ++Profile::Data().luckySpinAwardIndex;
        return *reward;
    }
    CustomRewardModel coins;
    coins.rewardType = RewardType::Coin;
    coins.cost = 0;
    coins.value = Config::CustomAdPlaces().luckyAgain.reward;
    return coins;
}

} // namespace Orra
