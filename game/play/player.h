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
// Health and death come from MortalObject: damage is ignored in bonus levels, once dead, and once
// the exit elevator has taken the robot (the level is ending; a late bullet must not kill it). The
// carried health (SaveHP, Setup) is never 0 or less.
//
// Sounds: two loops played by the robot's PlayerAudioController (game/play/player_presentation.h), the
// mode's hum, cross-faded on each mode change, and the moving sound (volume = length of the
// normalised velocity, so full while moving and 0 at rest, capped at the "moving" profile's volume),
// started by SetupPlayingAfterPowerUpSelection and stopped by StopSounds and by death; the mode loop
// follows SetMode while the level is played. One-shots "damaging", "dying" and "revived" play through
// the audio player. Particles come with the presentation work.

#include <cstdint>
#include <string>

#include "game/enemies/enemy_world.h"
#include "game/enemies/mortal_object.h"
#include "game/play/screen_joystick.h"
#include "platform/core/event.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"
#include "platform/data/math_json.h"
#include "platform/math/curve.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace eng {
class AudioSource;
class Rigidbody;
class Collider;
} // namespace eng

namespace Orra {

class Enemy;
class ExplodeSystem;
class Gun;
class PlayerAudioController;

// Bit flags: enemy vision masks combine them (3 = both).
enum class PlayerMode : std::uint8_t { None = 0, Cleaner = 1, Killer = 2 };

class Player : public MortalObject, public IStickSteered, public EnemyTarget {
public:
    static constexpr float kMaxStepTravel = 0.25f;      // metres per fixed step, below the 0.4 m radius
    static constexpr float kTurnDegreesPerSecond = 720; // top-down camera: a half turn in 0.25 s
    static constexpr float kBackwardDeadX = 0.5f;       // front camera: |x| ≤ this with y < -this reverses
    static constexpr float kAttackHoldSeconds = 1;      // auto mode keeps the mode this long after an attack
    static constexpr float kReviveSpinSeconds = 1;
    static constexpr int kSearchBuffer = 50;    // colliders looked at per auto-mode search
    static constexpr float kRageTopSpeed = 25;  // m/s: the speed at which scaleCurve is read at 1
    static constexpr float kMoveScaleEase = 10; // per second, toward scale 1 while the stick rests
    static constexpr float kFrameScaleEase = 2; // per second, toward scale 1 every frame

    eng::Ref<eng::SceneObject> arrow;        // points at the exit once every enemy is dead
    eng::AnimationCurve scaleCurve;          // stretch along x over speed / kRageTopSpeed while enraged
    eng::Ref<eng::SceneObject> shieldObject; // shown in bonus levels
    ENG_FIELDS(arrow, scaleCurve, shieldObject)

    bool showingArrow = false;
    bool isGunActive = false;

    // The explosion component of the robot (its own, or one added to it), shared by its blade and
    // bullets: the playing robot's (PlayInfo::PlayerObject), else the last robot made; null without a
    // live robot.
    static ExplodeSystem* GetExplodeSystem();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Robot template number `id`, placed at the given world pose (facing its +Z), as a Cleaner with
    // the arrow hidden. Its health is the one carried in PlayInfo::player.hp, or full when that is 0
    // or less (a robot that died must never start a level dead). From then on the arrow shows once
    // PlayInfo::OnEnemyDied leaves no enemy.
    Player* Setup(int id, eng::Vector3 position, eng::Quaternion rotation) override;
    using MortalObject::Setup;
    // Play has started (again: it runs at the start and after every revive). In auto mode it
    // (re)starts the search; there is never more than one.
    void SetupPlaying();
    // The power-up choice is over: the sound loops start.
    void SetupPlayingAfterPowerUpSelection();
    void StopSounds();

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
    // Rage: the multiplier is set and can no longer change; the trail (if any) shows, and the robot
    // stretches with its speed.
    void ActiveRage(float multiplier);

    // Ignored in bonus levels, once dead and once the elevator took the robot; else the "damaging"
    // sound, a knock-back away from `damagePosition`, then the health loss (the death when it reaches
    // 0), and "FTUE_first_damage" the first time ever.
    void Damage(float value, eng::Vector3 damagePosition) override;
    // The blade or a bullet reached `enemy`: it takes its own damage, auto mode holds its mode, and
    // "FTUE_first_kill" is logged the first time ever.
    void Attack(Enemy& enemy);
    // The robot hit something: auto mode holds its mode for kAttackHoldSeconds.
    void NoteAttack() { attackHold_ = kAttackHoldSeconds; }
    // Full health, the "revived" sound, the mode flipped to Killer, the sound loops back if they had
    // been started, a one-second spin, then physics back on.
    void Revive();
    // The health carried to the next level (campaign and bonus chain it): never 0 or less.
    void SaveHP();
    // The health as decimal text ("100", "42.5").
    std::string GetHealth() const;

    // Colliders on the `Enemy` layer overlapping a sphere of `radius` around the robot (at most
    // kSearchBuffer).
    int FindEnemy(float radius) const;
    // A destructible object within autoMode_ObjectDetectionRadius.
    bool FindExplodableObject() const;

    // The gun switch of the playing screen: shows the robot's Gun object and arms it, or disarms it and
    // folds it away (see weapons.h).
    void SetActiveGun(bool active);
    // Hides the arrow that points at the exit.
    void DisableArrow();

    // What enemies see of the robot: its own object, the mode as its flag (the enumeration's values are
    // the flags), the gun switch, and their attacks taken as Damage.
    eng::SceneObject& TargetObject() override { return SceneObject(); }
    int ModeFlags() const override { return static_cast<int>(mode_); }
    bool IsGunActive() const override { return isGunActive; }
    void TakeEnemyHit(float value, eng::Vector3 position) override { Damage(value, position); }

    int TemplateId() const { return id_; }
    Orra::Gun* Gun() const;
    // The loops' sources (null before the first SetupPlayingAfterPowerUpSelection).
    eng::AudioSource* ModeLoop() const;
    eng::AudioSource* MovingLoop() const;
    bool Playing() const { return playing_; }
    float SpeedMultiplier() const { return speedMultiplier_; }
    bool RageActive() const { return rage_; }
    bool Spinning() const { return spinLeft_ > 0; }

protected:
    void OnDie() override;

private:
    void Bind();
    void SetPhysicsOn(bool on);
    void Search();
    void AddDrive(eng::Vector3 direction, float factor);
    void PlayModeLoop();
    PlayerAudioController& Audio();
    void PointArrow();
    void EaseScale(float factor);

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
    eng::Subscription enemyDied_;
    bool loopsOn_ = false;
    bool searching_ = false;
    float searchTimer_ = 0;
    float attackHold_ = 0;
    float spinLeft_ = 0;
    eng::Quaternion spinStart_ = eng::Quaternion::Identity();
};

} // namespace Orra
