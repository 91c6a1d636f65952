#pragma once
// The robot's vacuum: a trigger child of the robot, out in Cleaner mode, that takes dirt pieces.
//
// A collider entering the trigger whose object is on a layer of `layerMask` is taken: the first time
// ever "FTUE_first_clean" is logged, the "suction" sound plays and Suck(piece, vacuum.duration)
// starts. Suck counts the piece as cleaned at once (Playground::AddPulledDirtyObject(1)) and switches
// its collider off, so it is taken once and never leaves the dead zone afterwards, and its body to
// kinematic, so it never falls through the floor without its collider. Then, frame by frame, the
// piece flies toward the nozzle (vacuum.positionOffset from the vacuum) and shrinks, each axis by its
// own blend (StaticData().vacuum). At the end a fracture piece (ExplodeSystem::IsFragment) is
// deactivated, since its pool goes with the level, and anything else is destroyed.
//
// The routine belongs to the vacuum: when the vacuum is put away (Killer mode) or destroyed, a piece
// under way stays where it is, half shrunk, already counted. A piece that vanished meanwhile ends the
// routine quietly. Main thread only.

#include "framework/ui/base.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"

namespace eng {
class Collider;
} // namespace eng

namespace Orra {

class Vacuum : public Torvik::Base {
public:
    int layerMask = 0; // bit i takes layer i; the robot's takes the Shredded layer
    ENG_FIELDS(layerMask)

    void OnTriggerEnter(eng::Collider& other) override;

    // See the header comment; `duration` in seconds.
    eng::Routine Suck(eng::Ref<eng::SceneObject> object, float duration);
};

} // namespace Orra
