/*
 * Runs the level pieces the robot meets (exit, dirt boundary, break sounds, keys and doors) and
 * lays out decorations along a path. Keys and doors are driven by trigger contacts: the same key
 * callback first attaches a key to the robot and later hands it to a door, whose Open it calls.
 * The elevator waits for the enemy count to run out before its trigger may end the level. Latches
 * such as opened_, used_ and broken_ keep repeated contacts or disabling from running a one-time
 * event twice. Routines move keys and doors over several frames, while the elevator leaves move in
 * the fixed update.
 */
#include "game/play/level_objects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "audio/audio_player.h"
#include "game/config/analytics.h"
#include "game/config/factory.h"
#include "game/config/physics_layer.h"
#include "game/config/play_info.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "game/play/screen_joystick.h"
#include "platform/base/log.h"
#include "platform/core/static_reset.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/math/color.h"
#include "platform/math/mathf.h"
#include "platform/math/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/resources/resources.h"

namespace Orra {

std::function<void(bool)> KeyIcon::setVisible;

namespace {

// The constant exists only for its initializer, which registers the reset during static
// initialization. Clearing the callback there keeps one installed by an earlier screen from being
// called after a reset.
const bool gResetRegistered = [] {
    eng::RegisterStaticReset([] { KeyIcon::setVisible = nullptr; });
    return true;
}();

std::string_view MaterialName(ObjectMaterialType material) {
    // The names are looked up by the enum's numeric value, so their order must follow
    // ObjectMaterialType. A value of 5 or more gives "Unknown" instead of reading past the array.
    static constexpr std::array<std::string_view, 5> kNames = {"Wood", "Plastic", "Ceramic", "Steel", "Glass"};
    const auto index = static_cast<std::size_t>(material);
    return index < kNames.size() ? kNames[index] : std::string_view("Unknown");
}

// The object on the Player layer a robot collider belongs to.
eng::SceneObject& RobotObjectOf(const eng::Collider& collider) {
    eng::SceneObject& object = collider.SceneObject();
    if (object.Layer() == PhysicsLayer::Player()) {
        return object;
    }
    // Needs a collider that already passed IsRobotCollider: the parent is used without a null
    // check, and that test guarantees it exists when the object itself is on another layer.
    return object.Transform().Parent()->SceneObject();
}

} // namespace

bool IsRobotCollider(const eng::Collider& collider) {
    const eng::SceneObject& object = collider.SceneObject();
    if (object.Layer() == PhysicsLayer::Player()) {
        return true;
    }
    // Looks one level up and no further, so a collider nested deeper under the robot is not
    // recognised.
    const eng::Transform* parent = object.Transform().Parent();
    return parent != nullptr && parent->SceneObject().Layer() == PhysicsLayer::Player();
}

void Elevator::Start() {
    Playground::SetEvalator(this);
    // The closed positions are recorded before the doors can move, because PlaceLeaves measures
    // each slide from them. A missing leaf is skipped and the elevator still works without it.
    if (eng::SceneObject* left = SceneObject().FindChild("DoorLeft")) {
        doorLeft_ = left;
        leftClosed_ = left->Transform().LocalPosition();
    }
    if (eng::SceneObject* right = SceneObject().FindChild("DoorRight")) {
        doorRight_ = right;
        rightClosed_ = right->Transform().LocalPosition();
    }
    if (PlayInfo::level.IsBonus() || PlayInfo::stats.remainEnemy <= 0) {
        // A level without enemies would otherwise never open its exit.
        OpenForRobot();
        return;
    }
    // The callback checks the shared count, so the count must already be lowered when the event is
    // raised; otherwise the last death would leave the exit shut.
    enemyDied_ = PlayInfo::OnEnemyDied().Subscribe([this] {
        if (PlayInfo::stats.remainEnemy <= 0) {
            OpenForRobot();
        }
    });
}

void Elevator::OpenForRobot() {
    enemyDied_.Reset();
    // SetAnimationSwitch is a toggle, so a second pass through here would shut the doors again.
    // The latch prevents that.
    if (opened_) {
        return;
    }
    opened_ = true;
    SetAnimationSwitch();
}

void Elevator::SetAnimationSwitch() {
    // Only the heading changes here; FixedUpdate moves the leaves. A switch in mid-slide therefore
    // reverses from the current opening without a jump.
    doorsOpen_ = !doorsOpen_;
    eng::Log::Info("[Elevator] " + std::string(ANIM_SWITCH_DOOR_BOOL_KEY) + (doorsOpen_ ? ": opening" : ": closing"));
}

void Elevator::FixedUpdate() {
    const float target = doorsOpen_ ? 1.0f : 0.0f;
    // The exact comparison works because MoveTowards stops on the target itself. With a step of
    // 0.02 s and kDoorSeconds of 0.5, each step adds 0.04, so a full slide takes about 25 steps.
    if (opening_ == target) {
        return;
    }
    opening_ = eng::Mathf::MoveTowards(opening_, target, eng::Time::DeltaTime() / kDoorSeconds);
    PlaceLeaves();
}

void Elevator::PlaceLeaves() {
    // Eased at both ends so the leaves start and stop softly.
    const float t = eng::Mathf::SmoothStep(0, 1, opening_);
    // For example, an opening of 0.25 eases to about 0.156, which puts each leaf about 0.14 m from
    // its closed place; at 0.5 it is 0.45 m.
    const eng::Vector3 slide{kDoorTravel * t, 0, 0};
    if (eng::SceneObject* left = doorLeft_.Get()) {
        left->Transform().SetLocalPosition(leftClosed_ - slide);
    }
    if (eng::SceneObject* right = doorRight_.Get()) {
        right->Transform().SetLocalPosition(rightClosed_ + slide);
    }
}

void Elevator::OnTriggerEnter(eng::Collider& other) {
    TryEnter(other);
}

void Elevator::OnTriggerStay(eng::Collider& other) {
    // A robot already inside when the doors open never enters again.
    TryEnter(other);
}

void Elevator::TryEnter(eng::Collider& other) {
    // isTrigger_ goes first as the latch: the stay callback repeats while the robot stands inside,
    // and each pass would otherwise toggle the doors and schedule another EndLevel.
    if (isTrigger_ || !opened_ || other.IsTrigger()) {
        return;
    }
    // The robot's own body carries it; its blade, vacuum and collector are triggers on other nodes.
    eng::Rigidbody* body = other.AttachedRigidbody();
    // The player is looked up on the object that owns the rigidbody, so a collider on a child node
    // still leads to the robot. Colliders without a body are ignored.
    Player* robot = body != nullptr ? body->SceneObject().GetComponent<Player>() : nullptr;
    if (robot == nullptr) {
        return;
    }
    isTrigger_ = true;
    // This toggle closes the doors because OpenForRobot has already set them heading open.
    SetAnimationSwitch();
    ScreenJoystick::SetIsActive(false);
    robot->DisableArrow();
    DelayCall(kEndLevelDelay, [] { Playground::EndLevel(); });
}

void Deadzone::OnTriggerExit(eng::Collider& other) {
    if (other.SceneObject().Layer() != PhysicsLayer::Shredded()) {
        return;
    }
    eng::Log::Info("DEADZONE");
    Playground::SubShreddedObject(1);
}

void ExplodableObject::Start() {
    Playground::AddExplodableObject(1);
}

// --- ObjectSoundType ---

void ObjectSoundType::OnDisable() {
    // The clean-up flag covers the usual teardown; the parent walk below covers the case where it
    // has already been cleared.
    if (broken_ || materialTypes.empty() || PlayInfo::level.cleaning) {
        return;
    }
    // Something it stands in (the level copy) is going with it: a clean-up, whatever the flag says by
    // now. A reset made before a frame's routine pass lets the next build clear the flag in that pass,
    // before the old level's destruction at the end of the same frame.
    for (const eng::Transform* up = Transform().Parent(); up != nullptr; up = up->Parent()) {
        if (!up->SceneObject().Alive()) {
            return;
        }
    }
    // Set before the sound, so an object that is first hidden and later destroyed breaks only
    // once. The return paths above leave it unset.
    broken_ = true;
    const ObjectMaterialType material = materialTypes.front();
    eng::Log::Info("[ObjectSoundType] " + SceneObject().Name() + " breaks: " + std::string(MaterialName(material)));
    // A material without a configured sound is still logged and latched, but plays nothing.
    if (const SoundProfile* sound = Factory::Sounds().materials.GetSound(material)) {
        Torvik::AudioPlayer::Play(*sound);
    }
}

// --- Door ---

void Door::Open() {
    if (opened_) {
        return;
    }
    // Set before the routine starts, since the opening lasts about two seconds and further keys
    // may arrive in that time.
    opened_ = true;
    Analytics::FirstGetKey();
    Analytics::FirstUseKey();
    KeyIcon::Show(false);
    StartRoutine(Opening());
}

eng::Routine Door::Opening() {
    constexpr eng::Color kClear{1, 1, 1, 0};
    // The icon and the fill share one progress value. The references are fetched anew in each
    // pass, because either image may be gone after a wait.
    for (float t = 0; t < kFillSeconds; t += eng::Time::DeltaTime()) {
        const float p = t / kFillSeconds;
        if (eng::Image* key = uiKey.Get()) {
            key->SetColor(eng::Color::Lerp(kClear, eng::Color::White(), p));
        }
        if (eng::Image* fill = uiFill.Get()) {
            fill->SetFillAmount(p);
        }
        co_await eng::NextFrame{};
    }
    // The last pass of the loop runs with p below 1, so the end values are set here explicitly.
    if (eng::Image* key = uiKey.Get()) {
        key->SetColor(eng::Color::White());
    }
    if (eng::Image* fill = uiFill.Get()) {
        fill->SetFillAmount(1);
    }
    Torvik::AudioPlayer::Play(Factory::Sounds().doorOpening);
    // Taken once, before the first turn. Each frame multiplies this fixed rotation by the whole
    // angle so far, so frame times cannot add up to an error.
    const eng::Quaternion closed = body ? body->Transform().LocalRotation() : eng::Quaternion::Identity();
    // The leaf's angle is set from the time turned, so the door ends exactly kTurnSeconds × rate open.
    for (float t = 0; t < kTurnSeconds; t += eng::Time::DeltaTime()) {
        if (eng::SceneObject* leaf = body.Get()) {
            leaf->Transform().SetLocalRotation(
                closed * eng::Quaternion::AngleAxis(kTurnDegreesPerSecond * t, eng::Vector3::Up()));
        }
        co_await eng::NextFrame{};
    }
    // The loop stops short of the full time, so this sets the exact end angle: -85 degrees a
    // second for 1 second gives -85 degrees from closed.
    if (eng::SceneObject* leaf = body.Get()) {
        leaf->Transform().SetLocalRotation(
            closed * eng::Quaternion::AngleAxis(kTurnDegreesPerSecond * kTurnSeconds, eng::Vector3::Up()));
    }
    onOpenCompleted.Invoke();
}

void Door::OnTriggerEnter(eng::Collider& other) {
    if (IsRobotCollider(other)) {
        onPlayerEnter.Invoke();
    }
}

// --- Key ---

void Key::Bind() {
    if (!rigid) {
        rigid = SceneObject().GetComponent<eng::Rigidbody>();
    }
    if (!mCollider) {
        mCollider = SceneObject().GetComponent<eng::Collider>();
    }
}

void Key::Start() {
    // Setup may already have bound the components through Force; Bind fills in only references
    // that are still empty, so either order works.
    Bind();
    collectable = true;
    DelayCall(kLockSeconds, [this] { Unlock(); });
}

void Key::Unlock() {
    collectable = false;
    if (eng::Rigidbody* body = rigid.Get()) {
        // The body must go along with the change to a trigger: a trigger no longer rests on the
        // floor, and a body under gravity would fall through it.
        SceneObject().World().Destroy(body);
    }
    rigid = nullptr;
    if (eng::Collider* collider = mCollider.Get()) {
        collider->SetIsTrigger(true);
    }
}

void Key::Setup(eng::Vector3 position, float scale) {
    Transform().SetPosition(position);
    // The starting scale has to be set before Force, whose routine grows the key from whatever
    // scale it has.
    Transform().SetLocalScale(eng::Vector3::One() * scale);
    Force();
}

void Key::Force() {
    Bind();
    eng::Random& random = eng::Random::Global();
    const eng::Vector3 direction =
        eng::Vector3{random.Range(-1.0f, 1.0f), 2 * random.Range(0.5f, 1.0f), random.Range(-1.0f, 1.0f)}.Normalized();
    if (eng::Rigidbody* body = rigid.Get()) {
        body->SetIsKinematic(false);
        body->AddForce(direction * kDropForce, eng::ForceMode::Force);
    }
    if (scaling_) {
        StopRoutine(scaling_);
    }
    scaling_ = StartRoutine(ScaleTo(eng::Vector3::One()));
}

void Key::Collect(eng::Transform& parent, eng::Vector3 offset, float targetScale) {
    // Both routines are stopped first, because two of them writing the same scale or position
    // would fight. This matters when a carried key passes from the robot to a door.
    for (eng::RoutineHandle* running : {&scaling_, &following_}) {
        if (*running) {
            StopRoutine(*running);
            *running = {};
        }
    }
    following_ = StartRoutine(Follow(eng::Ref<eng::SceneObject>(&parent.SceneObject()), offset));
    scaling_ = StartRoutine(ScaleTo(eng::Vector3::One() * targetScale));
}

eng::Routine Key::ScaleTo(eng::Vector3 target) {
    for (float t = 0; t < 1; t += eng::Time::DeltaTime()) {
        // The blend starts from the current scale, not the original one, so the change is not
        // linear: at t = 0.5 a single frame closes half of the remaining gap. The line after the
        // loop sets the exact target.
        Transform().SetLocalScale(eng::Vector3::Lerp(Transform().LocalScale(), target, t));
        co_await eng::NextFrame{};
    }
    Transform().SetLocalScale(target);
}

eng::Routine Key::Follow(eng::Ref<eng::SceneObject> parent, eng::Vector3 offset) {
    for (;;) {
        const eng::SceneObject* to = parent.Get();
        // The key stays where it is once its parent has gone; the routine just ends.
        if (to == nullptr || !to->Alive()) {
            co_return;
        }
        // Each frame covers a share of the remaining gap, so the key trails its parent and slows
        // as it nears. At 0.02 s a frame the share is 3 × 0.02 = 6 percent.
        Transform().SetPosition(eng::Vector3::Lerp(Transform().Position(), to->Transform().Position() + offset,
                                                   kFollowRate * eng::Time::DeltaTime()));
        co_await eng::NextFrame{};
    }
}

void Key::OnTriggerEnter(eng::Collider& other) {
    if (!Alive() || used_) {
        return;
    }
    // The flag reads inverted: false means free to take. Setting it at once keeps the robot's
    // other colliders from taking the key again.
    if (!collectable && IsRobotCollider(other)) {
        collectable = true;
        Analytics::FirstGetKey();
        Torvik::AudioPlayer::Play(Factory::Sounds().keyPickUp);
        KeyIcon::Show(true);
        Collect(RobotObjectOf(other).Transform(), {0, kCarriedHeight, 0}, kCarriedScale);
        if (eng::SceneObject* highlight = border.Get()) {
            highlight->SetActive(false);
        }
        return;
    }
    // The lock flag is not tested on this path, because a carried key has it set and must still
    // open doors.
    if (!other.SceneObject().CompareTag(Tags::Door)) {
        return;
    }
    Door* door = other.SceneObject().GetComponentInParent<Door>(true);
    if (door == nullptr) {
        return;
    }
    // Latched before Collect and Open, so touching another door while flying into this one does
    // nothing.
    used_ = true;
    collectable = true;
    eng::SceneObject* centre = door->centerPoint.Get();
    Collect(centre != nullptr ? centre->Transform() : door->Transform(), eng::Vector3::Zero(), 1);
    door->Open();
    // The delay equals the door's kFillSeconds, so the key vanishes at about the time the leaf
    // starts to turn.
    DestroyObject(kDoorSeconds);
}

// --- RoadDecoratives ---

DecorationRandom::DecorationRandom(std::int32_t seed) {
    // A scrambled seed, so that neighbouring seeds start far apart; xorshift must not start at 0.
    std::uint32_t z = static_cast<std::uint32_t>(seed) + 0x9E3779B9u;
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    z ^= z >> 16;
    // Zero would stay zero through every shift and xor, and Next would return 0 forever.
    state_ = z != 0 ? z : 0x6D2B79F5u;
}

std::uint32_t DecorationRandom::Next() {
    // Each step can be undone, so a state that is not zero never becomes zero.
    std::uint32_t x = state_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state_ = x;
    return x;
}

int DecorationRandom::Range(int a, int b) {
    const std::int64_t lo = std::min(a, b);
    const std::int64_t hi = std::max(a, b);
    // Equal bounds return without a draw, so they do not advance the sequence.
    if (lo == hi) {
        return a;
    }
    const auto span = static_cast<std::uint64_t>(hi - lo);
    // Scales the 32-bit draw down to the span: for Range(0, 100), a draw of 2^31 gives 2^31 × 100
    // / 2^32 = 50. The result stays below hi because the draw is below 2^32, and 64-bit arithmetic
    // keeps the product from overflowing.
    return static_cast<int>(lo + static_cast<std::int64_t>((static_cast<std::uint64_t>(Next()) * span) >> 32));
}

RoadDecoratives::Path RoadDecoratives::PathOf(const Torvik::Spline& spline) {
    struct Leg {
        eng::Vector3 from, to, upFrom, upTo;
        float start = 0, length = 0;
    };
    std::vector<Leg> legs;
    float length = 0;
    const std::vector<Torvik::SplinePoint*> points = spline.Points();
    for (std::size_t i = 1; i < points.size(); ++i) {
        const eng::Transform& a = points[i - 1]->Transform();
        const eng::Transform& b = points[i]->Transform();
        const float leg = eng::Vector3::Distance(a.Position(), b.Position());
        // Skipping these also protects the division by leg length in the lookup below.
        if (leg <= 0) {
            continue; // coincident points add nothing
        }
        legs.push_back({a.Position(), b.Position(), a.Up(), b.Up(), length, leg});
        length += leg;
    }
    Path path;
    path.length = length;
    // The legs are moved into the function, so the path stays usable without the spline and does
    // not follow later changes to it.
    path.at = [legs = std::move(legs)](float distance) {
        PathPoint point{eng::Vector3::Zero(), eng::Vector3::Forward(), eng::Vector3::Up()};
        if (legs.empty()) {
            return point;
        }
        // The search leaves out the last leg, so a distance beyond every other leg falls to it and
        // the clamp holds it at the path's end. With legs of 2 and 3 metres, distance 3.5 lands on
        // the second at t = (3.5 - 2) / 3 = 0.5.
        const auto leg = std::find_if(legs.begin(), legs.end() - 1,
                                      [distance](const Leg& l) { return distance <= l.start + l.length; });
        const float t = eng::Mathf::Clamp01((distance - leg->start) / leg->length);
        point.position = eng::Vector3::Lerp(leg->from, leg->to, t);
        point.forward = (leg->to - leg->from).Normalized();
        const eng::Vector3 up = eng::Vector3::Lerp(leg->upFrom, leg->upTo, t);
        // Opposite up vectors cancel out halfway along a leg, and a zero vector has no direction,
        // so world up stands in.
        point.up = up.SqrMagnitude() > 0 ? up.Normalized() : eng::Vector3::Up();
        return point;
    };
    return path;
}

std::vector<RoadDecoratives::Placement> RoadDecoratives::Layout(const Path& path) const {
    std::vector<Placement> out;
    if (!path.at || distanceInterval < 0.01f) {
        return out;
    }
    const float start = std::clamp(margin.x, 0.0f, path.length);
    const float end = std::clamp(margin.y, 0.0f, path.length);
    const int chance = std::clamp(randomChance, 0, 100);
    // With length 10, margins of 1 and 1 and an interval of 3, 8 / 3 rounds to 3 copies, at
    // distances 1, 4 and 7.
    const int count = std::max(0, static_cast<int>(std::nearbyint((path.length - start - end) / distanceInterval)));
    DecorationRandom random(randomSeed);
    for (int i = 0; i < count; ++i) {
        // The draw is 0 to 99, so a chance of 100 keeps every copy and 0 keeps none. A skipped
        // copy leaves its place empty and draws no rotation, so changing the chance also shifts
        // the later draws.
        if (random.Range(0, 100) >= chance) {
            continue;
        }
        Placement placed;
        placed.distance = start + static_cast<float>(i) * distanceInterval;
        const PathPoint point = path.at(placed.distance);
        const eng::Vector3 side = eng::Vector3::Cross(point.forward, point.up).Normalized();
        placed.position = point.position + point.up * offset.y + side * offset.x;
        placed.rotation = eng::Quaternion::LookRotation(point.forward, point.up);
        // The braces guarantee that x, y and z are drawn from left to right; plain function
        // arguments would leave that order to the compiler and change the layout.
        placed.extraDegrees = {random.Range(randomRotationFrom.x, randomRotationTo.x),
                               random.Range(randomRotationFrom.y, randomRotationTo.y),
                               random.Range(randomRotationFrom.z, randomRotationTo.z)};
        out.push_back(placed);
    }
    return out;
}

void RoadDecoratives::Create() {
    const Torvik::Spline* path = spline.Get();
    // Tested before anything is removed, so an unset spline or a tiny interval leaves the existing
    // children in place.
    if (path == nullptr || distanceInterval < 0.01f) {
        return;
    }
    eng::SceneObject& self = SceneObject();
    for (const auto& child : self.Children()) {
        self.World().Destroy(child.get());
    }
    for (const Placement& placed : Layout(PathOf(*path))) {
        eng::ResultOf<eng::SceneObject*> copy = eng::Resources::TryInstantiate(prefab, &Transform());
        if (!copy || *copy == nullptr) {
            eng::Log::Warning("[RoadDecoratives] " + Name() + ": " + prefab +
                              " could not be created: " + copy.Message());
            // Every copy uses the same prefab, so one failure ends the run with a single warning.
            // Copies already placed stay.
            return;
        }
        eng::Transform& pose = (*copy)->Transform();
        pose.SetPositionAndRotation(placed.position, placed.rotation);
        const eng::Vector3Int& extra = placed.extraDegrees;
        // The extra degrees go on top of the local angles read back after the world pose is set,
        // so the pose must come first.
        pose.SetLocalEulerAngles(pose.LocalEulerAngles() + eng::Vector3{static_cast<float>(extra.x),
                                                                        static_cast<float>(extra.y),
                                                                        static_cast<float>(extra.z)});
    }
}

} // namespace Orra
