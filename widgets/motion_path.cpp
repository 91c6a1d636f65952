/*
 * Carries a target along a spline by accumulated distance and puts it back when stopped. Play
 * records the local rest position and enables the widget, Update advances the distance and poses
 * the target, and Stop restores the rest position and disables the widget. The broadcaster reaches
 * the same Play and Stop through the registry that movers join in Awake.
 */
#include "widgets/motion_path.h"

#include "platform/core/time.h"
#include "platform/math/quaternion.h"

namespace Torvik {

void AutoMoveOnPath::Awake() {
    if (!target) {
        target = &SceneObject();
    }
    JoinRegistry(this);
}

void AutoMoveOnPath::Start() {
    if (autoStart) {
        Play(false);
    } else if (!playing_) {
        SetEnabled(false);
    }
}

void AutoMoveOnPath::OnDestroy() {
    LeaveRegistry(this);
}

void AutoMoveOnPath::Play(bool reset) {
    eng::SceneObject* t = target.Get();
    if (t == nullptr) {
        return;
    }
    // Captured only when not yet playing: a capture halfway along would make Stop return the
    // target to a point on the path.
    if (!playing_) {
        initialPosition = t->Transform().LocalPosition();
        distance_ = 0;
        playing_ = true;
    } else if (reset) {
        distance_ = 0;
    }
    SetEnabled(true);
}

void AutoMoveOnPath::Stop() {
    eng::SceneObject* t = target.Get();
    if (!playing_ || t == nullptr) {
        return;
    }
    playing_ = false;
    SetEnabled(false);
    distance_ = 0;
    t->Transform().SetLocalPosition(initialPosition);
}

void AutoMoveOnPath::Update() {
    eng::SceneObject* t = target.Get();
    Spline* spline = path.Get();
    if (!playing_ || t == nullptr || spline == nullptr) {
        return;
    }
    if (spline->sections.empty()) {
        spline->Create(); // markers placed after the spline woke
    }
    distance_ += eng::Time::DeltaTime() * speed;
    // The overshoot is dropped: with length 10, 9.9 + 0.3 = 10.2 restarts at 0, not 0.2, while
    // exactly 10 still samples the end.
    if (distance_ > spline->Length()) {
        distance_ = 0;
    }
    const Spline::Section::Point p = spline->GetPoint(distance_);
    t->Transform().SetPosition(p.position);
    // A zero forward vector gives no direction to look along, so the last rotation stays.
    if (lookAtPathDirection && p.forward.SqrMagnitude() > 0) {
        t->Transform().SetRotation(eng::Quaternion::LookRotation(p.forward, p.upward));
    }
}

void AutoMoveOnPathBroadcaster::PlayAll(bool reset) {
    AutoMoveOnPath::ForEachTagged(targetTag, [reset](AutoMoveOnPath& m) { m.Play(reset); });
}

void AutoMoveOnPathBroadcaster::StopAll() {
    AutoMoveOnPath::ForEachTagged(targetTag, [](AutoMoveOnPath& m) { m.Stop(); });
}

void RegisterPathMotion(eng::ComponentRegistry& registry) {
    registry.Register<AutoMoveOnPath>("AutoMoveOnPath");
    registry.Register<AutoMoveOnPathBroadcaster>("AutoMoveOnPathBroadcaster");
}

} // namespace Torvik
