#include "game/enemies/mortal_object.h"

#include <algorithm>

#include "game/enemies/hp_bar.h"

namespace Orra {

HPBar* MortalObject::GetHPBar() const {
    return hpBar_.Get();
}

void MortalObject::SetHPBar(HPBar* bar) {
    hpBar_ = bar;
}

void MortalObject::Heal(float amount) {
    if (amount > 0) {
        health_ = std::min(kMaxHealth, health_ + amount);
    }
}

void MortalObject::TakeDamage(float amount) {
    if (amount > 0) {
        health_ = std::max(0.0f, health_ - amount);
    }
}

} // namespace Orra
