#pragma once
// How alert an enemy's vision is; the values are stored in templates and logs.

#include <cstdint>

namespace Orra {

enum class VisionState : std::int32_t { None = 0, Idle = 1, Warning = 2, Attacking = 3 };

} // namespace Orra
