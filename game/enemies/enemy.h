#pragma once
// Enemies: the base every enemy kind shares (its template number, station, key and group, the damage
// it takes), the registry of the enemies set up in the level, and the kinds the Enemies/ and
// BossFights/ templates carry. Movement, vision and attacks come with later work.
//
// Death: OnDie marks the enemy dead, raises Enemy::OnAnyDied() (the playground counts it; it sits in
// the layer above and subscribes) and destroys the enemy kDestroyDelay seconds later. Main thread only.

#include <vector>

#include "game/enemies/mortal_object.h"
#include "game/enemies/session_point.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace Orra {

class Enemy : public MortalObject {
public:
    static constexpr float kDestroyDelay = 0.5f; // seconds from death to the object's destruction

    float playerDamageValue = 10; // health the robot loses per attack
    float damageValue = 50;       // health this enemy loses per hit
    ENG_FIELDS(playerDamageValue, damageValue)

    // The body was broken apart (or taken for it) once; a second weapon contact must not do it again.
    bool cracked = false;

    // Raised once per enemy death, after the enemy marked itself dead.
    static eng::Event<Enemy&>& OnAnyDied();

    // The enemies set up in the current level (placed ones and spawned ones), in set-up order. Entries
    // whose object was destroyed read empty; Clear empties the list.
    static std::vector<eng::Ref<Enemy>>& All();
    // The live entries of All().
    static std::vector<Enemy*> AllAlive();
    static void ClearAll();

    // An enemy placed in the template itself: full health and a place in the registry.
    void Setup() override;
    // A spawned enemy: its template number, station (where it is placed), whether it drops a key and
    // its group, then Setup().
    virtual void Setup(int id, const SessionPoint& station, bool hasKey, int groupId);
    using MortalObject::Setup;

    // A hit: a negative `value` (a weapon of the robot) costs this enemy its own damageValue, any other
    // value that much. Ignored once dead.
    void Damage(float value, eng::Vector3 damagePosition) override;

    int TemplateId() const { return id_; }
    const SessionPoint& Station() const { return station_; }
    bool HasKey() const { return hasKey_; }
    int GroupId() const { return groupId_; }

    void OnDestroy() override;

protected:
    void OnDie() override;

private:
    SessionPoint station_;
    bool hasKey_ = false;
    int groupId_ = 0;
};

class MeleeEnemy : public Enemy {};

class RangeEnemy : public Enemy {
public:
    float bulletSpeed = 10;                 // metres per second
    int bulletId = 1;                       // bullet template number
    eng::Ref<eng::SceneObject> bulletPoint; // where bullets leave the weapon
    eng::Ref<eng::SceneObject> weapon;
    ENG_FIELDS(playerDamageValue, damageValue, bulletSpeed, bulletId, bulletPoint, weapon)
};

// The boss: a ranged enemy that moves between stations.
class BossFight : public RangeEnemy {
public:
    // Its template number and its stations (at least one), then Setup().
    void Setup(int id, const std::vector<SessionPoint>& points);
    const std::vector<SessionPoint>& Points() const { return points_; }
    using Enemy::Setup;

private:
    std::vector<SessionPoint> points_;
};

} // namespace Orra
