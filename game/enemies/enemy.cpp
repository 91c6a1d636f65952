/*
 * Turns changes of movement and vision state into animation, pursuit, attacks and death for three
 * kinds of enemy. Setup places an enemy and calls Movement(), whose first use subscribes the
 * movement reaction; from then on a vision change picks a movement state, and the movement change
 * picks the animation and the cone's node. Strikes and shots start from clip events that arrive
 * through the relay, not from the state reactions. Group alerts walk the shared list gAll, which
 * the four-argument Setup fills, and deaths go out through the shared event gDied.
 */
#include "game/enemies/enemy.h"

#include <algorithm>
#include <stdexcept>

#include "audio/audio_player.h"
#include "framework/helpers/transform_ex.h"
#include "game/config/factory.h"
#include "game/enemies/enemy_animation_event_controller.h"
#include "platform/animation/animator.h"
#include "platform/base/log.h"
#include "platform/core/static_reset.h"
#include "platform/core/world.h"
#include "platform/math/random.h"
#include "platform/physics/collider.h"

namespace Orra {

namespace {

// An entry may outlast its enemy, so read the list through AllAlive, which drops the dead handles
// first.
std::vector<eng::Ref<Enemy>> gAll;
eng::Event<Enemy&> gDied;

// The bool exists only so that its initializer runs at start-up and registers the reset. The reset
// drops the listeners of gDied too, which Enemy::Clear leaves in place.
const bool gResetRegistered = [] {
    eng::RegisterStaticReset([] {
        gAll.clear();
        gDied.Clear();
    });
    return true;
}();

const SoundEffects::EnemyAudioClip& Sounds() {
    return Factory::Sounds().enemyAudioClips;
}

// The boss lists throw when empty; a boss without its sound stays silent rather than failing its hit.
template <class Lookup>
void PlayBossSound(Lookup lookup) {
    // The lookup comes in as a callable so that it runs inside this try; a sound looked up by the
    // caller would throw before the handler is in place.
    try {
        Torvik::AudioPlayer::Play(lookup());
    } catch (const std::out_of_range&) {
        eng::Log::Warning("[BossFight] no sound for this boss");
    }
}

} // namespace

// Searches again when the cached component has died, and the new subscription then replaces the
// old one. A failed search is not cached, so an enemy without the component searches on every
// call. State changes made before the first successful call are not heard.
template <class C, class React>
C* Enemy::Lazy(eng::Ref<C>& cache, eng::Subscription& subscription, React react) {
    if (!cache.Alive()) {
        C* found = SceneObject().GetComponentInChildren<C>(true);
        if (found == nullptr) {
            return nullptr;
        }
        cache = found;
        subscription = found->onStateChanged.Subscribe(std::move(react));
    }
    return cache.Get();
}

SessionPoint SessionPoint::At(eng::SceneObject& object, Torvik::Spline* spline) {
    SessionPoint point;
    point.root = &object;
    point.position = object.Transform().Position();
    point.rotation = object.Transform().Rotation();
    point.spline = spline;
    return point;
}

// --- The registry ---

eng::Event<Enemy&>& Enemy::OnAnyDied() {
    return gDied;
}

// An enemy that is set up twice keeps a single entry at its first place in the order.
void Enemy::Add(Enemy& enemy) {
    const eng::Ref<Enemy> ref(&enemy);
    if (std::find(gAll.begin(), gAll.end(), ref) == gAll.end()) {
        gAll.push_back(ref);
    }
}

void Enemy::Clear() {
    gAll.clear();
}

// Prunes the registry for good, then returns a separate list of plain pointers, so a caller may
// add or clear enemies while looping. The pointers are not tracked: use them at once and do not
// store them.
std::vector<Enemy*> Enemy::AllAlive() {
    std::erase_if(gAll, [](const eng::Ref<Enemy>& e) { return !e.Alive(); });
    std::vector<Enemy*> alive;
    alive.reserve(gAll.size());
    for (const eng::Ref<Enemy>& e : gAll) {
        alive.push_back(e.Get());
    }
    return alive;
}

std::vector<Enemy*> Enemy::GetEnemiesByGroup(int groupId) {
    std::vector<Enemy*> group = AllAlive();
    std::erase_if(group, [groupId](const Enemy* e) { return e->GroupId() != groupId; });
    return group;
}

// --- Set-up ---

void Enemy::Awake() {
    // No Start: a level may be destroyed in the frame it was built, before any Start ran.
    if (auto* relay = SceneObject().GetComponentInChildren<EnemyAnimationEventController>(true)) {
        relayComponent_ = relay;
        ListenToAnimationEvents(*relay);
    }
}

EnemyAnimationEventController* Enemy::AnimationEvents() const {
    return relayComponent_.Alive() ? relayComponent_.Get() : nullptr;
}

// Passes the current pose as the station and the present id, key and group back in, so the virtual
// four-argument Setup does the work for placed and spawned enemies alike.
void Enemy::Setup() {
    Setup(id_, SessionPoint::At(SceneObject(), nullptr), hasKey, groupId_);
}

Enemy* Enemy::Setup(int id, const SessionPoint& point, bool carriesKey, int groupId) {
    hasKey = carriesKey;
    groupId_ = groupId;
    station_ = point;
    id_ = id;
    Transform().SetPositionAndRotation(point.position, point.rotation);
    MortalObject::Setup(); // not the virtual one: that is this enemy's placed set-up
    SetActiveKeyFrame(hasKey);
    if (Orra::Movement* movement = Movement()) {
        movement->Setup(point.spline.Get());
    }
    Add(*this);
    isCracked = false;
    return this;
}

// --- Collaborators ---

Orra::Movement* Enemy::Movement() {
    return Lazy(movement_, movementChanged_, [this](MovementState s) { OnMovementStateChanged(s); });
}

// The vision event carries the previous state, unlike the movement event, which carries the new
// one; reactions therefore read the new state from the vision itself.
Orra::Vision* Enemy::Vision() {
    return Lazy(vision_, visionChanged_, [this](VisionState s) { OnVisionStateChanged(s); });
}

eng::SceneObject* Enemy::Head() {
    if (!head_.Alive()) {
        eng::Transform* found = Torvik::TransformEx::FindRecursive(&Transform(), "Head");
        head_ = found != nullptr ? &found->SceneObject() : nullptr;
    }
    return head_.Get();
}

void Enemy::SetMovementState(MovementState state) {
    if (Orra::Movement* movement = Movement()) {
        movement->SetState(state);
    }
}

void Enemy::SetVisionParent(eng::SceneObject* node) {
    if (Orra::Vision* vision = Vision()) {
        vision->SetParent(node);
    }
}

// Only Standing hangs the cone on the head. Without a "Head" node, Head() gives null, and the cone
// falls back to the enemy's own node.
void Enemy::ShowMovement(MovementState state, AnimationState following) {
    switch (state) {
    case MovementState::Standing:
        SetAnimationState(AnimationState::Idle);
        SetVisionParent(Head());
        break;
    case MovementState::OnPath:
        SetAnimationState(AnimationState::Walking);
        SetVisionParent(nullptr);
        break;
    case MovementState::Following:
        SetAnimationState(following);
        SetVisionParent(nullptr);
        break;
    }
}

// A fresh enemy already counts as Idle, so a first request for Idle sends nothing to the Animator.
void Enemy::SetAnimationState(AnimationState state) {
    if (state == animationState) {
        return;
    }
    animationState = state;
    if (!animator_.Alive()) {
        animator_ = SceneObject().GetComponentInChildren<eng::Animator>(true);
    }
    if (eng::Animator* animator = animator_.Get()) {
        animator->SetInteger(ANIM_STATE_INT_KEY, static_cast<int>(state));
    }
}

void Enemy::SetActiveKeyFrame(bool active) {
    if (eng::SceneObject* key = SceneObject().FindChild("KeyFrame")) {
        key->SetActive(active);
    }
}

// hasKey stays set after the drop; it is the isDead guard in OnDie that limits a death to one key.
void Enemy::SpawnKey() {
    if (!hasKey) {
        return;
    }
    if (EnemyWorld::spawnKey) {
        EnemyWorld::spawnKey(Transform().Position());
    }
    SetActiveKeyFrame(false);
}

// --- Damage and death ---

void Enemy::Damage(float /*value*/, eng::Vector3 damagePosition) {
    if (isDead) {
        return;
    }
    MortalObject::Damage(damageValue, damagePosition);
}

void Enemy::DisableCollider() {
    if (auto* collider = SceneObject().GetComponent<eng::Collider>()) {
        collider->SetEnabled(false);
    }
}

// The 90 degrees about x lay the stain flat. With a height of 0.02, an enemy at y = 1 leaves its
// stain at y = 1.02.
void Enemy::LeaveBloodStain(float height) const {
    if (!EnemyWorld::bloodStain) {
        return;
    }
    const float turn = eng::Random::Global().Range(0.0f, 360.0f);
    EnemyWorld::bloodStain(Transform().Position() + eng::Vector3{0, height, 0}, eng::Quaternion::Euler(90, turn, 0));
}

void Enemy::OnDie() {
    if (isDead) {
        return;
    }
    // Set before the steps below, so that a listener of gDied sees the enemy as dead and a nested
    // OnDie returns at the guard. Destruction comes last because the key, the event and the stain
    // still use the enemy's position.
    isDead = true;
    Torvik::AudioPlayer::PlayRandom(Sounds().enemyDying);
    DisableCollider();
    SpawnKey();
    SetVisionParent(nullptr);
    gDied.SafeInvoke(*this);
    MortalObject::OnDie();
    LeaveBloodStain(kStainLift);
    DestroyObject();
}

void Enemy::OnDestroy() {
    MortalObject::OnDestroy();
    // The handlers capture this, so they must not outlive the enemy.
    movementChanged_.Reset();
    visionChanged_.Reset();
    relay_.Clear();
}

// --- MeleeEnemy ---

void MeleeEnemy::ListenToAnimationEvents(EnemyAnimationEventController& relay) {
    // The robot is looked up at the frame of the kick rather than captured, so a strike with no
    // robot present does nothing.
    relay_ += relay.OnKicked.Subscribe([this] {
        if (EnemyTarget* robot = EnemyWorld::Robot()) {
            Attack(*robot);
        }
    });
}

void MeleeEnemy::Damage(float value, eng::Vector3 damagePosition) {
    const Orra::Vision* vision = Vision();
    if (vision == nullptr || vision->State() != VisionState::Attacking) {
        Enemy::Damage(value, damagePosition);
        return;
    }
    // The count is compared before it grows: the first three hits find 0, 1 and 2 and cost
    // nothing, the fourth finds 3 and goes through. Hits taken outside Attacking are not counted.
    if (damageCount >= kImmuneHits) {
        Enemy::Damage(value, damagePosition);
    }
    ++damageCount;
}

void MeleeEnemy::Attack(EnemyTarget& player) {
    player.TakeEnemyHit(playerDamageValue, Transform().Position());
}

void MeleeEnemy::OnMovementStateChanged(MovementState state) {
    ShowMovement(state, AnimationState::Running);
}

// Every change out of Attacking returns early, so the Idle case, with its reset of damageCount, is
// reached only from None or Warning.
void MeleeEnemy::OnVisionStateChanged(VisionState previousState) {
    Orra::Vision* vision = Vision();
    if (previousState == VisionState::Attacking || vision == nullptr) {
        return; // once it attacked, it keeps pursuing
    }
    switch (vision->State()) {
    case VisionState::Attacking: {
        AlertGroup();
        eng::SceneObject* target = vision->TargetObject();
        if (Orra::Movement* movement = Movement()) {
            // The target is handed over before the state becomes Following, so the pursuit has
            // something to follow from its start.
            movement->SetTargetToFollow(
                target, false, [this] { OnTargetCaught(); }, false);
            movement->SetState(MovementState::Following);
        }
        targetToAttack = target;
        break;
    }
    case VisionState::Idle:
        SetMovementState(MovementState::OnPath);
        damageCount = 0;
        break;
    case VisionState::Warning:
    case VisionState::None:
        break;
    }
}

// Call only with a vision present: its result is used unchecked here, and the Attacking case above
// has already tested it.
void MeleeEnemy::AlertGroup() {
    eng::SceneObject* target = Vision()->TargetObject();
    for (Enemy* other : GetEnemiesByGroup(GroupId())) {
        // An alerted enemy's own reaction may end another's life: ask again for each.
        if (other == this || !other->Alive()) {
            continue;
        }
        // Stored before the vision changes, because that change runs the other enemy's reaction,
        // which may store a target of its own.
        other->targetToAttack = target;
        if (Orra::Vision* vision = other->Vision()) {
            vision->SetVisionState(VisionState::Attacking);
        }
    }
}

// Plays the strike only; the damage comes from the clip's kick event through the relay. After half
// a second the following is reset, so that a new catch can count, and the run resumes.
void MeleeEnemy::OnTargetCaught() {
    SetAnimationState(AnimationState::Hitting);
    DelayCall(kStrikeSeconds, [this] {
        if (Orra::Movement* movement = Movement()) {
            movement->ResetFollowing();
        }
        SetAnimationState(AnimationState::Running);
    });
}

// --- RangeEnemy ---

void RangeEnemy::ListenToAnimationEvents(EnemyAnimationEventController& relay) {
    relay_ += relay.OnWeaponShoot.Subscribe([this] { OnWeaponShoot(); });
}

void RangeEnemy::OnWeaponShoot() {
    // The aiming clip loops on whatever the level does; only a played level with a robot gets shots.
    EnemyTarget* robot = EnemyWorld::Robot();
    if (robot == nullptr || !EnemyWorld::IsPlaying() || isDead) {
        return;
    }
    Torvik::AudioPlayer::PlayRandom(Sounds().bulletShooting);
    Attack(*robot);
}

void RangeEnemy::Attack(EnemyTarget& player) {
    if (!EnemyWorld::shoot) {
        return;
    }
    // Without a living muzzle object the bullet starts from the enemy itself. The aim is the
    // robot's position at the moment of the shot.
    const eng::SceneObject& muzzle = bulletPoint.Alive() ? *bulletPoint.Get() : SceneObject();
    EnemyWorld::shoot(bulletId, muzzle, player.TargetObject().Transform().Position(), bulletSpeed, playerDamageValue);
}

// IsLookAt is read when the change arrives, which is why ChaseRobot calls FollowPlayer before it
// sets Following.
void RangeEnemy::OnMovementStateChanged(MovementState state) {
    const Orra::Movement* movement = Movement();
    const bool turning = movement != nullptr && movement->IsLookAt();
    ShowMovement(state, turning ? AnimationState::Aiming : AnimationState::Running);
}

void RangeEnemy::OnVisionStateChanged(VisionState /*previousState*/) {
    const Orra::Vision* vision = Vision();
    if (!EnemyWorld::IsPlaying() || vision == nullptr) {
        return;
    }
    switch (vision->State()) {
    case VisionState::Attacking:
        OnSpotted();
        break;
    case VisionState::Warning:
        // Aiming ends before OnLostSight, which subclasses replace, so an override need not stop
        // it.
        StopAiming();
        OnLostSight();
        break;
    case VisionState::Idle:
        StopAiming();
        SetMovementState(MovementState::OnPath);
        break;
    case VisionState::None:
        break;
    }
}

void RangeEnemy::OnSpotted() {
    AlertGroup();
    ChaseRobot(true);
    targetToAttack = EnemyWorld::RobotObject();
    RestartAiming();
}

// A warning may come before any attack; with no target yet, the enemy keeps its present movement.
void RangeEnemy::OnLostSight() {
    if (targetToAttack.Alive()) {
        ChaseRobot(false);
    }
}

void RangeEnemy::ChaseRobot(bool onlyTurn) {
    if (Orra::Movement* movement = Movement()) {
        movement->FollowPlayer(onlyTurn, nullptr, false);
        movement->SetState(MovementState::Following);
    }
}

void RangeEnemy::AlertGroup() {
    for (Enemy* other : GetEnemiesByGroup(GroupId())) {
        if (other == this || !other->Alive()) {
            continue;
        }
        Orra::Vision* vision = other->Vision();
        // An alerted enemy alerts its group in turn. Skipping those already Attacking ends that
        // chain and keeps their aiming from restarting.
        if (vision != nullptr && vision->State() != VisionState::Attacking) {
            vision->SetVisionState(VisionState::Attacking);
        }
    }
}

void RangeEnemy::RestartAiming() {
    StopAiming();
    attackRoutine = StartRoutine(Aim());
}

void RangeEnemy::StopAiming() {
    if (attackRoutine) {
        StopRoutine(attackRoutine);
        // Emptied so that a second call does not stop the same routine again.
        attackRoutine = {};
    }
}

// Sets the animation and ends a frame later. The shots come from the aiming clip, through
// OnWeaponShoot.
eng::Routine RangeEnemy::Aim() {
    SetAnimationState(AnimationState::Aiming);
    co_await eng::NextFrame{};
}

void RangeEnemy::OnDie() {
    if (isDead) {
        return;
    }
    // isDead must not be set here: Enemy::OnDie would then return at its own guard, leaving the
    // enemy undestroyed.
    if (eng::SceneObject* gun = weapon.Get()) {
        gun->World().Destroy(gun);
    }
    Enemy::OnDie();
}

// --- BossFight ---

BossFight* BossFight::Setup(int id, const std::vector<SessionPoint>& points) {
    primaryPoints = points;
    // The list must never stay empty: the division below, the modulo in GoToNextPosition and
    // CurrentSessionPoint all rely on at least one station.
    if (primaryPoints.empty()) {
        eng::Log::Error("[BossFight] " + Name() + " has no station; its own place is the only one");
        primaryPoints.push_back(SessionPoint::At(SceneObject(), nullptr));
    }
    const SessionPoint& first = primaryPoints.front();
    id_ = id;
    Transform().SetPositionAndRotation(first.position, first.rotation);
    // The health set-up alone: a boss keeps out of the registry, carries no key and has no group.
    MortalObject::Setup(); // NOLINT(bugprone-parent-virtual-call)
    // Read after the health set-up has filled HP. With 100 health and 4 stations a hit costs 26,
    // so the fourth brings the total to 104; the extra 1 covers rounding.
    damageValue = HP() / static_cast<float>(primaryPoints.size()) + 1;
    currentSessionPointIndex = 0;
    if (Orra::Movement* movement = Movement()) {
        movement->Setup(CurrentSessionPoint().spline.Get());
    }
    return this;
}

void BossFight::Damage(float /*value*/, eng::Vector3 damagePosition) {
    if (isDamaged || isDead) {
        return;
    }
    PlayBossSound([this]() -> const SoundProfile& { return Sounds().GetBossFightDamaging(id_); });
    // Must precede the next two calls: the reaction to Standing plays Idle and hangs the cone on
    // the head, and they override both.
    SetMovementState(MovementState::Standing);
    SetVisionParent(nullptr);
    SetAnimationState(AnimationState::Damaging);
    isDamaged = true;
    // Past Enemy::Damage, which a boss replaces: its hits are gated by isDamaged alone.
    MortalObject::Damage(damageValue, damagePosition); // NOLINT(bugprone-parent-virtual-call)
    DelayCall(kMoveDelay, [this] {
        // The hit above may have been the last one, so life is checked again when the delay ends.
        if (!isDead) {
            GoToNextPosition([this] { isDamaged = false; });
        }
    });
}

void BossFight::GoToNextPosition(std::function<void()> onTargetCaught) {
    // With 3 stations, index 2 wraps to 0; with a single station the boss is sent back to the same
    // one.
    currentSessionPointIndex = (currentSessionPointIndex + 1) % static_cast<int>(primaryPoints.size());
    Orra::Vision* vision = Vision();
    if (vision != nullptr) {
        // Going Idle can run the vision reaction, which stops the aiming and sets OnPath, so it
        // comes before SetPointToMove directs the walk.
        vision->SetVisionState(VisionState::Idle);
        vision->isBlind = true;
    }
    Orra::Movement* movement = Movement();
    // With nothing to walk with, the boss counts as arrived at once; otherwise it would stay blind
    // and immune.
    if (movement == nullptr) {
        if (vision != nullptr) {
            vision->isBlind = false;
        }
        if (onTargetCaught) {
            onTargetCaught();
        }
        return;
    }
    // Runs on arrival. Sight returns before done, which for a hit clears isDamaged.
    movement->SetPointToMove(CurrentSessionPoint(), [this, done = std::move(onTargetCaught)] {
        SetMovementState(MovementState::OnPath);
        if (Orra::Vision* v = Vision()) {
            v->isBlind = false;
        }
        if (done) {
            done();
        }
    });
}

void BossFight::OnSpotted() {
    ChaseRobot(true);
    RestartAiming();
}

void BossFight::OnLostSight() {
    SetMovementState(MovementState::Standing);
}

// Replaces the inherited OnDie instead of extending it, so it sets isDead, removes the gun and
// raises gDied itself, and drops no key.
void BossFight::OnDie() {
    if (isDead) {
        return;
    }
    isDead = true;
    if (eng::SceneObject* gun = weapon.Get()) {
        gun->World().Destroy(gun);
    }
    gDied.SafeInvoke(*this);
    DisableCollider();
    SetVisionParent(nullptr);
    PlayBossSound([this]() -> const SoundProfile& { return Sounds().GetBossFightDying(id_); });
    LeaveBloodStain(kStainLift);
    DestroyObject();
}

} // namespace Orra
