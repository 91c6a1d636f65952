#include "game/config/power_up.h"

#include <array>

namespace Orra {

std::string PowerUpTypeName(PowerUpType type) {
    static constexpr std::array<std::string_view, 9> kNames = {"ExtraLife", "Heal", "Gun",       "Laser",      "Speed",
                                                               "Money",     "Rage", "Blindness", "FrontCamera"};
    const auto index = static_cast<std::int32_t>(type);
    if (index >= 0 && index < static_cast<std::int32_t>(kNames.size())) {
        return std::string(kNames[static_cast<std::size_t>(index)]);
    }
    return "PowerUpType(" + std::to_string(index) + ")";
}

} // namespace Orra
