/*
 * Gathers a built level's spawn points and placed enemies and derives the start counters from
 * them. Setup fills the lists through FindSpawnPoints and writes the counts to the shared
 * PlayInfo::stats; ClearSpawnPoints later destroys the point objects. Setup has to run before
 * that, since destroyed points would no longer be counted.
 */
#include "game/play/level_config.h"

#include "game/config/factory.h"
#include "game/config/physics_layer.h"
#include "game/config/play_info.h"
#include "game/enemies/enemy.h"
#include "game/play/spawn_points.h"
#include "platform/core/world.h"

namespace Orra {

std::optional<PowerUpConfig> LevelConfig::PowerUpSetting::GetConfig() const {
    return Factory::PowerUps::GetPowerUp(type);
}

LevelConfig& LevelConfig::Setup() {
    // Comes first because the enemy count is taken from the lists it fills.
    FindSpawnPoints();
    Stats& stats = PlayInfo::stats;
    // With 3 placed enemies, 4 spawn points and a boss point this is 8, which makes the dirt base
    // below 40.
    stats.numberOfEnemyAtStartLevel = static_cast<int>(enemies.size() + spawnEnemies.size()) + (spawnBossFight ? 1 : 0);
    stats.shreddedObjectAtStartLevel = CalculateShreddedObjectAtStartLevel();
    stats.enemyDirtyBase = 5 * stats.numberOfEnemyAtStartLevel;
    return *this;
}

void LevelConfig::FindSpawnPoints() {
    const eng::SceneObject& root = SceneObject();
    playerSpawnPoint = root.GetComponentInChildren<PlayerSpawnPoint>();
    // Emptied first so that a repeated search does not list a point twice.
    spawnEnemies.clear();
    for (EnemySpawnPoint* point : root.GetComponentsInChildren<EnemySpawnPoint>()) {
        spawnEnemies.emplace_back(point);
    }
    enemies.clear();
    for (Enemy* enemy : root.GetComponentsInChildren<Enemy>()) {
        enemies.emplace_back(enemy);
    }
    spawnBossFight = root.GetComponentInChildren<BossFightSpawnPoint>();
}

int LevelConfig::CalculateShreddedObjectAtStartLevel() {
    const int shredded = PhysicsLayer::Shredded();
    int count = 0;
    eng::World::Current().VisitObjects(false, [&](eng::SceneObject& o) {
        if (o.Layer() == shredded) {
            ++count;
        }
        return true;
    });
    return count;
}

void LevelConfig::ClearSpawnPoints() {
    eng::World& world = SceneObject().World();
    if (PlayerSpawnPoint* point = playerSpawnPoint.Get()) {
        world.Destroy(&point->SceneObject());
    }
    for (const eng::Ref<EnemySpawnPoint>& point : spawnEnemies) {
        if (EnemySpawnPoint* p = point.Get()) {
            world.Destroy(&p->SceneObject());
        }
    }
    if (BossFightSpawnPoint* point = spawnBossFight.Get()) {
        world.Destroy(&point->SceneObject());
    }
}

} // namespace Orra
