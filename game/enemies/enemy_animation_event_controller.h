#pragma once
// The relay between an enemy's clips and the enemy: the clips call "Kick" at the frame a melee strike
// lands and "WeaponShoot" at the frame of each shot (the names are fixed in the clip data), and the
// enemy listens to the two events. It sits on the animated object, the one with the Animator.

#include <string_view>

#include "framework/ui/base.h"
#include "platform/animation/animation_events.h"
#include "platform/core/event.h"

namespace Orra {

class EnemyAnimationEventController : public Torvik::Base, public eng::AnimationEventReceiver {
public:
    eng::Event<> OnWeaponShoot;
    eng::Event<> OnKicked;

    void Kick();
    void WeaponShoot();

    bool OnAnimationEvent(std::string_view function, const eng::AnimationEventArgs& args) override;
};

} // namespace Orra
