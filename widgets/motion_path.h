#pragma once
// A mover along a path: the target follows a Spline (framework/helpers) by distance at `speed`
// units per second, and starts again from the beginning after the path's end. The spline is sampled
// once; after its markers move, call its Create() again.

#include <string>

#include "framework/helpers/spline.h"
#include "platform/core/object.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"
#include "platform/resources/component_registry.h"
#include "widgets/motion_registry.h"

namespace Torvik {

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
