#pragma once
// What enemies reach of the level they guard and of the robot they hunt. Enemies sit below the play
// layer, so the playground and the robot install these hooks when they are made (game/play); until
// then, and in tests that leave a hook empty, there is no robot, the level is not being played and
// nothing is spawned. Every accessor is safe to call at any time. Main thread only.

#include <functional>

#include "platform/core/scene_object.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace Orra {

// The robot as an enemy sees it. The robot implements it; its object may be destroyed at the end of
// any frame, so callers ask EnemyWorld::Robot() again each time instead of keeping the pointer.
class EnemyTarget {
public:
    // The robot's modes as flags, the values a vision's mode mask is written in.
    static constexpr int kCleanerFlag = 1;
    static constexpr int kKillerFlag = 2;

    virtual ~EnemyTarget() = default;

    // The object enemies look at, follow and aim at.
    virtual eng::SceneObject& TargetObject() = 0;
    // The current mode as one of the flags above; 0 before the first mode is set.
    virtual int ModeFlags() const = 0;
    virtual bool IsGunActive() const = 0;
    // An enemy's attack: the robot loses `value` health, struck from `position`.
    virtual void TakeEnemyHit(float value, eng::Vector3 position) = 0;
};

struct EnemyWorld {
    // True while the playground is in its Playing state.
    static std::function<bool()> isPlaying;
    // The live robot, or null.
    static std::function<EnemyTarget*()> robot;
    // A ranged enemy's shot: bullet template `bulletId` leaves `muzzle` toward `target` with launch
    // force `force` and costs the robot `damage` when it hits.
    static std::function<void(int bulletId, const eng::SceneObject& muzzle, eng::Vector3 target, float force,
                              float damage)>
        shoot;
    // The key a dead enemy drops, at `position`.
    static std::function<void(eng::Vector3 position)> spawnKey;
    // A blood stain on the floor at `position`, turned by `rotation`, expanding.
    static std::function<void(eng::Vector3 position, eng::Quaternion rotation)> bloodStain;

    static bool IsPlaying() { return isPlaying && isPlaying(); }
    static EnemyTarget* Robot() { return robot ? robot() : nullptr; }
    // The robot's object, or null.
    static eng::SceneObject* RobotObject();
};

} // namespace Orra
