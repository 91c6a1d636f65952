/*
 * Turns weapon contacts and aim rays into attacks, broken enemies and shattered furniture. Blade
 * and bullet sort a contact by layer first: an enemy is struck through the player's Attack, and an
 * object with an ExplodableObject goes to ShatterFurniture, which both share. The gun is a
 * coroutine that stores each ray in `hit`, then reads that field for the laser's length and for
 * the decision to fire. Both kill paths gather what they need from the enemy before Attack, and
 * isCracked stops the blade and a bullet from breaking the same enemy twice.
 */
#include "game/play/weapons.h"

#include <exception>
#include <string>

#include "audio/audio_player.h"
#include "framework/helpers/vibration.h"
#include "game/config/analytics.h"
#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/config/physics_layer.h"
#include "game/config/play_info.h"
#include "game/enemies/enemy.h"
#include "game/play/explode_system.h"
#include "game/play/human_crack_system.h"
#include "game/play/level_objects.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace Orra {

namespace {

const SoundEffects::PlayerAudioClip& Sounds() {
    return Factory::Sounds().playerAudioClips;
}

// Folds a missing player and one that is not Alive() into null, so a caller has a single test to
// make.
Player* LiveRobot() {
    Player* robot = PlayInfo::PlayerObject().Get();
    return robot != nullptr && robot->Alive() ? robot : nullptr;
}

// The enemy a collider belongs to: on its object or an ancestor (a collider may sit on a child).
Enemy* EnemyOf(const eng::Collider& collider) {
    return collider.SceneObject().GetComponentInParent<Enemy>(true);
}

// A piece of furniture touched by a weapon: shattered once and counted. `raised` runs just before
// the shatter (the blade's effect event).
void ShatterFurniture(eng::SceneObject* target, const std::function<void()>& raised) {
    ExplodeSystem* system = Player::GetExplodeSystem();
    // The blade can queue several delayed shatters for one object, one per contact. The first
    // breaks it; the later ones find it gone or already Exploded and leave before anything is
    // counted.
    if (target == nullptr || system == nullptr || ExplodeSystem::Exploded(*target)) {
        return;
    }
    Analytics::FirstDestruction();
    if (raised) {
        raised();
    }
    const eng::Ref<MoneySpawner> coins(target->GetComponent<MoneySpawner>()); // before the shatter destroys it
    // Sound, counts and coins wait for the callback, because the number of fragments is known only
    // there. With 12 fragments, one object adds 1 to the exploded count and 12 to the shredded
    // count.
    system->Explode(target, [coins](int fragments) {
        Torvik::AudioPlayer::Play(Sounds().blade);
        Playground::AddExplodedObject(1);
        Playground::AddShreddedObject(fragments);
        MoneySpawner::Spawner(coins.Get());
    });
}

// Null means the enemy has nothing to break. Both weapons then skip the breaking and its coins,
// though the attack itself still lands.
ExplodableObject* MarkerOf(const Enemy& enemy) {
    return enemy.SceneObject().GetComponentInChildren<ExplodableObject>(true);
}

} // namespace

// --- Blade ---

Player* Blade::Robot() const {
    return SceneObject().GetComponentInParent<Player>(true);
}

void Blade::Start() {
    if (Player* robot = Robot()) {
        robotDied_ = robot->onDie.Subscribe([this] { SceneObject().SetActive(false); });
    }
}

void Blade::OnTriggerEnter(eng::Collider& other) {
    Torvik::Vibration::Vibrate(Config::StaticData().vibration.blade);
    Player* robot = Robot();
    if (robot == nullptr) {
        return;
    }
    if (other.SceneObject().Layer() == PhysicsLayer::Enemy()) {
        // An object on the enemy layer with no Enemy above it does not return here; it falls
        // through to the destructible test below.
        if (Enemy* enemy = EnemyOf(other)) {
            // Read before the blow: an enemy that dies of it is destroyed at the end of this frame,
            // and its components stop answering lookups at once.
            const bool hasBody = MarkerOf(*enemy) != nullptr;
            MoneySpawner* coins = enemy->SceneObject().GetComponent<MoneySpawner>();
            robot->Attack(*enemy);
            robot->UpdateHPBar();
            // The flag is set before CrackHuman, so another collider of the same body touching the
            // blade cannot repeat the kill event and the coins. An enemy that survives the blow
            // leaves with only the attack applied.
            if (enemy->isDead && !enemy->isCracked && hasBody) {
                enemy->isCracked = true;
                HumanCrackSystem::Of(robot->SceneObject()).CrackHuman(*enemy);
                _onKillEnemy.Invoke();
                Torvik::AudioPlayer::Play(Sounds().blade);
                MoneySpawner::Spawner(coins);
            }
            return;
        }
    }
    if (other.SceneObject().GetComponent<ExplodableObject>() == nullptr) {
        return;
    }
    const float delay = PlayInfo::level.IsCampaign() ? Config::StaticData().destructDelay : 0;
    // In campaign levels the object may be destroyed during the wait, so it is held by reference
    // and looked up again when the delay ends.
    const eng::Ref<eng::SceneObject> target(&other.SceneObject());
    DelayCall(delay, [this, target] { ShatterFurniture(target.Get(), [this] { _onExplodeObject.Invoke(); }); });
}

// --- Gun ---

void Gun::SetActive(bool active) {
    // Plays when the gun is switched off as well as on.
    Torvik::AudioPlayer::Play(Sounds().gunArm);
    // A switch made during the arming replaces it: the pending arming never fires on its own.
    if (arming_) {
        StopRoutine(arming_);
        arming_ = {};
    }
    if (shootingRoutine) {
        StopRoutine(shootingRoutine);
        shootingRoutine = {};
    }
    if (!active) {
        if (eng::SceneObject* beam = laser.Get()) {
            beam->SetActive(false);
        }
        return;
    }
    arming_ = DelayCall(kArmSeconds, [this] {
        // The delay has run by now, so its handle is cleared first; a later SetActive then does
        // not try to stop it.
        arming_ = {};
        if (eng::SceneObject* beam = laser.Get()) {
            beam->SetActive(true);
        }
        shootingRoutine = StartRoutine(ShootingRoutine(kFireDelay));
    });
}

bool Gun::Arming() const {
    // A stored handle is not enough: the routine behind it may have ended without the handle being
    // cleared, so the scheduler is asked too.
    return arming_ && eng::World::Current().Scheduler().IsRunning(arming_);
}

bool Gun::Firing() const {
    return shootingRoutine && eng::World::Current().Scheduler().IsRunning(shootingRoutine);
}

std::optional<eng::RaycastHit> Gun::Raycast() const {
    const eng::SceneObject* from = laserPoint.Get();
    if (from == nullptr) {
        return std::nullopt;
    }
    const eng::Transform& aim = from->Transform();
    // Default and Obstacle are in the mask so that walls stop the ray. An enemy behind a wall is
    // not the hit, and ValidObject turns the wall down.
    const eng::LayerMask mask{eng::LayerMask::Of(PhysicsLayer::Default()).value |
                              eng::LayerMask::Of(PhysicsLayer::Obstacle()).value |
                              eng::LayerMask::Of(PhysicsLayer::Enemy()).value};
    eng::RaycastHit found;
    if (!eng::Physics::Raycast(eng::Ray(aim.Position(), aim.Forward()), found, kRange, mask,
                               eng::QueryTriggers::Ignore)) {
        return std::nullopt;
    }
    return found;
}

bool Gun::ValidObject() const {
    if (!hit || hit->collider == nullptr) {
        return false;
    }
    const eng::SceneObject& object = hit->collider->SceneObject();
    return object.GetComponent<ExplodableObject>() != nullptr || object.GetComponentInChildren<Enemy>(true) != nullptr;
}

bool Gun::MayFire() const {
    const Player* robot = SceneObject().GetComponentInParent<Player>(true);
    // Without a Player above the gun, the playing state alone decides.
    if (robot != nullptr && robot->IsDead()) {
        return false;
    }
    return Playground::State() == PlayingState::Playing;
}

// A muzzle slot that is absent or empty costs one bullet and a warning. With a single fire point,
// each pair fires muzzle 0 and logs for muzzle 1.
void Gun::Fire(int muzzle, eng::Vector3 target) {
    const eng::SceneObject* point =
        muzzle < static_cast<int>(firePoints.size()) ? firePoints[static_cast<std::size_t>(muzzle)].Get() : nullptr;
    if (point == nullptr) {
        eng::Log::Warning("[Gun] " + Name() + " has no muzzle " + std::to_string(muzzle));
        return;
    }
    try {
        Bullet* bullet = Factory::Assets::CreateBullet<Bullet>(bulletId, &Playground::Instance().Transform());
        // The damage of -1 is never applied: damageValue is read only for bullets that are not the
        // player's own.
        bullet->Setup(*point, target, static_cast<float>(bulletSpeed), -1, true);
    } catch (const FactoryError& e) {
        eng::Log::Error(std::string("[Gun] ") + e.what());
    }
}

void Gun::UpdateLaser() {
    eng::SceneObject* beam = laser.Get();
    if (beam == nullptr) {
        return;
    }
    const float length = hit ? hit->distance : kRange;
    eng::Transform& t = beam->Transform();
    const eng::Vector3 scale = t.LocalScale();
    t.SetLocalScale({scale.x, scale.y, length});
    // The cube grows both ways from its centre, so it is moved forward by half its length. A hit
    // at 8 metres gives a scale of 8 and an offset of 4, which spans 0 to 8; with no hit the
    // values are 100 and 50.
    t.SetLocalPosition({0, 0, length / 2});
}

eng::Routine Gun::ShootingRoutine(float delay) {
    for (;;) {
        // The aim is stored first because UpdateLaser and ValidObject both read it. The loop keeps
        // aiming while it may not fire, so the laser still follows what is ahead.
        hit = Raycast();
        UpdateLaser();
        if (!MayFire() || !ValidObject()) {
            co_await eng::WaitForSeconds{delay};
            continue;
        }
        eng::Log::Info("Raycast Hit " + hit->collider->SceneObject().Name());
        // Copied once, so both bullets of the pair head for the same point even if the object
        // moves in the gap.
        const eng::Vector3 target = hit->point;
        Torvik::AudioPlayer::Play(Sounds().gunShooting);
        Fire(0, target);
        Torvik::AudioPlayer::Play(Sounds().gunShooting);
        co_await eng::WaitForSeconds{kPairGapSeconds};
        // Play may stop or the player may die during the gap, so permission is checked again. The
        // target is not: the second bullet flies even if the first destroyed it. A full cycle with
        // a pair lasts 0.1 + 0.25 = 0.35 seconds.
        if (MayFire()) {
            Fire(1, target);
        }
        co_await eng::WaitForSeconds{delay};
    }
}

// --- Bullet ---

Bullet* Bullet::Setup(const eng::SceneObject& bulletPoint, eng::Vector3 targetPosition, float force, float damage,
                      bool playerOwned) {
    damageValue = damage;
    ignorePlayer = playerOwned;
    rigidBody = SceneObject().GetComponent<eng::Rigidbody>();
    // Found through the muzzle's ancestors, so it is empty for a muzzle that no Enemy carries.
    shooter_ = bulletPoint.GetComponentInParent<Enemy>(true);
    eng::Transform& self = Transform();
    // The order matters: LookAt turns the bullet from its present position, and the push below
    // uses the direction that results.
    self.SetPositionAndRotation(bulletPoint.Transform().Position(), bulletPoint.Transform().Rotation());
    self.LookAt(targetPosition, eng::Vector3::Up());
    if (eng::Rigidbody* body = rigidBody.Get()) {
        body->AddForce(self.Forward() * force, eng::ForceMode::Force);
    }
    return this;
}

void Bullet::Start() {
    // A lifetime that is not positive (or not a number) removes the bullet at once.
    DestroyObject(lifetime > 0 ? lifetime : 0);
}

// The cases exclude each other by layer. Whatever is on the player or enemy layer returns within
// its own case, so an ExplodableObject there never reaches the third.
void Bullet::OnTriggerEnter(eng::Collider& other) {
    if (!Alive()) {
        return; // already spent in this step
    }
    eng::SceneObject& object = other.SceneObject();
    // 1. The robot, by a bullet that is not its own.
    if (object.Layer() == PhysicsLayer::Player()) {
        if (ignorePlayer) {
            return;
        }
        if (Player* robot = object.GetComponentInParent<Player>(true)) {
            robot->Damage(damageValue, Transform().Position());
        }
        DestroyObject();
        return;
    }
    // 2. An enemy, attacked by the robot whoever fired; never the enemy that fired it.
    if (object.Layer() == PhysicsLayer::Enemy()) {
        Enemy* enemy = EnemyOf(other);
        // The null test comes first, because a bullet without a shooter would otherwise match a
        // collider without an Enemy and pass through it.
        if (enemy != nullptr && enemy == shooter_.Get()) {
            return;
        }
        // With no live player the bullet is still spent, but it hurts nobody.
        Player* robot = LiveRobot();
        if (enemy != nullptr && robot != nullptr) {
            // Read before the blow, as the blade does.
            ExplodableObject* marker = MarkerOf(*enemy);
            const eng::Ref<MoneySpawner> coins(enemy->SceneObject().GetComponent<MoneySpawner>());
            robot->Attack(*enemy);
            ExplodeSystem* system = Player::GetExplodeSystem();
            if (enemy->isDead && !enemy->isCracked && marker != nullptr && system != nullptr) {
                enemy->isCracked = true;
                eng::SceneObject& body = marker->SceneObject();
                // The body is moved out of the dying enemy first; as its child it would be
                // destroyed along with it at the end of the frame.
                body.Transform().SetParent(&Playground::Instance().Transform(), true);
                system->Explode(&body, [coins](int /*fragments*/) {
                    Torvik::AudioPlayer::Play(Sounds().blade);
                    MoneySpawner::Spawner(coins.Get());
                });
            }
        }
        DestroyObject();
        return;
    }
    // 3. A destructible.
    if (object.GetComponent<ExplodableObject>() != nullptr) {
        ShatterFurniture(&object, {});
        DestroyObject();
    }
    // 4. Anything else: the bullet flies on.
}

// --- GunshotEventCaller ---

void GunshotEventCaller::OnShoot() {
    targetEvent.Invoke();
}

} // namespace Orra
