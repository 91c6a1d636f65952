#pragma once
// A loose piece of an enemy's model (a hat, a weapon) that stays hidden while the enemy lives and is
// thrown up when it dies.
//
// When the part starts (just before its enemy's first frame, so the enemy stands on its spawn point)
// it sets itself up at the enemy's position and listens for the enemy's death; a part without an
// enemy above it sets itself up where it is and waits for Force. From Setup on the part lies under the
// level's root, not the enemy, so it stays where the enemy started whatever the enemy does later, and
// is cleared with the level.
//
// The level's root is the part's ancestor just below a scene root (the playground holds the level
// copy there); a part that is itself a scene root, or a child of one, goes to the scene root.
//
// Force shows the part, makes its body dynamic and pushes it with a continuous force of kForce
// newtons for one physics step along a random direction, upwards and outwards, so a light part hops
// (dv = kForce / mass × step). A part is thrown once; a second death report changes nothing.
// Main thread only.

#include "framework/ui/base.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/math/vector.h"

namespace eng {
class Rigidbody;
} // namespace eng

namespace Orra {

class BodyPart : public Torvik::Base {
public:
    static constexpr float kForce = 12; // newtons, over one fixed step

    eng::Ref<eng::Rigidbody> rigid; // the node's body, taken by Setup

    void Start() override;

    // Hides the part, moves it under the level's root keeping its world placement, then to `position`.
    BodyPart* Setup(eng::Vector3 position);
    void Force();
    bool Thrown() const { return thrown_; }

    // The random direction Force pushes along: (x, 2y, z) normalised, x and z in [-1, 1], y in
    // [0.5, 1].
    static eng::Vector3 ThrowDirection(float x, float y, float z);

private:
    bool setUp_ = false;
    bool thrown_ = false;
    eng::Subscription died_;
};

} // namespace Orra
