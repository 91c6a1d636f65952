/*
 * Builds the robot, the enemies and the boss from level markers: each Setup creates its object
 * through the factory, then initialises it from the marker's own place or from the listed points.
 */
#include "game/play/spawn_points.h"

#include "game/config/factory.h"
#include "game/enemies/enemy.h"
#include "game/play/player.h"
#include "game/play/playground.h"

namespace Orra {

Player* PlayerSpawnPoint::Setup(int playerId) {
    Player* player = Factory::Players::Create<Player>(playerId, &Playground::Instance().Transform());
    player->Setup(0, Transform().Position(), Transform().Rotation());
    return player;
}

Enemy* EnemySpawnPoint::Setup() {
    Enemy* enemy = Factory::Enemies::CreateEnemy<Enemy>(enemyId, Transform().Parent());
    Torvik::Spline* path = Playground::CreateSpline(SceneObject());
    enemy->Setup(enemyId, SessionPoint::At(SceneObject(), path), hasKey, groupId);
    return enemy;
}

BossFight* BossFightSpawnPoint::Setup() {
    std::vector<SessionPoint> stations;
    stations.reserve(points.size());
    // Empty references are skipped, so the boss can get fewer stations than `points` has entries,
    // and the later ones move up.
    for (const eng::Ref<eng::SceneObject>& point : points) {
        if (eng::SceneObject* p = point.Get()) {
            stations.push_back(SessionPoint::At(*p, Playground::CreateSpline(*p)));
        }
    }
    BossFight* boss = Factory::Enemies::CreateBossFight<BossFight>(bossFightId, Transform().Parent());
    boss->Setup(bossFightId, stations);
    return boss;
}

} // namespace Orra
