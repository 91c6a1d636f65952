#pragma once
// The health base of the robot and the enemies: health from 0 to 100.

#include "framework/ui/base.h"
#include "platform/core/object.h"

namespace Orra {

class HPBar;

class MortalObject : public Torvik::Base {
public:
    static constexpr float kMaxHealth = 100;

    float Health() const { return health_; }
    bool IsDead() const { return health_ <= 0; }
    // Ready to take part in a level: full health. Subclasses add their own set-up.
    virtual void Setup() { health_ = kMaxHealth; }
    // Adds health, never above kMaxHealth; negative amounts are ignored.
    void Heal(float amount);
    // Takes health away, never below 0; negative amounts are ignored.
    void TakeDamage(float amount);

    // The bar that shows this object's health (none: nothing shows it).
    HPBar* GetHPBar() const;
    void SetHPBar(HPBar* bar);

protected:
    float health_ = kMaxHealth;
    eng::Ref<HPBar> hpBar_;
};

} // namespace Orra
