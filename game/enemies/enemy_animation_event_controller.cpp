/*
 * Turns function names called by animation clips into the events OnKicked and OnWeaponShoot.
 */
#include "game/enemies/enemy_animation_event_controller.h"

namespace Orra {

void EnemyAnimationEventController::Kick() {
    OnKicked.SafeInvoke();
}

void EnemyAnimationEventController::WeaponShoot() {
    OnWeaponShoot.SafeInvoke();
}

bool EnemyAnimationEventController::OnAnimationEvent(std::string_view function, const eng::AnimationEventArgs& args) {
    // Built once and shared by all relays; a new clip function needs its own entry here.
    static const eng::AnimationEventMethods<EnemyAnimationEventController> kMethods{
        {"Kick", &EnemyAnimationEventController::Kick},
        {"WeaponShoot", &EnemyAnimationEventController::WeaponShoot},
    };
    return kMethods.Call(*this, function, args);
}

} // namespace Orra
