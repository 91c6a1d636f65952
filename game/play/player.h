#pragma once
// The robot: a physics body pushed by the stick, working as a Cleaner (vacuum out) or a Killer
// (blade out), switched by hand or, in auto mode, by what is near. Health comes from MortalObject.
//
// Movement, on the fixed step:
//   the force per step is forward × stick length × generalSpeed × speed multiplier × fixed step, so
//   with the template's drag the top speed is generalSpeed × fixed step / (mass × drag) m/s (4 m/s
//   with the shipped values at 50 Hz). Whatever the multiplier, the horizontal speed never exceeds
//   kMaxStepTravel per fixed step, well under the collider's radius, so the body cannot pass a wall
//   between two steps. The body's own spin is cleared while steering, so wall contacts never twist it.
//
// Weapons, presentation and sound hooks beyond the blade and vacuum children come with later work.

#include <cstdint>

#include "game/enemies/mortal_object.h"
#include "game/play/screen_joystick.h"
#include "platform/core/event.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace eng {
class Rigidbody;
class Collider;
} // namespace eng

namespace Orra {

// Bit flags: enemy vision masks combine them (3 = both).
enum class PlayerMode : std::uint8_t { None = 0, Cleaner = 1, Killer = 2 };

class Player : public MortalObject, public IStickSteered {
public:
    static constexpr float kMaxStepTravel = 0.25f;      // metres per fixed step, below the 0.4 m radius
    static constexpr float kTurnDegreesPerSecond = 720; // top-down camera: a half turn in 0.25 s
    static constexpr float kBackwardDeadX = 0.5f;       // front camera: |x| ≤ this with y < -this reverses
    static constexpr float kAttackHoldSeconds = 1;      // auto mode keeps the mode this long after an attack
    static constexpr float kReviveSpinSeconds = 1;
    static constexpr int kSearchBuffer = 50; // colliders looked at per auto-mode search

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Robot template number `id`, placed at the given world pose (facing its +Z), as a Cleaner. Its
    // health is the one carried in PlayInfo::player.hp, or full when that is 0 or less (a robot
    // that died must never start a level dead).
    void Setup(int id, eng::Vector3 position, eng::Quaternion rotation);
    using MortalObject::Setup;
    // Play has started (again: it runs at the start and after every revive). In auto mode it
    // (re)starts the search; there is never more than one.
    void SetupPlaying();

    // Nothing when unchanged; else counts the change, shows the mode's tool and raises onModeChanged.
    void SetMode(PlayerMode mode);
    PlayerMode Mode() const { return mode_; }
    int ToggleCount() const { return toggleCount_; }
    eng::Event<PlayerMode>& OnModeChanged() { return onModeChanged_; }

    // Stick input, each fixed step. `direction` is screen space (up = world +Z), may be longer than 1.
    void Move(eng::Vector2 direction) override;
    void StopMoving() override;
    float MovePower() const { return movePower_; }
    // An acceleration of playerKickingForce × 10 along `direction` (nothing for a zero vector).
    void Kick(eng::Vector3 direction);

    // The movement force is multiplied by `multiplier`; ignored while rage is active.
    void SpeedUp(float multiplier);
    // Rage: the multiplier is set and can no longer change.
    void ActiveRage(float multiplier);

    // Ignored in bonus levels and once dead; else a knock-back away from `damagePosition`, then the
    // health loss, and the death when it reaches 0.
    void Damage(float value, eng::Vector3 damagePosition);
    // The robot hit something: auto mode holds its mode for kAttackHoldSeconds.
    void NoteAttack() { attackHold_ = kAttackHoldSeconds; }
    // Full health, the mode flipped to Killer, a one-second spin, then physics back on.
    void Revive();
    // The health carried to the next level (campaign and bonus chain it): never 0 or less.
    void SaveHP();

    // Colliders on the `Enemy` layer overlapping a sphere of `radius` around the robot (at most
    // kSearchBuffer).
    int FindEnemy(float radius) const;
    // A destructible object within autoMode_ObjectDetectionRadius.
    bool FindExplodableObject() const;

    // The gun switch of the playing screen.
    void SetActiveGun(bool active);
    // Hides the arrow that points at the exit.
    void DisableArrow();

    int TemplateId() const { return id_; }
    bool Playing() const { return playing_; }
    float SpeedMultiplier() const { return speedMultiplier_; }
    bool RageActive() const { return rage_; }
    bool Spinning() const { return spinLeft_ > 0; }

private:
    void Bind();
    void OnDie();
    void SetPhysicsOn(bool on);
    void Search();
    void AddDrive(eng::Vector3 direction, float factor);

    int id_ = 0;
    bool playing_ = false;
    float speedMultiplier_ = 1;
    bool rage_ = false;
    float movePower_ = 0;
    PlayerMode mode_ = PlayerMode::None;
    int toggleCount_ = 0;
    eng::Event<PlayerMode> onModeChanged_;
    eng::Rigidbody* body_ = nullptr;
    eng::Collider* collider_ = nullptr;
    eng::Subscription saveHp_;
    bool searching_ = false;
    float searchTimer_ = 0;
    float attackHold_ = 0;
    float spinLeft_ = 0;
    eng::Quaternion spinStart_ = eng::Quaternion::Identity();
};

} // namespace Orra
