#pragma once
// Enemies: the base every kind shares and the three kinds the Enemies/ and BossFights/ templates carry.
//
// An enemy ties together its Movement, its Vision and the Animator of its model. The kinds differ
// only in how they react to a change of the vision state and of the movement state, and in how they
// attack:
//
//   vision becomes   MeleeEnemy                      RangeEnemy                        BossFight
//   Attacking        alerts its group, runs at the   alerts its group, turns toward    turns toward the robot,
//                    vision's target (the robot      the robot, aims                   aims
//                    when alerted), strikes on catch
//   Warning          keeps running                   stops aiming; walks after the     stops aiming, stands
//                                                    robot once it had a target
//   Idle             patrols; the hit count resets   stops aiming, patrols             stops aiming, patrols
//
//   movement         animation                       vision cone on
//   Standing         Idle                            the Head node (it follows the head's animation)
//   OnPath           Walking                         the enemy's own node
//   Following        Running (Aiming for a ranged    the enemy's own node
//                    enemy that only turns)
//
// A melee enemy ignores every change away from Attacking: once it has attacked it keeps pursuing.
// Ranged enemies and the boss react only while the level is played (EnemyWorld::IsPlaying).
//
// Subscriptions are made by the Movement() and Vision() accessors on first use. Setup uses the
// movement first, so the enemy hears the movement's first state; that reaction hangs the cone and so
// subscribes the vision. An enemy placed in the level template gets the same full Setup at its own
// pose with no path (it stands), so it reacts like a spawned one.
//
// Damage: every hit costs the enemy its own damageValue, whatever the value passed (the robot passes
// -1). A melee enemy that is attacking shrugs off the first three hits; a boss is immune from a hit
// until it reached its next station, and its damageValue is 100 / stations + 1.
//
// Death (OnDie, once): a dying sound, the collider off, the key dropped, the cone back on the own
// node, Enemy::OnAnyDied() raised (the playground counts it), the log line, a blood stain through
// EnemyWorld::bloodStain, and the object destroyed at the end of the frame. Body parts come with the
// death effects.
//
// The registry holds weak handles to the enemies set up since the last Clear(); lookups skip the
// destroyed ones. A boss is not in it. Main thread only.

#include <functional>
#include <string_view>
#include <vector>

#include "game/enemies/enemy_world.h"
#include "game/enemies/mortal_object.h"
#include "game/enemies/movement.h"
#include "game/enemies/session_point.h"
#include "game/enemies/vision.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"
#include "platform/math/vector.h"
#include "platform/resources/asset_ref.h"
#include "platform/resources/template.h"

namespace eng {
class Animator;
}

namespace Orra {

class EnemyAnimationEventController;

// Written unchanged into the model's Animator as its int parameter "state".
enum class AnimationState : std::int32_t { Idle = 0, Walking = 1, Running = 2, Hitting = 3, Aiming = 4, Damaging = 5 };

class Enemy : public MortalObject {
public:
    static constexpr std::string_view ANIM_STATE_INT_KEY = "state";
    static constexpr float kStainLift = 0.02f; // metres above the enemy's feet where its blood lies

    AnimationState animationState = AnimationState::Idle; // the last state sent to the Animator
    eng::AssetRef<eng::Template> crackedObject;           // the shattered body the blade leaves (game/play)
    eng::Ref<eng::SceneObject> targetToAttack;            // none until the enemy attacks
    bool hasKey = false;                                  // drops a key on death
    bool isCracked = false;                               // the body was shattered once already
    float playerDamageValue = 10;                         // health the robot loses per attack
    float damageValue = 50;                               // health this enemy loses per hit
    ENG_FIELDS(playerDamageValue, damageValue, crackedObject)

    // Raised once per death, after the enemy marked itself dead.
    static eng::Event<Enemy&>& OnAnyDied();

    // --- The registry ---
    static void Add(Enemy& enemy);
    static void Clear();
    // The living enemies of group `groupId` in registry order, the caller included.
    static std::vector<Enemy*> GetEnemiesByGroup(int groupId);
    // Every living enemy in registry order.
    static std::vector<Enemy*> AllAlive();

    // A placed enemy: the full set-up below at its own pose, with no path, keeping hasKey and group.
    void Setup() override;
    // Called once by its spawn point: hasKey and group stored, placed at the station with full
    // health, the carried key shown or hidden, the movement set up on the station's path, and the
    // enemy added to the registry.
    virtual Enemy* Setup(int id, const SessionPoint& point, bool hasKey, int groupId);
    using MortalObject::Setup;

    int GroupId() const { return groupId_; }
    void SetGroupId(int groupId) { groupId_ = groupId; }
    int TemplateId() const { return id_; }
    const SessionPoint& Station() const { return station_; }

    // The components of the enemy's node or its descendants, found and subscribed on first use; null
    // when the enemy has none.
    Orra::Movement* Movement();
    Orra::Vision* Vision();
    // The first descendant named "Head" (direct children first, then depth first), cached; null when
    // there is none.
    eng::SceneObject* Head();
    EnemyAnimationEventController* AnimationEvents() const;

    // Sends `state` to the Animator when it differs from animationState.
    void SetAnimationState(AnimationState state);
    // Shows or hides the direct child "KeyFrame" (the key the enemy carries), when there is one.
    void SetActiveKeyFrame(bool active);
    // With hasKey: the key dropped at the enemy's position (EnemyWorld::spawnKey) and the carried one
    // hidden. Without: nothing.
    void SpawnKey();

    // Costs damageValue whatever `value` is; ignored once dead.
    void Damage(float value, eng::Vector3 damagePosition) override;
    virtual void Attack(EnemyTarget& player) = 0;

    void Awake() override;
    void OnDestroy() override;

protected:
    virtual void OnMovementStateChanged(MovementState state) = 0;
    // `previousState` is the state before the change; the new one is Vision()->State().
    virtual void OnVisionStateChanged(VisionState previousState) = 0;
    // Subscribes the kind to the relay found among the enemy's descendants when it wakes.
    virtual void ListenToAnimationEvents(EnemyAnimationEventController& relay) = 0;
    void OnDie() override;

    // The animation and the cone's place for a movement state; `following` is the pursuit's animation.
    void ShowMovement(MovementState state, AnimationState following);
    // Sets the movement's state, when there is a movement.
    void SetMovementState(MovementState state);
    // The cone on `node` (null: the own node), when there is a vision.
    void SetVisionParent(eng::SceneObject* node);
    // A blood stain raised `height` above the enemy, turned randomly about the vertical.
    void LeaveBloodStain(float height) const;
    void DisableCollider();

    eng::SubscriptionBag relay_;

private:
    // The first C on the enemy or below, cached, its state changes going to `react` from then on.
    template <class C, class React>
    C* Lazy(eng::Ref<C>& cache, eng::Subscription& subscription, React react);

    SessionPoint station_;
    int groupId_ = 0;
    eng::Ref<eng::SceneObject> head_;
    eng::Ref<eng::Animator> animator_;
    eng::Ref<Orra::Vision> vision_;
    eng::Ref<Orra::Movement> movement_;
    eng::Ref<EnemyAnimationEventController> relayComponent_;
    eng::Subscription movementChanged_, visionChanged_;
};

class MeleeEnemy : public Enemy {
public:
    static constexpr int kImmuneHits = 3;         // hits shrugged off while attacking
    static constexpr float kStrikeSeconds = 0.5f; // from a catch to the next one counting

    int damageCount = 0; // hits taken while attacking

    // While attacking, the first kImmuneHits hits do nothing; the later ones cost damageValue.
    void Damage(float value, eng::Vector3 damagePosition) override;
    // The robot loses playerDamageValue, struck from the enemy's position.
    void Attack(EnemyTarget& player) override;

protected:
    void OnMovementStateChanged(MovementState state) override;
    void OnVisionStateChanged(VisionState previousState) override;
    void ListenToAnimationEvents(EnemyAnimationEventController& relay) override;

private:
    void AlertGroup();
    void OnTargetCaught();
};

class RangeEnemy : public Enemy {
public:
    float bulletSpeed = 10;                 // launch force of its bullets
    int bulletId = 1;                       // bullet template number
    eng::Ref<eng::SceneObject> bulletPoint; // the muzzle; it lies outside the enemy's collider
    eng::Ref<eng::SceneObject> weapon;      // the gun model, removed on death
    ENG_FIELDS(playerDamageValue, damageValue, crackedObject, bulletSpeed, bulletId, bulletPoint, weapon)

    eng::RoutineHandle attackRoutine; // the aiming routine, or empty

    // Bullet bulletId from the muzzle toward the robot's position (EnemyWorld::shoot).
    void Attack(EnemyTarget& player) override;

protected:
    void OnMovementStateChanged(MovementState state) override;
    void OnVisionStateChanged(VisionState previousState) override;
    void ListenToAnimationEvents(EnemyAnimationEventController& relay) override;
    void OnDie() override;

    // Vision Attacking: the group alerted, turning toward the robot, aiming.
    virtual void OnSpotted();
    // Vision Warning, after the aiming stopped: walking after the robot once it had a target.
    virtual void OnLostSight();
    // Pursues the robot, on foot or only turning toward it.
    void ChaseRobot(bool onlyTurn);
    // Stops the running aiming routine, if any, and starts a new one.
    void RestartAiming();
    void StopAiming();

private:
    // A shot of the aiming clip: only while the level is played and the robot lives.
    void OnWeaponShoot();
    void AlertGroup();
    eng::Routine Aim();
};

// The boss: a ranged enemy that moves between stations. Each hit sends it, immune and blind, to its
// next station 2 s later; it sees and can be hit again once it arrived.
class BossFight : public RangeEnemy {
public:
    static constexpr float kMoveDelay = 2; // seconds from a hit to the walk to the next station

    std::vector<SessionPoint> primaryPoints;
    int currentSessionPointIndex = 0;
    bool isDamaged = false; // from a hit until the next station is reached

    // Placed at the first station with full health, damageValue = 100 / stations + 1, the movement on
    // the first station's path. Without stations it takes its own pose as the only one (logged).
    BossFight* Setup(int id, const std::vector<SessionPoint>& points);
    using Enemy::Setup;

    const SessionPoint& CurrentSessionPoint() const { return primaryPoints[currentSessionPointIndex]; }

    // Ignored while isDamaged; else the damage sound, standing, the cone back on the own node, the
    // Damaging animation, the health loss, and 2 s later (if alive) the walk to the next station.
    void Damage(float value, eng::Vector3 damagePosition) override;
    // Blind, to the next station (wrapping); on arrival it patrols that station's path, sees again,
    // then `onTargetCaught` runs.
    void GoToNextPosition(std::function<void()> onTargetCaught);

protected:
    // Turning toward the robot and aiming, without alerting anyone.
    void OnSpotted() override;
    // Stands where it lost the robot.
    void OnLostSight() override;
    void OnDie() override;
};

} // namespace Orra
