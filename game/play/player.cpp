#include "game/play/player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "game/config/config.h"
#include "game/config/physics_layer.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "game/play/level_objects.h"
#include "platform/core/layers.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace Orra {

namespace {

const Model::Player& Tuning() {
    return Config::Gameplay().player;
}

void ShowChild(const eng::Transform& root, const char* name, bool active) {
    if (eng::Transform* child = root.Find(name)) {
        child->SceneObject().SetActive(active);
    }
}

} // namespace

void Player::Awake() {
    Bind();
}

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

void Player::Setup(int id, eng::Vector3 position, eng::Quaternion rotation) {
    id_ = id;
    Transform().SetPositionAndRotation(position, rotation);
    Setup();
    if (PlayInfo::player.hp > 0) {
        health_ = std::min(PlayInfo::player.hp, kMaxHealth);
    }
    PlayInfo::player.hp = health_;
    SetMode(PlayerMode::Cleaner);
}

void Player::SetupPlaying() {
    playing_ = true;
    searching_ = Config::Gameplay().autoMode;
    searchTimer_ = 0;
}

void Player::SetMode(PlayerMode mode) {
    if (mode == mode_) {
        return;
    }
    ++toggleCount_;
    mode_ = mode;
    ShowChild(Transform(), "Blade", mode == PlayerMode::Killer);
    ShowChild(Transform(), "Vacuum", mode == PlayerMode::Cleaner);
    onModeChanged_.Invoke(mode);
}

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
    const float dt = eng::Time::FixedDeltaTime();
    const eng::Quaternion wanted = eng::Quaternion::LookRotation({direction.x, 0, direction.y});
    eng::Transform& self = Transform();
    if (!PlayInfo::player.frontCamera) {
        self.SetRotation(eng::Quaternion::RotateTowards(self.Rotation(), wanted, kTurnDegreesPerSecond * dt));
        AddDrive(self.Forward(), Tuning().generalSpeed);
        return;
    }
    const bool pulledBack = direction.y < -kBackwardDeadX && std::abs(direction.x) <= kBackwardDeadX;
    if (pulledBack) {
        AddDrive(self.Forward() * -1.0f, Tuning().frontCameraSpeed);
        return;
    }
    AddDrive(self.Forward(), Tuning().frontCameraSpeed);
    self.SetRotation(eng::Quaternion::Slerp(self.Rotation(), self.Rotation() * wanted, speedMultiplier_ * 2 * dt));
}

void Player::StopMoving() {
    Bind();
    movePower_ = 0;
    if (body_ != nullptr && !body_->IsKinematic()) {
        // Contacts must not leave the robot spinning once the stick is let go.
        body_->SetAngularVelocity(eng::Vector3::Zero());
    }
}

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
    SpeedUp(multiplier);
    rage_ = true;
    PlayInfo::player.rageMode = true;
}

void Player::Damage(float value, eng::Vector3 damagePosition) {
    if (PlayInfo::level.IsBonus() || IsDead()) {
        return;
    }
    Kick(Transform().Position() - damagePosition);
    TakeDamage(value);
    PlayInfo::player.hp = health_;
    if (IsDead()) {
        OnDie();
    }
}

void Player::OnDie() {
    Profile::SetPlayerHp(kMaxHealth);
    SetPhysicsOn(false);
    searching_ = false;
    playing_ = false;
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
    Setup();
    PlayInfo::player.hp = health_;
    SetMode(PlayerMode::Cleaner);
    SetMode(PlayerMode::Killer);
    spinStart_ = Transform().LocalRotation();
    spinLeft_ = kReviveSpinSeconds;
}

void Player::SetActiveGun(bool /*active*/) {}

void Player::DisableArrow() {}

void Player::SaveHP() {
    Profile::SetPlayerHp(health_ > 0 ? health_ : kMaxHealth);
}

int Player::FindEnemy(float radius) const {
    std::array<eng::Collider*, kSearchBuffer> found{};
    return eng::Physics::OverlapSphere(Transform().Position(), radius, found,
                                       eng::LayerMask::Of(PhysicsLayer::Enemy()));
}

bool Player::FindExplodableObject() const {
    std::array<eng::Collider*, kSearchBuffer> found{};
    const int n = eng::Physics::OverlapSphere(Transform().Position(), Tuning().autoMode_ObjectDetectionRadius, found);
    return std::any_of(found.begin(), found.begin() + n, [](const eng::Collider* c) {
        return c != nullptr && c->SceneObject().GetComponent<ExplodableObject>() != nullptr;
    });
}

void Player::Search() {
    const bool found = FindEnemy(Tuning().autoMode_EnemyDetectionRadius) > 0 || FindExplodableObject();
    if (attackHold_ <= 0) {
        SetMode(found ? PlayerMode::Killer : PlayerMode::Cleaner);
    }
}

void Player::Update() {
    const float dt = eng::Time::DeltaTime();
    attackHold_ = std::max(0.0f, attackHold_ - dt);
    if (spinLeft_ > 0) {
        spinLeft_ -= dt;
        const float elapsed = kReviveSpinSeconds - spinLeft_;
        if (spinLeft_ > 0) {
            Transform().Rotate(eng::Vector3::Up(), 50 * (elapsed / kReviveSpinSeconds));
        } else {
            spinLeft_ = 0;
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
            searchTimer_ = 0;
            Search();
        }
    }
}

} // namespace Orra
