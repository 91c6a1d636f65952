#pragma once
// The pieces of a level that report to the playground: the exit elevator, the dead zone around the
// playable area, destructible markers and their options, doors, and the pick-up and bullet roots.
// Components without behaviour yet carry only their authored fields; their work comes later.

#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/ui/base.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"
#include "platform/math/vector.h"

namespace eng {
class Collider;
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

// A trigger around the whole playable area: dirt that leaves it stops counting as vacuumed dirt.
class Deadzone : public Torvik::Base {
public:
    void OnTriggerExit(eng::Collider& other) override;
};

// Marks a destructible (furniture, and one child of every enemy); counts itself when it starts.
class ExplodableObject : public Torvik::Base {
public:
    void Start() override;
};

enum class MaterialType : std::int32_t { Wood = 0, Plastic = 1, Ceramic = 2, Steel = 3, Glass = 4 };

// Which break sounds a destructible makes.
class ObjectSoundType : public Torvik::Base {
public:
    std::vector<MaterialType> materialTypes;
    ENG_FIELDS(materialTypes)
};

// Coins a destructible or an enemy drops.
class MoneySpawner : public Torvik::Base {
public:
    int count = 5;
    ENG_FIELDS(count)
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

// A door in a wall gap: the leaf that turns and the point a key flies to.
class Door : public Torvik::Base {
public:
    eng::Ref<eng::SceneObject> body;
    eng::Ref<eng::SceneObject> centerPoint;
    ENG_FIELDS(body, centerPoint)
};

class Key : public Torvik::Base {};
class Money : public Torvik::Base {};

} // namespace Orra
