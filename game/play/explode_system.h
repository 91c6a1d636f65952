#pragma once
// The robot's shattering of destructibles, shared by its blade and its bullets, on the engine's mesh
// fracturer (platform/physics/mesh_fracturer.h).
//
// Explode(target, callback) breaks `target` into about `targetFragment` convex pieces on the
// `Shredded` layer (so the vacuum can take them), scattered by `explosionForce`, the original
// destroyed, hidden or kept as its options say; the options are the target's ExplodeOptionComponent
// if it has one, else the system's own. The pieces live in a pool under the playground, so a level
// clean-up removes them, and carry only a collider, a body and their look (a mesh and the target's
// first material), never a game component. The callback then gets `targetFragment` at once, whatever
// the fracturer produced, since the level counters count what the content promises.
//
// A target is shattered once: it is marked, and a second Explode of it (a second blade collider in
// the same frame, a bullet after the blade) returns null without calling back.
//
// The shape cut is the target's box collider (its size and centre) when it has one, else the first
// mesh found on the target or below it, in the target's space; a target with neither is refused.
// Main thread only.

#include <cstdint>
#include <functional>
#include <string_view>

#include "framework/ui/base.h"
#include "game/play/level_objects.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"

namespace Orra {

class ExplodeSystem : public Torvik::Base {
public:
    using ExplodeOption = ExplodeOptionComponent::ExplodeOption;
    using FragmentOption = ExplodeOptionComponent::FragmentOption;

    // Spin of the pieces when randomAngularVelocityVector is set: each axis in [-v, v], rad/s.
    static constexpr float kRandomSpin = 6;
    // The cut asks for targetFragment pieces within [1, kMaxPieces]; the report is targetFragment.
    static constexpr int kMaxPieces = 64;

    ExplodeOption explodeOption;
    FragmentOption fragmentOption;
    ENG_FIELDS(explodeOption, fragmentOption)

    // See the header comment. Null (and no callback) for a null target, one already shattered, or one
    // without a shape.
    ExplodeSystem* Explode(eng::SceneObject* target, const std::function<void(int)>& callback);
    void SetExplodeOption(const ExplodeOption& options) { explodeOption = options; }
    void SetFragmentOption(const FragmentOption& options) { fragmentOption = options; }

    // Whether `target` was shattered already.
    static bool Exploded(const eng::SceneObject& target);
    // Whether `object` is one of the pieces Explode made (its pool goes with the level's clean-up, so
    // a piece that is done with is deactivated rather than destroyed).
    static bool IsFragment(const eng::SceneObject& object);
    // The tag of the objects that hold a shatter's pieces.
    static constexpr std::string_view kPoolTag = "fragments";

private:
    std::uint64_t seed_ = 1;
};

} // namespace Orra
