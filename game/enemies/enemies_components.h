#pragma once
// Makes the enemies' components known to templates under their class names: "MeleeEnemy",
// "RangeEnemy", "BossFight", "EnemyAnimationEventController", "Navigator".

#include "platform/resources/component_registry.h"

namespace Orra::enemies {

void Register(eng::ComponentRegistry& registry);

} // namespace Orra::enemies
