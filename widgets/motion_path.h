#pragma once
// A mover along a path: the target follows the points of a Spline (framework/helpers) at `speed`
// units per second, and starts again from the beginning after the path's end.
//
// The path is sampled into a polyline of `parts` segments per section (cubic segments whose handles
// follow the neighbouring points), re-sampled when the points move. Distances are along that
// polyline, in world units.

#include <string>
#include <vector>

#include "framework/helpers/spline.h"
#include "platform/core/object.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"
#include "platform/resources/component_registry.h"
#include "widgets/motion_registry.h"

namespace Torvik {

// A world-space polyline through a spline's points with its running lengths.
class PathSampler {
public:
    struct Point {
        eng::Vector3 position;
        eng::Vector3 forward; // unit direction of travel; zero on a path without length
        eng::Vector3 up;
    };

    // Rebuilds from the spline's points when any of them moved or the list changed.
    void Update(const Spline& spline);
    // Builds from world positions, with one up direction and one handle length (a share of the
    // distance to the neighbour) per point; `parts` samples per section (at least 1).
    void Build(const std::vector<eng::Vector3>& points, const std::vector<eng::Vector3>& ups,
               const std::vector<float>& powers, int parts);
    float Length() const { return lengths_.empty() ? 0.0f : lengths_.back(); }
    // The point at `distance` from the start, clamped to [0, Length()]. A path without points gives
    // the origin.
    Point At(float distance) const;

private:
    std::vector<eng::Vector3> samples_;
    std::vector<eng::Vector3> ups_;
    std::vector<float> lengths_;
    std::vector<eng::Vector3> key_; // the inputs of the last build
};

class AutoMoveOnPath final : public BroadcastableBase<AutoMoveOnPath> {
public:
    bool autoStart = true;
    eng::Ref<eng::SceneObject> target; // none authored: the widget's own object
    eng::Ref<Spline> path;
    float speed = 1; // units per second
    bool lookAtPathDirection = false;
    eng::Vector3 initialPosition; // the target's local position when it started playing
    ENG_FIELDS(autoStart, target, path, speed, lookAtPathDirection)

    // With a target: rewinds (with `reset`), captures the rest position unless already playing.
    void Play(bool reset);
    // Only while playing and with a target: rewinds and restores the rest position. A mover that
    // never played leaves its target where it is.
    void Stop();
    bool IsPlaying() const { return playing_; }
    float Distance() const { return distance_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    PathSampler sampler_;
    float distance_ = 0;
    bool playing_ = false;
};

class AutoMoveOnPathBroadcaster final : public eng::Behaviour {
public:
    std::string targetTag; // empty: every path mover
    ENG_FIELDS(targetTag)

    void PlayAll(bool reset);
    void StopAll();
};

void RegisterPathMotion(eng::ComponentRegistry& registry);

} // namespace Torvik
