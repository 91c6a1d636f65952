#include "game/enemies/enemy.h"

#include <algorithm>

#include "game/enemies/enemy_world.h"
#include "platform/base/log.h"
#include "platform/core/static_reset.h"
#include "platform/math/random.h"

namespace Orra {

namespace {

std::vector<eng::Ref<Enemy>> gAll;
eng::Event<Enemy&> gDied;

const bool gResetRegistered = [] {
    eng::RegisterStaticReset([] {
        gAll.clear();
        gDied.Clear();
    });
    return true;
}();

} // namespace

SessionPoint SessionPoint::At(eng::SceneObject& object, Torvik::Spline* spline) {
    SessionPoint point;
    point.root = &object;
    point.position = object.Transform().Position();
    point.rotation = object.Transform().Rotation();
    point.spline = spline;
    return point;
}

std::vector<eng::Ref<Enemy>>& Enemy::All() {
    return gAll;
}

std::vector<Enemy*> Enemy::AllAlive() {
    std::vector<Enemy*> alive;
    for (const eng::Ref<Enemy>& e : gAll) {
        if (e.Alive()) {
            alive.push_back(e.Get());
        }
    }
    return alive;
}

void Enemy::ClearAll() {
    gAll.clear();
}

eng::Event<Enemy&>& Enemy::OnAnyDied() {
    return gDied;
}

void Enemy::Setup() {
    isDead = false;
    cracked = false;
    MortalObject::Setup();
    const eng::Ref<Enemy> self(this);
    if (std::find(gAll.begin(), gAll.end(), self) == gAll.end()) {
        gAll.push_back(self);
    }
}

void Enemy::Setup(int id, const SessionPoint& station, bool hasKey, int groupId) {
    id_ = id;
    station_ = station;
    hasKey_ = hasKey;
    groupId_ = groupId;
    Transform().SetPositionAndRotation(station.position, station.rotation);
    Setup();
}

void Enemy::Damage(float value, eng::Vector3 damagePosition) {
    if (isDead) {
        return;
    }
    MortalObject::Damage(value < 0 ? damageValue : value, damagePosition);
}

void Enemy::OnDie() {
    if (isDead) {
        return;
    }
    MortalObject::OnDie();
    isDead = true;
    if (EnemyWorld::bloodStain) {
        EnemyWorld::bloodStain(Transform().Position() + eng::Vector3{0, kStainLift, 0},
                               eng::Quaternion::Euler(90, eng::Random::Global().Range(0.0f, 360.0f), 0));
    }
    gDied.SafeInvoke(*this);
    DestroyObject(kDestroyDelay);
}

void Enemy::OnDestroy() {
    MortalObject::OnDestroy();
    const eng::Ref<Enemy> self(this);
    std::erase(gAll, self);
}

void BossFight::Setup(int id, const std::vector<SessionPoint>& points) {
    points_ = points;
    if (points_.empty()) {
        eng::Log::Error("[BossFight] " + Name() + " has no station; it stays where it was created");
        Enemy::Setup(id, SessionPoint::At(SceneObject(), nullptr), false, 0);
        return;
    }
    Enemy::Setup(id, points_.front(), false, 0);
}

} // namespace Orra
