/*
 * Stores the hooks through which enemies reach the level and the robot, registers one reset that
 * empties them together, and resolves the robot's object through Robot().
 */
#include "game/enemies/enemy_world.h"

#include "platform/core/static_reset.h"

namespace Orra {

std::function<bool()> EnemyWorld::isPlaying;
std::function<EnemyTarget*()> EnemyWorld::robot;
std::function<void(int, const eng::SceneObject&, eng::Vector3, float, float)> EnemyWorld::shoot;
std::function<void(eng::Vector3)> EnemyWorld::spawnKey;
std::function<void(eng::Vector3, eng::Quaternion)> EnemyWorld::bloodStain;

namespace {

// Initialising this constant is what performs the registration; the returned true merely gives it
// a value.
const bool gResetRegistered = [] {
    eng::RegisterStaticReset([] {
        EnemyWorld::isPlaying = nullptr;
        EnemyWorld::robot = nullptr;
        EnemyWorld::shoot = nullptr;
        EnemyWorld::spawnKey = nullptr;
        EnemyWorld::bloodStain = nullptr;
    });
    return true;
}();

} // namespace

// Robot() already yields null for an empty hook, so one check covers both cases.
eng::SceneObject* EnemyWorld::RobotObject() {
    EnemyTarget* target = Robot();
    return target ? &target->TargetObject() : nullptr;
}

} // namespace Orra
