#pragma once
// A small reward as designers write it: a currency name and an amount, both texts (the amount is read
// as a number where it is paid out), plus a life count the reward screens may use.

#include <cstdint>
#include <string>

#include "platform/data/fields.h"

namespace Infrastructure {

struct RewardModel {
    std::string type;  // "Gem", "Key", "Coin" or "Score"
    std::string value; // the amount as decimal text
    std::int32_t life = 0;
    ENG_FIELDS(type, value, life)

    bool IsGem() const { return type == "Gem"; }
    bool IsKey() const { return type == "Key"; }
    bool IsCoin() const { return type == "Coin"; }
    bool IsScore() const { return type == "Score"; }
};

} // namespace Infrastructure
