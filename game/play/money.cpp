/*
 * Creates coins at a spawner, throws them outward and flies them to a collector that touches them.
 * A coin is kinematic while a routine moves it and is handed to physics between the throw and the
 * collection. Its layer decides when it may be collected: Setup switches it to the Money layer
 * after a delay, and the collector ignores other layers. The value is credited when the flight
 * begins, so the rest of the flight is only for show.
 */
#include "game/play/money.h"

#include <string>

#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/config/physics_layer.h"
#include "game/config/play_info.h"
#include "game/play/level_config.h"
#include "game/play/playground.h"
#include "game/play/presenters.h"
#include "platform/base/log.h"
#include "platform/core/time.h"
#include "platform/math/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace Orra {

// --- MoneySpawner ---

void MoneySpawner::Spawner(const eng::SceneObject* object) {
    // A null object and an object without a spawner both end as a null pointer, which the other
    // overload ignores.
    Spawner(object != nullptr ? object->GetComponent<MoneySpawner>() : nullptr);
}

void MoneySpawner::Spawner(MoneySpawner* spawner) {
    if (spawner != nullptr && !Config::Gameplay().rcNoCoin) {
        spawner->Spawn();
    }
}

void MoneySpawner::Spawn() {
    Orra::LevelConfig* level = Playground::LevelConfig();
    // Coins are parented to the level when there is one, otherwise to the playground, not to the
    // spawner, which may be about to go.
    eng::Transform& parent = level != nullptr ? level->Transform() : Playground::Instance().Transform();
    const eng::Vector3 at = Transform().Position();
    // The try surrounds the whole loop: the first failure skips the remaining coins, while those
    // already made stay in play.
    try {
        for (int i = 0; i < count; ++i) {
            Factory::Assets::CreateMoney<Money>(&parent)->Setup(at);
        }
    } catch (const FactoryError& e) {
        eng::Log::Error(std::string("[Money] ") + e.what());
    }
}

// --- Money ---

void Money::Bind() {
    if (!rigid) {
        rigid = SceneObject().GetComponent<eng::Rigidbody>();
    }
}

bool Money::Collectable() const {
    return SceneObject().Layer() == PhysicsLayer::Money();
}

void Money::Setup(eng::Vector3 position) {
    Transform().SetPosition(position);
    Bind();
    if (eng::Rigidbody* body = rigid.Get()) {
        // Must come before Force, because gravity would otherwise pull on the body during the wait
        // before the throw.
        body->SetIsKinematic(true); // the throw moves it; physics takes over when it lands
    }
    Force();
    DelayCall(Config::StaticData().moneyCollector.collectDelay,
              [this] { SceneObject().SetLayer(PhysicsLayer::Money()); });
}

void Money::Force() {
    const Model::MoneyCollector& tuning = Config::StaticData().moneyCollector;
    const eng::Vector2 disc = eng::Random::Global().InsideUnitCircle() * tuning.spawnRadius;
    // The disc's second axis becomes z, so the landing point is spread over the horizontal plane
    // in the coin's local space. The handle is kept so that MoveToPosition can stop the throw.
    throw_ = StartRoutine(Throw({disc.x, 0, disc.y}, tuning.spawnDuration));
}

eng::Routine Money::Throw(eng::Vector3 endValue, float duration) {
    // A random wait keeps coins spawned together from moving in step.
    co_await eng::WaitForSeconds{eng::Random::Global().Range(0.0f, kMaxThrowWait)};
    const Model::MoneyCollector& tuning = Config::StaticData().moneyCollector;
    const eng::Vector3 target = Transform().TransformPoint(endValue);
    const eng::Vector3 start = Transform().Position();
    const float height = tuning.RandomHeight();
    for (float t = 0; t < duration; t += eng::Time::DeltaTime()) {
        const float p = t / duration;
        // The height is drawn once per throw and scales the curve, so each coin keeps one smooth
        // arc while the straight part runs from start to target.
        Transform().SetPosition(eng::Vector3::Lerp(start, target, p) +
                                eng::Vector3::Up() * (tuning.spawnCurveY.Evaluate(p) * height));
        co_await eng::NextFrame{};
    }
    if (eng::Rigidbody* body = rigid.Get()) {
        // Dropped from where the throw ended. The body would keep the kinematic flight's last speed
        // (metres a second down the curve's steep end, enough to slam through a thin floor), so the
        // switch is applied at once and the speed cleared.
        body->SetIsKinematic(false);
        if (eng::PhysicsWorld* physics = eng::PhysicsWorld::Current()) {
            physics->SyncTransforms();
        }
        body->SetVelocity(eng::Vector3::Zero());
    }
}

void Money::MoveToPosition(eng::Transform& target, float duration) {
    // The collector calls this repeatedly while the coin is inside it, and this latch makes the
    // coin pay only once.
    if (isMoving) {
        return;
    }
    isMoving = true;
    if (throw_) {
        StopRoutine(throw_); // a long throw must not fight the flight to the collector
        throw_ = {};
    }
    StartRoutine(MoveRoutine(eng::Ref<eng::SceneObject>(&target.SceneObject()), duration));
}

eng::Routine Money::MoveRoutine(eng::Ref<eng::SceneObject> target, float duration) {
    const int value = Config::StaticData().coinSources.moneyValue;
    // Credited before the first wait, so a flight cut short by a missing target still counts.
    PlayInfo::stats.grabbedCoins += value;
    UiCoinsPresenter::Add(Transform(), value);
    Bind();
    if (eng::Rigidbody* body = rigid.Get()) {
        body->SetIsKinematic(true);
    }
    const eng::AnimationCurve& lift = Config::StaticData().moneyCollector.collectCurveY;
    const eng::Vector3 start = Transform().Position();
    float t = 0;
    while (t < duration) {
        const eng::SceneObject* to = target.Get();
        if (to == nullptr || !to->Alive()) {
            break; // the robot went away: the coin is counted already
        }
        const float p = t / duration;
        // The target's position is read each frame, so the coin homes in on a moving collector.
        // Here the curve gives the lift directly, without the random height of the throw.
        Transform().SetPosition(eng::Vector3::Lerp(start, to->Transform().Position(), p) +
                                eng::Vector3::Up() * lift.Evaluate(p));
        t += eng::Time::FixedDeltaTime();
        co_await eng::NextFrame{};
    }
    // Reached on arrival and when the target has gone; the zero scale hides the coin before it is
    // destroyed.
    Transform().SetLocalScale(eng::Vector3::Zero());
    DestroyObject();
}

// --- MoneyCollector ---

void MoneyCollector::OnTriggerStay(eng::Collider& other) {
    // The stay callback matters here: a coin may already lie inside the collector when its layer
    // changes, and an enter event alone would have been spent too early.
    if (other.SceneObject().Layer() != PhysicsLayer::Money()) {
        return;
    }
    if (Money* coin = other.SceneObject().GetComponentInParent<Money>(true)) {
        coin->MoveToPosition(Transform(), Config::StaticData().moneyCollector.collectDuration);
    }
}

} // namespace Orra
