#pragma once
// The burst of an enemy killed by the robot's blade: a shattered copy of its body (the enemy's
// `crackedObject` template, whose root carries a Crackable) takes the enemy's place and is blown apart
// kCrackDelay seconds of unscaled time later. The enemy's own renderers are switched off, so only the
// pieces show while the dead enemy waits for its destruction.
//
// The explosion setting: a boss (BossFight or a kind of it) always uses bossfightExplosionConfig;
// any other enemy uses GetExplosionConfig of the number before the first "_" of its object's name
// (templates are named with their number first, and copies keep the name). GetExplosionConfig scans
// every entry of enemyExplosionConfigs: the last entry for the number wins, else the last entry for
// -1 (the fallback); with neither there is no setting. A name without a number or a missing setting
// is logged as an error and the copy is left lying unburst; a template without a Crackable is
// refused.
//
// The pending burst belongs to this component, on the robot: it is dropped if the robot goes first.
// Main thread only.

#include <optional>
#include <string_view>

#include "framework/ui/base.h"
#include "game/config/config.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace Orra {

class Crackable;
class Enemy;

class HumanCrackSystem : public Torvik::Base {
public:
    static constexpr float kCrackDelay = 0.1f; // seconds of unscaled time

    // The system of `robot` (added when it has none).
    static HumanCrackSystem& Of(eng::SceneObject& robot);

    // The shattered copy, burst kCrackDelay later; null when the enemy has no usable template.
    Crackable* CrackHuman(Enemy& enemy);

    static std::optional<Model::EnemyExplosion> GetExplosionConfig(int humanID);
    // The number before the first "_" of an object's name; none when that is not a number.
    static std::optional<int> HumanId(std::string_view objectName);
    // The setting `enemy` bursts with, or none (logged).
    static std::optional<Model::EnemyExplosion> SettingFor(const Enemy& enemy);

private:
    eng::Routine CrackLater(eng::Ref<Crackable> crackable, Model::EnemyExplosion setting);
};

} // namespace Orra
