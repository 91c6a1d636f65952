#pragma once
// The pieces of a level that report to the playground: the exit elevator, the dead zone around the
// playable area, destructible markers and their options, doors, and the pick-up and bullet roots.
// Components without behaviour yet carry only their authored fields; their work comes later.

#include <cstdint>
#include <vector>

#include "framework/ui/base.h"
#include "platform/core/object.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"

namespace eng {
class Collider;
} // namespace eng

namespace Orra {

// The level's exit. It registers itself with the playground when it starts.
class Elevator : public Torvik::Base {
public:
    void Start() override;
    // The robot has entered: the level is about to end.
    bool IsTrigger() const { return isTrigger_; }

private:
    bool isTrigger_ = false;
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
class Stain : public Torvik::Base {};

} // namespace Orra
