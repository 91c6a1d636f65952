#pragma once
// The pieces of a level the robot meets besides enemies: the exit elevator, the dead zone around the
// playable area, destructible markers with their sounds and options, doors and their keys, and the
// layout tool that lines a path with decorations. Coins are in game/play/money.h.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/helpers/spline.h"
#include "framework/ui/base.h"
#include "game/config/sound_effects.h"
#include "game/play/money.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"
#include "platform/data/math_json.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_event.h"

namespace eng {
class Collider;
class Rigidbody;
} // namespace eng

namespace Orra {

// The level's exit: a cabin whose two door leaves slide apart to open it, and a trigger volume
// inside. When it starts it registers with the playground; its doors open when the last enemy died
// (campaign and challenge levels, or at once when the level starts without enemies) or at once in
// bonus levels. The leaves carry solid colliders that follow them, so a closed door keeps the robot
// out, and entries are ignored until the doors were opened. The first entry of the robot's own body
// (never one of its trigger tools) takes it: the doors close behind it, the joystick and the exit
// arrow go off, and EndLevel follows kEndLevelDelay seconds later, once.
class Elevator : public Torvik::Base {
public:
    // The door toggle, named in the log on each switch ("[Elevator] switch_door: opening").
    static constexpr std::string_view ANIM_SWITCH_DOOR_BOOL_KEY = "switch_door";
    static constexpr float kDoorSeconds = 0.5f;   // a full slide, open or shut
    static constexpr float kEndLevelDelay = 1.0f; // seconds from the entry to EndLevel

    // The leaves are the children "DoorLeft" and "DoorRight"; they slide this far apart, toward -X
    // and +X of the cabin, metres (each leaf's own width in the template).
    static constexpr float kDoorTravel = 0.9f;

    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(eng::Collider& other) override;
    void OnTriggerStay(eng::Collider& other) override;

    // Toggles the doors: closed or closing ones open, open or opening ones close, each from where
    // the leaves are.
    void SetAnimationSwitch();
    // The robot has entered: the level is about to end.
    bool IsTrigger() const { return isTrigger_; }
    // The doors were opened for the robot at least once.
    bool DoorOpened() const { return opened_; }
    // How far the leaves are apart: 0 shut, 1 fully open.
    float DoorOpening() const { return opening_; }

private:
    void OpenForRobot();
    void TryEnter(eng::Collider& other);
    void PlaceLeaves();

    bool isTrigger_ = false;
    bool opened_ = false;
    bool doorsOpen_ = false; // where the leaves are heading
    float opening_ = 0;
    eng::Ref<eng::SceneObject> doorLeft_;
    eng::Ref<eng::SceneObject> doorRight_;
    eng::Vector3 leftClosed_;
    eng::Vector3 rightClosed_;
    eng::Subscription enemyDied_;
};

// A trigger around the whole playable area: dirt that leaves it stops counting as dirt to clean.
// Only colliders on the `Shredded` layer count ("DEADZONE" is logged for each): bullets, keys, coins
// and anything else leaving change nothing. A collider switched off or destroyed inside the volume
// (a vacuumed piece, a coin collected) does not leave it: the physics world ends such pairs silently.
class Deadzone : public Torvik::Base {
public:
    void OnTriggerExit(eng::Collider& other) override;
};

// Marks a destructible (furniture, and one child of every enemy); counts itself when it starts.
class ExplodableObject : public Torvik::Base {
public:
    void Start() override;
};

// Which break sound a destructible makes: the first listed material's, when its object is deactivated
// or destroyed (shattered, hidden), once. Silent with an empty list and during a level's clean-up:
// while PlayInfo::level.cleaning is set, and whenever an object it stands in (the level copy) is
// destroyed with it (the next level's build may clear the flag before the end of the frame in which
// the old one goes). Each break is logged ("[ObjectSoundType] Crate breaks: Wood").
class ObjectSoundType : public Torvik::Base {
public:
    std::vector<ObjectMaterialType> materialTypes;
    ENG_FIELDS(materialTypes)

    void OnDisable() override;

private:
    bool broken_ = false;
};

// How a piece of furniture breaks.
class ExplodeOptionComponent : public Torvik::Base {
public:
    struct ExplodeOption {
        bool destroySelf = true;
        bool hideSelf = false;
        float explosionForce = 5;
        int targetFragment = 5; // pieces
        ENG_FIELDS(destroySelf, hideSelf, explosionForce, targetFragment)
    };
    struct FragmentOption {
        float mass = 0.5f; // kg, shared by the pieces
        bool dontUseTag = false;
        bool randomAngularVelocityVector = true;
        bool useMeshCollider = false;
        bool useGravity = true;
        ENG_FIELDS(mass, dontUseTag, randomAngularVelocityVector, useMeshCollider, useGravity)
    };
    ExplodeOption explodeOption;
    FragmentOption fragmentOption;
    ENG_FIELDS(explodeOption, fragmentOption)
};

// The key icon of the playing screen. The screen installs `setVisible` while it is open; until then
// (and in tests that leave it empty) showing and hiding do nothing.
struct KeyIcon {
    static std::function<void(bool visible)> setVisible;
    static void Show(bool visible) {
        if (setVisible) {
            setVisible(visible);
        }
    }
};

// Whether a collider is the robot's: its object or its parent is on the `Player` layer, which takes
// the robot's own body and its tools (vacuum, collector, blade), never an enemy, bullet or pick-up.
bool IsRobotCollider(const eng::Collider& collider);

// A door in a wall gap: the leaf (`body`) turns open about its own up axis once a key reached it.
// Open() runs once, however many keys or contacts reach it: the first-time events "FTUE_get_key" and
// "FTUE_use_key" (each only while its profile flag is clear), the playing screen's key icon hidden,
// over kFillSeconds the door's key icon fades in and its fill image fills, then the "doorOpening"
// sound and kTurnSeconds of turning at kTurnDegreesPerSecond, then onOpenCompleted. The door's root
// carries a trigger tagged "door": a carried key (a trigger without a body) meets the door through
// it, since two colliders without a body report each other only when both are triggers. That trigger
// raises onPlayerEnter for each robot collider entering it (see IsRobotCollider).
class Door : public Torvik::Base {
public:
    static constexpr float kFillSeconds = 1;
    static constexpr float kTurnSeconds = 1;
    static constexpr float kTurnDegreesPerSecond = -85;

    eng::Ref<eng::SceneObject> body;
    eng::Ref<eng::SceneObject> centerPoint; // where a key flies to
    eng::UiEvent<> onPlayerEnter;
    eng::UiEvent<> onOpenCompleted;
    eng::Ref<eng::Image> uiKey;  // none: nothing fades
    eng::Ref<eng::Image> uiFill; // none: nothing fills
    ENG_FIELDS(body, centerPoint, onPlayerEnter, onOpenCompleted, uiKey, uiFill)

    void Open();
    bool Opened() const { return opened_; }
    void OnTriggerEnter(eng::Collider& other) override;

private:
    eng::Routine Opening();

    bool opened_ = false;
};

// A key an enemy drops. For its first kLockSeconds it is a small physics body that cannot be picked
// up (`collectable` set: the flag means "locked"); then its body goes and its collider turns into a
// trigger. A robot collider (IsRobotCollider) entering an unlocked key takes it: "FTUE_get_key" the
// first time ever, the "keyPickUp" sound, the playing screen's key icon shown, `border` hidden, and
// the key follows the robot (Collect) and is locked again. Any key reaching a collider tagged "door"
// flies into that door's centre, opens it (Door::Open) and is destroyed kDoorSeconds later; a key
// goes into one door only.
class Key : public Torvik::Base {
public:
    static constexpr float kLockSeconds = 2;
    static constexpr float kDropForce = 5;        // newtons, for one fixed step
    static constexpr float kFollowRate = 3;       // share of the way per second
    static constexpr float kCarriedHeight = 0.4f; // metres above the robot
    static constexpr float kCarriedScale = 0.6f;
    static constexpr float kDoorSeconds = 1;

    eng::Ref<eng::SceneObject> border; // the highlight, hidden once taken
    ENG_FIELDS(border)

    bool collectable = true; // true: cannot be picked up (locked, or taken already)
    eng::Ref<eng::Collider> mCollider;
    eng::Ref<eng::Rigidbody> rigid;

    void Start() override;
    void OnTriggerEnter(eng::Collider& other) override;

    // Placed and scaled (a dying enemy drops it at 0.1), then Force().
    void Setup(eng::Vector3 position, float scale);
    // The body turns dynamic and is pushed once up and to a random side; the key grows to full size
    // over a second.
    void Force();
    // Stops the key's running moves; from then on it eases toward `parent` + `offset` each frame and
    // grows or shrinks to `targetScale` over a second.
    void Collect(eng::Transform& parent, eng::Vector3 offset, float targetScale);
    // Going into a door.
    bool Used() const { return used_; }

private:
    void Bind();
    void Unlock();
    eng::Routine ScaleTo(eng::Vector3 target);
    eng::Routine Follow(eng::Ref<eng::SceneObject> parent, eng::Vector3 offset);

    bool used_ = false;
    eng::RoutineHandle scaling_;
    eng::RoutineHandle following_;
};

// A layout tool for level editing: lines `spline` with copies of the `prefab` template (a resource
// path, "Props/Plant") every `distanceInterval` metres. Create() removes every child first; count =
// (length - margin.x - margin.y) / distanceInterval rounded half to even, never negative; copy i of
// them stands at margin.x + i × distanceInterval along the path, `offset.x` to the side (along
// forward × up) and `offset.y` up, facing along the path, if a draw in [0, 100) is below
// `randomChance`; its local rotation then gains, per axis x, y, z, a whole number of degrees drawn
// from [randomRotationFrom, randomRotationTo) (bounds swapped when reversed). The draws come from a
// generator of our own seeded with `randomSeed`, so a layout reads the same on every compiler.
// The path runs straight between the spline's points, with their up vectors blended along each leg.
class RoadDecoratives : public Torvik::Base {
public:
    struct PathPoint {
        eng::Vector3 position;
        eng::Vector3 forward; // unit
        eng::Vector3 up;      // unit
    };
    struct Path {
        float length = 0;
        std::function<PathPoint(float distance)> at;
    };
    struct Placement {
        float distance = 0;
        eng::Vector3 position;
        eng::Quaternion rotation;
        eng::Vector3Int extraDegrees; // added to the local Euler angles
    };

    eng::Ref<Torvik::Spline> spline;
    std::string prefab;
    eng::Vector2 offset;
    eng::Vector2 margin;
    float distanceInterval = 1; // metres
    int randomSeed = 0;
    int randomChance = 100; // percent
    eng::Vector3Int randomRotationFrom;
    eng::Vector3Int randomRotationTo;
    ENG_FIELDS(spline, prefab, offset, margin, distanceInterval, randomSeed, randomChance, randomRotationFrom,
               randomRotationTo)

    void Create();
    // The copies Create() places along `path`, from this component's settings (pure).
    std::vector<Placement> Layout(const Path& path) const;
    // The spline's points in world space as a path (length 0 with fewer than two).
    static Path PathOf(const Torvik::Spline& spline);
};

// The generator of RoadDecoratives: a fixed integer sequence (xorshift over a scrambled seed) with our
// own range mapping, the same on every compiler and standard library.
class DecorationRandom {
public:
    explicit DecorationRandom(std::int32_t seed);
    std::uint32_t Next();
    // Uniform over [min(a, b), max(a, b)); the bound itself when they are equal.
    int Range(int a, int b);

private:
    std::uint32_t state_;
};

} // namespace Orra
