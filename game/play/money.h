#pragma once
// Coins: thrown out of smashed furniture and killed enemies that carry a MoneySpawner, pulled in by
// the robot's MoneyCollector in Cleaner mode. Tuning comes from StaticData().moneyCollector and
// StaticData().coinSources; coins come from the factory's "money" template.
//
// A coin lands first and is collectable only later: its layer turns to `Money` collectDelay seconds
// (2 by default) after Setup, and the collector takes nothing else. Taken, it counts at once
// (stats.grabbedCoins += coinSources.moneyValue, and the coin counters on screen fly the same amount
// from the coin), then flies to the collector on collectCurveY and is destroyed. It counts once,
// however many steps it stays inside the collector's volume. The coins are the player's only once the
// win screen pays them. Main thread only.

#include "framework/ui/base.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"
#include "platform/math/vector.h"

namespace eng {
class Collider;
class Rigidbody;
} // namespace eng

namespace Orra {

// Coins a destructible or an enemy drops.
class MoneySpawner : public Torvik::Base {
public:
    int count = 5; // coins per spawn
    ENG_FIELDS(count)

    // Spawn() of the object's spawner, if it has one and coins are on (Gameplay().rcNoCoin clear).
    // An object whose destruction was requested shows no components any more: read its spawner
    // before (a shatter destroys its target) and pass that.
    static void Spawner(const eng::SceneObject* object);
    static void Spawner(MoneySpawner* spawner);
    // `count` coins from the factory under the live level copy (the playground while none is built),
    // each Setup at the spawner's position. A missing coin template is logged.
    void Spawn();
};

class Money : public Torvik::Base {
public:
    static constexpr float kMaxThrowWait = 0.5f; // seconds, drawn uniformly from [0, this]

    eng::Ref<eng::Rigidbody> rigid;
    bool isMoving = false; // already flying to the collector

    // Placed at `position`, thrown (Force), and collectable collectDelay seconds later.
    void Setup(eng::Vector3 position);
    // Throws the coin to a random point of the spawnRadius disc around it.
    void Force();
    // After a random wait, flies to `endValue` (in the coin's own space) over `duration` seconds,
    // raised by spawnCurveY times a random height of minMaxHieght; then falls under physics.
    eng::Routine Throw(eng::Vector3 endValue, float duration);
    // The first call starts MoveRoutine; later ones do nothing.
    void MoveToPosition(eng::Transform& target, float duration);
    // See the header comment. `duration` counts fixed steps (one step length per frame).
    eng::Routine MoveRoutine(eng::Ref<eng::SceneObject> target, float duration);

    // On the Money layer: the collector may take it.
    bool Collectable() const;

private:
    void Bind();

    eng::RoutineHandle throw_;
};

// A trigger on the robot, out in Cleaner mode, that pulls in every collectable coin inside it.
class MoneyCollector : public Torvik::Base {
public:
    void OnTriggerStay(eng::Collider& other) override;
};

} // namespace Orra
