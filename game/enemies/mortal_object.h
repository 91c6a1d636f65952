#pragma once
// The health base of the robot and the enemies: health from 0 to 100, the events that report it and
// the bar that shows it.
//
// SetHP clamps to [0, kMaxHealth], stores, raises onDie whenever the stored value is 0 (every time such
// a value is set, so a second 0 raises it again), then onHpChange with the stored value. Setup()
// subscribes the object's own OnHpChange, OnDie and OnDamage to the three events before anyone else,
// so the object's own reaction always runs first; destroying the object unsubscribes them. The base
// OnDie only logs: onDie is raised by SetHP alone, never from OnDie, which would recurse.
//
// `isDead` belongs to the subclasses: the robot and the enemies set it in their OnDie and clear it when
// they come back. Main thread only.

#include "framework/ui/base.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace Orra {

class HPBar;

class MortalObject : public Torvik::Base {
public:
    static constexpr float kMaxHealth = 100;

    bool isDead = false;
    eng::Event<float> onHpChange; // the new health
    eng::Event<> onDie;
    eng::Event<float> onDamage; // the value passed to Damage

    float HP() const { return hp_; }
    void SetHP(float value);
    // The same as HP(), for callers that read the robot's health.
    float Health() const { return hp_; }
    bool IsDead() const { return isDead; }

    // Subscribes the own reactions and sets full health. Subclasses add their own set-up.
    virtual void Setup();
    // Template number `id`, placed at the world pose, then Setup().
    virtual MortalObject* Setup(int id, eng::Vector3 position, eng::Quaternion rotation);

    // Logs the value, raises onDamage(value), then HP = HP - value (a negative value heals).
    virtual void Damage(float value, eng::Vector3 damagePosition);
    // Adds health, never above kMaxHealth; negative amounts are ignored.
    void Heal(float amount);

    // The bar that shows this object's health: the one set, else the first among the object and its
    // children (looked up while there is none); none: nothing shows it.
    HPBar* GetHPBar() const;
    void SetHPBar(HPBar* bar);
    // Shows HP / kMaxHealth on the bar, if there is one.
    void UpdateHPBar();

    void OnDestroy() override;

protected:
    virtual void OnDamage(float damageValue);
    virtual void OnDie();
    virtual void OnHpChange(float newHP);

    int id_ = 0; // template number

private:
    float hp_ = kMaxHealth;
    mutable eng::Ref<HPBar> hpBar_; // found on use, so also by const readers
    eng::Subscription ownHpChange_, ownDie_, ownDamage_;
};

} // namespace Orra
