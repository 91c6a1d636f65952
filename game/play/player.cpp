/*
 * Drives the robot from stick input, damage and a per-frame update. Stick calls turn the body and
 * change its velocity directly, while Update runs what takes time: the mode hold, the scale
 * easing, the spin after a revive and the auto-mode search. SetMode is the single place where the
 * mode changes, so the tools, the sound, the animation and the listeners stay in step with it.
 * Death switches physics off and ends the search; Revive starts the spin, and only its end in
 * Update brings physics and play back. Health is copied to PlayInfo as it changes.
 */
#include "game/play/player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "audio/audio_player.h"
#include "framework/helpers/composite_format.h"
#include "game/config/analytics.h"
#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/config/physics_layer.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "game/enemies/enemy.h"
#include "game/enemies/hp_bar.h"
#include "game/play/explode_system.h"
#include "game/play/level_objects.h"
#include "game/play/player_presentation.h"
#include "game/play/playground.h"
#include "game/play/weapons.h"
#include "platform/audio/audio_source.h"
#include "platform/core/layers.h"
#include "platform/core/scene_object.h"
#include "platform/core/static_reset.h"
#include "platform/core/time.h"
#include "platform/math/mathf.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/line_renderer.h"

namespace Orra {

// ModeFlags() casts the mode straight to int, so Cleaner must stay 1 where kCleanerFlag is 1, and
// likewise for Killer; otherwise enemies would test the wrong bit.
static_assert(static_cast<int>(PlayerMode::Cleaner) == EnemyTarget::kCleanerFlag &&
                  static_cast<int>(PlayerMode::Killer) == EnemyTarget::kKillerFlag,
              "enemy vision masks read the mode as its flag");

namespace {

// Set by each robot's Awake, so it names the latest one made. Read it through GetExplodeSystem,
// which checks that it is still alive.
eng::Ref<ExplodeSystem> gExplodeSystem;

// The bool exists only to run the lambda once during static initialisation, so the reference is
// cleared at every static reset.
const bool gResetRegistered = [] {
    eng::RegisterStaticReset([] { gExplodeSystem = nullptr; });
    return true;
}();

const SoundEffects::PlayerAudioClip& Sounds() {
    return Factory::Sounds().playerAudioClips;
}

const Model::Player& Tuning() {
    return Config::Gameplay().player;
}

// A missing child is skipped, so a template may lack any of the tools.
void ShowChild(const eng::Transform& root, const char* name, bool active) {
    if (eng::Transform* child = root.Find(name)) {
        child->SceneObject().SetActive(active);
    }
}

} // namespace

ExplodeSystem* Player::GetExplodeSystem() {
    // The playing robot's first: a preview robot made later (shop, rewards) must not take its place.
    if (const Player* robot = PlayInfo::PlayerObject().Get(); robot != nullptr && robot->Alive()) {
        if (ExplodeSystem* own = robot->SceneObject().GetComponent<ExplodeSystem>()) {
            return own;
        }
    }
    // Reached when no playing robot is alive or when it has no explosion component of its own.
    return gExplodeSystem.Alive() ? gExplodeSystem.Get() : nullptr;
}

void Player::Awake() {
    Bind();
    ExplodeSystem* explosions = SceneObject().GetComponent<ExplodeSystem>();
    if (explosions == nullptr) {
        explosions = SceneObject().AddComponent<ExplodeSystem>();
    }
    gExplodeSystem = explosions;
    if (scaleCurve.keys.empty()) {
        // No stretch unless the template gives one.
        scaleCurve.AddKey(0, 1);
    }
}

// Only looks, never creates: null tells Revive that this robot has no loops to restart. Audio() is
// the variant that adds the component.
eng::AudioSource* Player::ModeLoop() const {
    const auto* audio = SceneObject().GetComponent<PlayerAudioController>();
    return audio != nullptr ? audio->modeSource.Get() : nullptr;
}

eng::AudioSource* Player::MovingLoop() const {
    const auto* audio = SceneObject().GetComponent<PlayerAudioController>();
    return audio != nullptr ? audio->movingSource.Get() : nullptr;
}

PlayerAudioController& Player::Audio() {
    if (auto* audio = SceneObject().GetComponent<PlayerAudioController>()) {
        return *audio;
    }
    return *SceneObject().AddComponent<PlayerAudioController>();
}

Gun* Player::Gun() const {
    // The search includes inactive objects because a folded gun's object is inactive.
    return SceneObject().GetComponentInChildren<Orra::Gun>(true);
}

// Caches what it finds and looks again on the next call for whatever is still null. Callers must
// still check both pointers.
void Player::Bind() {
    // Also on first use: a template may attach the body after the robot.
    if (body_ == nullptr) {
        body_ = SceneObject().GetComponent<eng::Rigidbody>();
    }
    if (collider_ == nullptr) {
        collider_ = SceneObject().GetComponent<eng::Collider>();
    }
}

void Player::OnEnable() {
    saveHp_ = PlayInfo::OnEndLevel().Subscribe([this] { SaveHP(); });
}

void Player::OnDisable() {
    saveHp_.Reset();
}

// The base setup runs first, so the carried health can then replace the one it gave. A carried
// value of 0 or less leaves the base's health, and the result is written back so PlayInfo and the
// robot agree.
Player* Player::Setup(int id, eng::Vector3 position, eng::Quaternion rotation) {
    isDead = false;
    MortalObject::Setup(id, position, rotation);
    if (PlayInfo::player.hp > 0) {
        SetHP(std::min(PlayInfo::player.hp, kMaxHealth));
    }
    PlayInfo::player.hp = HP();
    // A new robot starts at None, so this is a real change that shows the right tools and counts
    // as one toggle.
    SetMode(PlayerMode::Cleaner);
    DisableArrow();
    // The count is read when the event arrives, so it must already be lowered by then. Assigning
    // the subscription replaces the one from an earlier Setup.
    enemyDied_ = PlayInfo::OnEnemyDied().Subscribe([this] {
        if (PlayInfo::stats.remainEnemy <= 0) {
            showingArrow = true;
            if (eng::SceneObject* a = arrow.Get()) {
                a->SetActive(true);
            }
        }
    });
    return this;
}

void Player::SetupPlaying() {
    playing_ = true;
    // The search is a flag and a timer polled by Update, so calling this again only restarts the
    // wait.
    searching_ = Config::Gameplay().autoMode;
    searchTimer_ = 0;
    if (eng::SceneObject* shield = shieldObject.Get()) {
        shield->SetActive(PlayInfo::level.IsBonus());
    }
}

void Player::SetupPlayingAfterPowerUpSelection() {
    loopsOn_ = true;
    Audio().StartPlaying();
}

void Player::PlayModeLoop() {
    if (!loopsOn_) {
        return;
    }
    Audio().PlaySoundByPlayerMode(mode_);
}

void Player::StopSounds() {
    loopsOn_ = false;
    if (auto* audio = SceneObject().GetComponent<PlayerAudioController>()) {
        audio->StopPlaying();
    }
}

void Player::SetMode(PlayerMode mode) {
    if (mode == mode_) {
        return;
    }
    // The mode is stored before the calls below because PlayModeLoop reads it, and the event comes
    // last so listeners find the tools already switched.
    ++toggleCount_;
    mode_ = mode;
    if (HPBar* bar = GetHPBar()) {
        bar->autoFade = false;
    }
    if (Playground::State() == PlayingState::Playing) {
        PlayModeLoop();
    }
    if (auto* animation = SceneObject().GetComponent<RobotAnimationController>()) {
        animation->SetActiveKiller(mode == PlayerMode::Killer);
    }
    ShowChild(Transform(), "Blade", mode == PlayerMode::Killer);
    ShowChild(Transform(), "Vacuum", mode == PlayerMode::Cleaner);
    ShowChild(Transform(), "MoneyCollector", mode == PlayerMode::Cleaner);
    onModeChanged_.Invoke(mode);
}

// Needs movePower_ set by the caller. Without a body, or while it is kinematic (dead or spinning),
// nothing happens.
void Player::AddDrive(eng::Vector3 direction, float factor) {
    Bind();
    if (body_ == nullptr || body_->IsKinematic()) {
        return;
    }
    const float dt = eng::Time::FixedDeltaTime();
    // The force of one step, applied as the velocity change it causes, so the speed cap below holds
    // in the same step.
    const eng::Vector3 change = direction * (movePower_ * factor * speedMultiplier_ * dt * dt / body_->Mass());
    eng::Vector3 velocity = body_->Velocity() + change;
    eng::Vector3 flat{velocity.x, 0, velocity.z};
    // At a fixed step of 0.02 s the cap is 0.25 / 0.02 = 12.5 m/s. A flat speed of 15 is cut to
    // 12.5 in the same direction; the vertical speed is kept, so falling is not slowed.
    const float cap = kMaxStepTravel / dt;
    if (flat.Magnitude() > cap) {
        flat = flat.Normalized() * cap;
    }
    body_->SetVelocity({flat.x, velocity.y, flat.z});
    body_->SetAngularVelocity(eng::Vector3::Zero());
}

void Player::Move(eng::Vector2 direction) {
    if (IsDead() || Spinning()) {
        return;
    }
    movePower_ = direction.Magnitude();
    if (movePower_ <= 0) {
        StopMoving();
        return;
    }
    // Rage stretches x by the curve read at speed / 25, so 12.5 m/s reads it at 0.5. Update keeps
    // easing the scale back toward 1.
    if (PlayInfo::player.rageMode && body_ != nullptr) {
        const float stretch = scaleCurve.Evaluate(body_->Velocity().Magnitude() / kRageTopSpeed);
        Transform().SetLocalScale({stretch, 1, 1});
    }
    const float dt = eng::Time::FixedDeltaTime();
    const eng::Quaternion wanted = eng::Quaternion::LookRotation({direction.x, 0, direction.y});
    eng::Transform& self = Transform();
    if (!PlayInfo::player.frontCamera) {
        // The turn comes first so the push follows the new heading. At 50 Hz a step turns at most
        // 720 × 0.02 = 14.4°, and the drive goes along the robot's forward, not the stick, so it
        // curves into a new direction.
        self.SetRotation(eng::Quaternion::RotateTowards(self.Rotation(), wanted, kTurnDegreesPerSecond * dt));
        AddDrive(self.Forward(), Tuning().generalSpeed);
        return;
    }
    // A stick at (0.3, -0.8) reverses without turning; (0.7, -0.7) is too far sideways and steers
    // instead.
    const bool pulledBack = direction.y < -kBackwardDeadX && std::abs(direction.x) <= kBackwardDeadX;
    if (pulledBack) {
        AddDrive(self.Forward() * -1.0f, Tuning().frontCameraSpeed);
        return;
    }
    AddDrive(self.Forward(), Tuning().frontCameraSpeed);
    // Here the stick is relative to the robot, so its rotation is added to the current one. With
    // multiplier 1 at 50 Hz, each step covers 1 × 2 × 0.02 = 4% of that turn.
    self.SetRotation(eng::Quaternion::Slerp(self.Rotation(), self.Rotation() * wanted, speedMultiplier_ * 2 * dt));
}

// The clamp keeps a long frame from overshooting: a factor of 1.5 lands exactly on scale 1.
void Player::EaseScale(float factor) {
    eng::Transform& self = Transform();
    self.SetLocalScale(eng::Vector3::Lerp(self.LocalScale(), eng::Vector3::One(), std::clamp(factor, 0.0f, 1.0f)));
}

// The linear velocity is left alone, so the robot coasts until drag or contact stops it.
void Player::StopMoving() {
    Bind();
    movePower_ = 0;
    EaseScale(kMoveScaleEase * eng::Time::DeltaTime());
    if (body_ != nullptr && !body_->IsKinematic()) {
        // Contacts must not leave the robot spinning once the stick is let go.
        body_->SetAngularVelocity(eng::Vector3::Zero());
    }
}

// The direction is normalised, so distance does not change the strength, and acceleration mode
// makes it independent of mass.
void Player::Kick(eng::Vector3 direction) {
    Bind();
    if (body_ == nullptr || direction.SqrMagnitude() <= 1e-12f) {
        return;
    }
    body_->AddForce(direction.Normalized() * (Tuning().playerKickingForce * 10), eng::ForceMode::Acceleration);
}

void Player::SpeedUp(float multiplier) {
    if (!rage_) {
        speedMultiplier_ = multiplier;
    }
}

void Player::ActiveRage(float multiplier) {
    // Must come before rage_ is set, or SpeedUp would ignore the multiplier. A second call
    // therefore keeps the first multiplier.
    SpeedUp(multiplier);
    rage_ = true;
    PlayInfo::player.rageMode = true;
    if (auto* trail = SceneObject().GetComponentInChildren<eng::TrailRenderer>(true)) {
        trail->SetEnabled(true);
        trail->SceneObject().SetActive(true);
    }
}

void Player::Damage(float value, eng::Vector3 damagePosition) {
    const Elevator* exit = Playground::Elevator();
    if (PlayInfo::level.IsBonus() || IsDead() || HP() <= 0 || (exit != nullptr && exit->IsTrigger())) {
        return;
    }
    Torvik::AudioPlayer::Play(Sounds().damaging);
    // The knock-back goes first because a death in the base call turns the body kinematic.
    Kick(Transform().Position() - damagePosition);
    MortalObject::Damage(value, damagePosition);
    PlayInfo::player.hp = HP();
    Analytics::FirstDamage();
}

void Player::Attack(Enemy& enemy) {
    enemy.Damage(-1, Transform().Position());
    NoteAttack();
    Analytics::FirstKill();
}

void Player::OnDie() {
    // Lets death run once. The flag is set before the base call below, so a nested call returns
    // here.
    if (isDead) {
        return;
    }
    StopSounds();
    // Stores full health, so the next robot does not inherit the death.
    Profile::SetPlayerHp(kMaxHealth);
    SetPhysicsOn(false);
    Torvik::AudioPlayer::Play(Sounds().dying);
    searching_ = false;
    playing_ = false;
    isDead = true;
    MortalObject::OnDie();
}

void Player::SetPhysicsOn(bool on) {
    Bind();
    if (body_ != nullptr) {
        body_->SetIsKinematic(!on);
    }
    if (collider_ != nullptr) {
        collider_->SetEnabled(on);
    }
}

void Player::Revive() {
    isDead = false;
    SetHP(kMaxHealth);
    PlayInfo::player.hp = HP();
    Torvik::AudioPlayer::Play(Factory::Sounds().revived);
    // SetMode ignores an unchanged mode, so passing through Cleaner makes the switch to Killer a
    // real change even for a robot that died as Killer.
    SetMode(PlayerMode::Cleaner);
    SetMode(PlayerMode::Killer);
    if (ModeLoop() != nullptr) {
        // The death stopped the loops; a robot that had them gets both back, not only the mode's.
        SetupPlayingAfterPowerUpSelection();
    }
    // The spin turns the robot freely, so its rotation is kept here and restored when Update ends
    // the spin. Until then Move does nothing.
    spinStart_ = Transform().LocalRotation();
    spinLeft_ = kReviveSpinSeconds;
}

void Player::SetActiveGun(bool active) {
    // Set even when the robot has no gun, since enemies read this flag.
    isGunActive = active;
    if (auto* animation = SceneObject().GetComponent<RobotAnimationController>()) {
        animation->ToggleGun();
    }
    Orra::Gun* gun = Gun();
    if (gun == nullptr) {
        return;
    }
    // The gun is folded away (its object inactive) until switched on; its arming must start on an
    // active object, and folding it away ends whatever it still had pending.
    if (active) {
        gun->SceneObject().SetActive(true);
    }
    gun->SetActive(active);
    if (!active) {
        gun->SceneObject().SetActive(false);
    }
}

void Player::DisableArrow() {
    showingArrow = false;
    if (eng::SceneObject* a = arrow.Get()) {
        a->SetActive(false);
    }
}

void Player::SaveHP() {
    Profile::SetPlayerHp(HP() > 0 ? HP() : kMaxHealth);
}

std::string Player::GetHealth() const {
    return Torvik::CompositeFormat::Format("{0}", {HP()});
}

void Player::PointArrow() {
    eng::SceneObject* a = arrow.Get();
    const Elevator* exit = Playground::Elevator();
    if (a == nullptr || exit == nullptr) {
        return;
    }
    // Flat on the floor (x at 90°), turned toward the exit; a zero offset keeps the last heading.
    const eng::Vector3 to = exit->Transform().Position() - a->Transform().Position();
    if (to.x * to.x + to.z * to.z <= 1e-12f) {
        return;
    }
    // Zero is world +Z: an offset of (3, 0, 0) gives atan2(3, 0) = 90°.
    const float yaw = std::atan2(to.x, to.z) * eng::Mathf::Rad2Deg;
    a->Transform().SetEulerAngles({90, yaw, 0});
}

// Counts colliders, not enemies, so one enemy with two colliders counts twice. Search only asks
// whether the result is above zero.
int Player::FindEnemy(float radius) const {
    std::array<eng::Collider*, kSearchBuffer> found{};
    return eng::Physics::OverlapSphere(Transform().Position(), radius, found,
                                       eng::LayerMask::Of(PhysicsLayer::Enemy()));
}

// No layer is given, so what decides is an ExplodableObject on the collider's own object. Only the
// first n entries were filled.
bool Player::FindExplodableObject() const {
    std::array<eng::Collider*, kSearchBuffer> found{};
    const int n = eng::Physics::OverlapSphere(Transform().Position(), Tuning().autoMode_ObjectDetectionRadius, found);
    return std::any_of(found.begin(), found.begin() + n, [](const eng::Collider* c) {
        return c != nullptr && c->SceneObject().GetComponent<ExplodableObject>() != nullptr;
    });
}

void Player::Search() {
    const bool found = FindEnemy(Tuning().autoMode_EnemyDetectionRadius) > 0 || FindExplodableObject();
    // While an attack is being held, the result is dropped and the mode stays; the next search
    // decides afresh.
    if (attackHold_ <= 0) {
        SetMode(found ? PlayerMode::Killer : PlayerMode::Cleaner);
    }
}

void Player::Update() {
    const float dt = eng::Time::DeltaTime();
    attackHold_ = std::max(0.0f, attackHold_ - dt);
    if (loopsOn_) {
        Bind();
        const eng::Vector3 velocity = body_ != nullptr ? body_->Velocity() : eng::Vector3::Zero();
        Audio().SetMovingVolume(velocity.Normalized().Magnitude());
    }
    if (showingArrow) {
        PointArrow();
    }
    EaseScale(kFrameScaleEase * dt);
    if (spinLeft_ > 0) {
        spinLeft_ -= dt;
        const float elapsed = kReviveSpinSeconds - spinLeft_;
        if (spinLeft_ > 0) {
            // The turn per frame grows with the elapsed time, from near 0° to 50°: halfway through
            // the second it is 25°.
            Transform().Rotate(eng::Vector3::Up(), 50 * (elapsed / kReviveSpinSeconds));
        } else {
            spinLeft_ = 0;
            // Physics comes back before the velocities are cleared below, and SetupPlaying comes
            // last so the search restarts on a working body.
            SetPhysicsOn(true);
            Transform().SetLocalRotation(spinStart_);
            if (body_ != nullptr) {
                // The kinematic spin leaves its turn rate in the body: start from rest.
                body_->SetAngularVelocity(eng::Vector3::Zero());
                body_->SetVelocity(eng::Vector3::Zero());
            }
            SetupPlaying();
        }
    }
    if (searching_ && !IsDead()) {
        searchTimer_ += dt;
        const float period = Config::StaticData().findingSthToAttackDelay;
        if (searchTimer_ >= period) {
            // The timer restarts from zero, dropping any excess, so a long frame still causes one
            // search.
            searchTimer_ = 0;
            Search();
        }
    }
}

} // namespace Orra
