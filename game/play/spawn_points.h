#pragma once
// Markers of a level template that create the robot, the enemies and the boss when the level is
// built. The playground destroys them afterwards.

#include <vector>

#include "framework/ui/base.h"
#include "platform/core/object.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"

namespace Orra {

class Player;
class Enemy;
class BossFight;

// Where the robot appears, facing the marker's +Z.
class PlayerSpawnPoint : public Torvik::Base {
public:
    // Robot template `playerId` as a child of the playground, placed at this marker.
    Player* Setup(int playerId);
};

// One enemy; its optional patrol path is a Spline on this object with SplinePoints below it.
class EnemySpawnPoint : public Torvik::Base {
public:
    int enemyId = 0; // enemy template number
    int groupId = 0;
    bool hasKey = false; // the enemy drops a key when it dies
    ENG_FIELDS(enemyId, groupId, hasKey)

    // Enemy template `enemyId` beside this marker (same parent), with its path moved into the level
    // and a station at this marker.
    Enemy* Setup();
};

// The boss and its stations; the stations are not below this marker (it is destroyed), each may
// carry its own path.
class BossFightSpawnPoint : public Torvik::Base {
public:
    int bossFightId = 0; // boss template number
    std::vector<eng::Ref<eng::SceneObject>> points;
    ENG_FIELDS(bossFightId, points)

    BossFight* Setup();
};

} // namespace Orra
