#pragma once
// Makes the gameplay components known to templates under their class names: the level root
// ("LevelConfig", "BonusLevelConfig"), the spawn points, "Playground", "Player", and the level pieces
// (elevator, dead zone, destructibles, doors, keys, coins, bullets, the decoration layout tool), the
// robot's weapons, vacuum, coin collector and its explosions.

#include "platform/resources/component_registry.h"

namespace Orra::play {

void Register(eng::ComponentRegistry& registry);

} // namespace Orra::play
