#pragma once
// The robot's weapons and the bullets the robot and ranged enemies fire.
//
// Blade: a trigger child of the robot, out in Killer mode. Every contact vibrates the phone; an enemy
// touched is attacked by the robot, and a dead one not yet broken is taken (kill event, "blade"
// sound); a destructible touched is shattered by the robot's ExplodeSystem after
// StaticData().destructDelay seconds in campaign levels, at once in the others, and counted (1
// exploded object, the reported fragments as shredded ones). The blade hides itself when the robot
// dies. A pending shatter belongs to the blade: it is dropped if the blade goes away first.
//
// Gun: switched by the robot. Arming takes kArmSeconds; each SetActive cancels the arming still
// pending and stops the firing routine, so at most one routine ever fires, and none while the switch
// is off. Armed, it shows the laser and, every `delay` seconds, casts its aim ray: on an enemy or a
// destructible it fires a pair, muzzle 0 then muzzle 1 kPairGapSeconds later, at the hit point. It
// fires only while the robot is alive and the level is being played.
//
// Bullet: a trigger that flies from its muzzle toward a point. On contact (its rules in the .cpp):
// the robot is damaged by a bullet that does not belong to it, an enemy is attacked by the robot, a
// destructible is shattered, and the bullet is destroyed; anything else lets it fly on. A bullet never
// hits the enemy whose weapon fired it. It removes itself `lifetime` seconds after it starts.
//
// Main thread only.

#include <optional>
#include <vector>

#include "framework/ui/base.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"
#include "platform/math/vector.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/ui_event.h"

namespace eng {
class Collider;
class Rigidbody;
} // namespace eng

namespace Orra {

class Enemy;
class Player;

class Blade : public Torvik::Base {
public:
    eng::UiEvent<> _onExplodeObject;
    eng::UiEvent<> _onKillEnemy;
    ENG_FIELDS(_onExplodeObject, _onKillEnemy)

    void Start() override;
    void OnTriggerEnter(eng::Collider& other) override;

private:
    Player* Robot() const;
    eng::Subscription robotDied_;
};

class Gun : public Torvik::Base {
public:
    static constexpr float kArmSeconds = 1;
    static constexpr float kFireDelay = 0.25f;     // seconds between two aims
    static constexpr float kPairGapSeconds = 0.1f; // between the two bullets of a pair
    static constexpr float kRange = 100;           // metres

    std::vector<eng::Ref<eng::SceneObject>> firePoints; // 0 and 1: the muzzles
    int bulletId = 0;                                   // bullet template number
    int bulletSpeed = 50; // launch force, newtons over one fixed step (20 m/s for a 0.05 kg bullet at 50 Hz)
    eng::Ref<eng::SceneObject> laser;      // the aiming beam: a unit cube under laserPoint, stretched to each aim
    eng::Ref<eng::SceneObject> laserPoint; // origin and direction of the aim ray
    ENG_FIELDS(firePoints, bulletId, bulletSpeed, laser, laserPoint)

    std::optional<eng::RaycastHit> hit; // the last aim
    eng::RoutineHandle shootingRoutine;

    void SetActive(bool active);
    // The aim ray against the Default, Obstacle (the levels' walls and furniture) and Enemy layers,
    // triggers ignored.
    std::optional<eng::RaycastHit> Raycast() const;
    // The last aim hit an enemy or a destructible.
    bool ValidObject() const;
    eng::Routine ShootingRoutine(float delay);

    // Stretches the laser from its point to the last aim's hit, or kRange ahead without one.
    void UpdateLaser();
    // The firing routine runs (it may be between two aims).
    bool Firing() const;
    bool Arming() const;

private:
    void Fire(int muzzle, eng::Vector3 target);
    bool MayFire() const;

    eng::RoutineHandle arming_;
};

class Bullet : public Torvik::Base {
public:
    float lifetime = 5; // seconds before a bullet that hit nothing relevant removes itself
    ENG_FIELDS(lifetime)

    eng::Ref<eng::Rigidbody> rigidBody;
    float damageValue = 0;
    bool ignorePlayer = false; // the robot's own bullet

    // Placed at `bulletPoint`, facing `targetPosition` (world up), pushed by forward × `force` for one
    // fixed step.
    Bullet* Setup(const eng::SceneObject& bulletPoint, eng::Vector3 targetPosition, float force, float damage,
                  bool playerOwned);

    void Start() override;
    void OnTriggerEnter(eng::Collider& other) override;

private:
    eng::Ref<Enemy> shooter_;
};

// Relays an animation's "shoot" moment to an authored event.
class GunshotEventCaller : public Torvik::Base {
public:
    eng::UiEvent<> targetEvent;
    ENG_FIELDS(targetEvent)

    void OnShoot();
};

} // namespace Orra
