#pragma once
// Power-ups: the kinds and their definition assets ("PowerUps/<Name>_<type>.json"). What each kind
// does is applied by the playground; `value` means something different per kind.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data/fields.h"

namespace Orra {

enum class PowerUpType : std::int32_t {
    ExtraLife = 0,   // one automatic revive
    Heal = 1,        // value: health points, capped at 100
    Gun = 2,         // the playing screen offers the gun switch
    Laser = 3,       // recorded only
    Speed = 4,       // value: speed multiplier
    Money = 5,       // value: coins the card pays
    Rage = 6,        // value: speed multiplier, and rage mode
    Blindness = 7,   // value: percent of vision range enemies lose
    FrontCamera = 8, // the camera follows behind the robot
};

// "ExtraLife", "Heal", ... ; "PowerUpType(<n>)" for a value without a name.
std::string PowerUpTypeName(PowerUpType type);

struct PowerUpConfig {
    PowerUpType type = PowerUpType::ExtraLife;
    std::string powerUpName; // shown on the card and logged
    float value = 0;
    std::int32_t price = 100; // coins
    std::string icon;         // the card's sprite, "Sprites/<name>"; empty keeps the template's picture
    ENG_FIELDS(type, powerUpName, value, price, icon)
};

} // namespace Orra
