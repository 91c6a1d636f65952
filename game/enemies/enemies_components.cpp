/*
 * Binds each enemy component class to the string key under which the component registry knows it,
 * so that templates can create it by name.
 */
#include "game/enemies/enemies_components.h"

#include "game/enemies/body_part.h"
#include "game/enemies/enemy.h"
#include "game/enemies/enemy_animation_event_controller.h"
#include "game/enemies/field_of_view.h"
#include "game/enemies/hp_bar.h"
#include "game/enemies/movement.h"
#include "game/enemies/navigator.h"
#include "game/enemies/vision.h"
#include "game/enemies/vision_indicator.h"

namespace Orra::enemies {

// The string, not the C++ name, is what templates refer to: a class can be renamed freely while
// its string stays, but changing a string breaks the templates that use it.
void Register(eng::ComponentRegistry& registry) {
    registry.Register<MeleeEnemy>("MeleeEnemy");
    registry.Register<RangeEnemy>("RangeEnemy");
    registry.Register<BossFight>("BossFight");
    registry.Register<EnemyAnimationEventController>("EnemyAnimationEventController");
    registry.Register<BodyPart>("BodyPart");
    registry.Register<Navigator>("Navigator");
    registry.Register<HPBar>("HPBar");
    registry.Register<Vision>("Vision");
    registry.Register<VisionIndicator>("VisionIndicator");
    registry.Register<FieldOfView>("FieldOfView");
    registry.Register<Movement>("Movement");
}

} // namespace Orra::enemies
