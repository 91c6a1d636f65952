#pragma once
// The root component of a level template: the power-ups the level offers, and, once the playground
// has built the level, its spawn points and the enemies placed in it.

#include <optional>
#include <vector>

#include "framework/ui/base.h"
#include "game/config/power_up.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"

namespace Orra {

class Enemy;
class PlayerSpawnPoint;
class EnemySpawnPoint;
class BossFightSpawnPoint;

class LevelConfig : public Torvik::Base {
public:
    struct PowerUpSetting {
        PowerUpType type = PowerUpType::ExtraLife;
        bool claimWithAd = false; // claimed by watching a rewarded advertisement instead of paying
        ENG_FIELDS(type, claimWithAd)

        // The loaded definition of its type, or none (no asset of that type, or Money while the
        // remote no-coin switch is on).
        std::optional<PowerUpConfig> GetConfig() const;
    };

    std::vector<PowerUpSetting> powerUps;
    ENG_FIELDS(powerUps)

    // Filled by FindSpawnPoints.
    eng::Ref<PlayerSpawnPoint> playerSpawnPoint;
    std::vector<eng::Ref<EnemySpawnPoint>> spawnEnemies;
    eng::Ref<BossFightSpawnPoint> spawnBossFight;
    std::vector<eng::Ref<Enemy>> enemies;

    // Finds the spawn points and fills the level's start counters in PlayInfo::stats: enemies at start
    // (placed + spawn points + 1 for a boss), the dirt at start, the enemy dirt base (5 per enemy).
    LevelConfig& Setup();
    // The first active player spawn point below the root (root included), every active enemy spawn
    // point and placed enemy, the first active boss spawn point.
    void FindSpawnPoints();
    // Active objects anywhere in the scene on the Shredded layer (objects pending destruction are not
    // in the scene any more).
    static int CalculateShreddedObjectAtStartLevel();
    // Destroys the spawn points' objects.
    void ClearSpawnPoints();
};

class BonusLevelConfig : public LevelConfig {
public:
    int time = 60; // seconds of play, counted down
    ENG_FIELDS(powerUps, time)
};

} // namespace Orra
