#include "game/enemies/enemies_components.h"

#include "game/enemies/enemy.h"
#include "game/enemies/hp_bar.h"
#include "game/enemies/movement.h"
#include "game/enemies/navigator.h"

namespace Orra::enemies {

void Register(eng::ComponentRegistry& registry) {
    registry.Register<MeleeEnemy>("MeleeEnemy");
    registry.Register<RangeEnemy>("RangeEnemy");
    registry.Register<BossFight>("BossFight");
    registry.Register<Navigator>("Navigator");
    registry.Register<HPBar>("HPBar");
    registry.Register<Movement>("Movement");
}

} // namespace Orra::enemies
