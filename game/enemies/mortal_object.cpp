/*
 * Damage and Heal both change health through SetHP, which stores it and raises the events. Setup
 * connects those events to the virtual reactions, and OnHpChange carries the new value to the bar.
 */
#include "game/enemies/mortal_object.h"

#include <algorithm>

#include "framework/helpers/composite_format.h"
#include "game/enemies/hp_bar.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"

namespace Orra {

void MortalObject::SetHP(float value) {
    hp_ = std::clamp(value, 0.0f, kMaxHealth);
    if (hp_ <= 0) {
        onDie.Invoke();
    }
    // The stored value is read again here: if an onDie listener restores health to 100, this
    // reports 100, not 0.
    onHpChange.Invoke(hp_);
}

void MortalObject::Setup() {
    ownHpChange_ = onHpChange.Subscribe([this](float hp) { OnHpChange(hp); });
    ownDie_ = onDie.Subscribe([this] { OnDie(); });
    ownDamage_ = onDamage.Subscribe([this](float value) { OnDamage(value); });
    // Comes after the subscriptions so that the starting value reaches the bar.
    SetHP(kMaxHealth);
}

MortalObject* MortalObject::Setup(int id, eng::Vector3 position, eng::Quaternion rotation) {
    id_ = id;
    Transform().SetPositionAndRotation(position, rotation);
    // This call is virtual, so a subclass's own set-up runs with the pose already in place.
    Setup();
    return this;
}

void MortalObject::Damage(float value, eng::Vector3 /*damagePosition*/) {
    eng::Log::Info(Torvik::CompositeFormat::Format("[Damage] value: {0}", {value}));
    // Listeners still see the old health. Damage of 50 at 30 health shows them 30, then SetHP
    // clamps -20 to 0.
    onDamage.Invoke(value);
    SetHP(HP() - value);
}

void MortalObject::Heal(float amount) {
    if (amount > 0) {
        SetHP(HP() + amount);
    }
}

HPBar* MortalObject::GetHPBar() const {
    if (!hpBar_.Alive()) {
        hpBar_ = SceneObject().GetComponentInChildren<HPBar>(true);
    }
    return hpBar_.Alive() ? hpBar_.Get() : nullptr;
}

void MortalObject::SetHPBar(HPBar* bar) {
    hpBar_ = bar;
}

void MortalObject::UpdateHPBar() {
    if (HPBar* bar = GetHPBar()) {
        bar->OnValueChange(HP() / kMaxHealth);
    }
}

void MortalObject::OnDamage(float /*damageValue*/) {
    eng::Log::Info(Name() + " Damaged.");
}

void MortalObject::OnDie() {
    eng::Log::Info(Name() + " Died.");
}

void MortalObject::OnHpChange(float /*newHP*/) {
    UpdateHPBar();
}

void MortalObject::OnDestroy() {
    ownHpChange_.Reset();
    ownDie_.Reset();
    ownDamage_.Reset();
}

} // namespace Orra
