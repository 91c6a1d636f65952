#pragma once
// Curve-driven motions that designers attach to scene and UI objects: move, rotate and scale a
// target by three curves of time (seconds), plus their broadcasters.
//
// Each widget keeps a rest value (position, rotation, scale or anchored position) captured when it
// starts playing and restored when it stops. `Play` on a widget that already plays keeps the rest
// value it has (capturing the displaced one would add the curves on top of an offset and make
// `Stop` restore the wrong pose); `reset` then only rewinds the timer. `Stop` does nothing unless
// the widget plays.
//
// Stepping: the *Always variants and UiAutoMove step once per frame on game time; the *OnView
// variants step whenever a camera is about to draw a renderer on their own object, so only while
// visible and once per drawing camera (two cameras: twice the speed). The base classes never step
// by themselves.
//
// First frame: a widget with `autoStart` plays; one without disables itself unless code already
// played it (a Play issued before the first frame is kept). The move registry holds the scene
// movers and the UI movers alike, so the move broadcaster reaches both.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"
#include "platform/data/math_json.h"
#include "platform/math/curve.h"
#include "platform/resources/component_registry.h"
#include "widgets/motion_registry.h"

namespace eng {
class Camera;
}

namespace Torvik {

// Kinds of curve motion; one registry each.
struct MoveKind {};
struct RotateKind {};
struct ScaleKind {};

template <class Kind>
class AutoMotionBase : public BroadcastableBase<AutoMotionBase<Kind>> {
public:
    bool autoStart = true;
    eng::Ref<eng::SceneObject> target; // none authored: the widget's own object
    eng::AnimationCurve rangeX = eng::AnimationCurve::Constant(0, 1, 0);
    eng::AnimationCurve rangeY = eng::AnimationCurve::Constant(0, 1, 0);
    eng::AnimationCurve rangeZ = eng::AnimationCurve::Constant(0, 1, 0);
    float timer = 0; // seconds into the curves

    // Does nothing without a target. Captures the rest value only when not already playing.
    void Play(bool reset);
    // Only while playing: restores the rest value and rewinds.
    void Stop();
    bool IsPlaying() const { return playing_; }

    // The largest time of the three curves' last keys (0 for curves without keys), and whether all
    // three hold their end value after it; both computed when the widget wakes and on Play.
    float CurvesMaxTimeLenght() const { return curvesMaxTimeLenght_; }
    bool CurvesAreClamped() const { return curvesAreClamped_; }

    // One step of `deltaTime` seconds: advance the timer, then set the pose from the curves, or stop
    // when the clamped curves have ended.
    void Step(float deltaTime);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

protected:
    eng::Vector3 CurvesAt(float t) const { return {rangeX.Evaluate(t), rangeY.Evaluate(t), rangeZ.Evaluate(t)}; }
    eng::SceneObject* Target() const { return target.Get(); }
    // The widget's own value: capture it as the rest value, restore it, and apply the curves.
    virtual void Capture(eng::SceneObject& target) = 0;
    virtual void Restore(eng::SceneObject& target) = 0;
    virtual void Apply(eng::SceneObject& target, float deltaTime) = 0;
    // Whether the widget may end by itself (the UI mover never does).
    virtual bool StopsByItself() const { return true; }

private:
    void MeasureCurves();
    bool playing_ = false;
    float curvesMaxTimeLenght_ = 0;
    bool curvesAreClamped_ = true;
};

// Moves the position (local for Self, world for World) to rest + curves(timer).
class AutoMoveBase : public AutoMotionBase<MoveKind> {
public:
    eng::Space space = eng::Space::Self;
    eng::Vector3 initialPosition;
    ENG_FIELDS(autoStart, target, rangeX, rangeY, rangeZ, space)

protected:
    void Capture(eng::SceneObject& target) override;
    void Restore(eng::SceneObject& target) override;
    void Apply(eng::SceneObject& target, float deltaTime) override;
};

// Not additive: sets the rotation to the curves' Euler angles (degrees) in `space`, ignoring the
// authored rotation, and restores the rest rotation on stop. Additive: turns by curves(timer) ×
// frame time degrees in `space` each step, and neither captures nor restores.
class AutoRotateBase : public AutoMotionBase<RotateKind> {
public:
    eng::Space space = eng::Space::Self;
    bool additive = false;
    eng::Quaternion initialRotation;
    ENG_FIELDS(autoStart, target, rangeX, rangeY, rangeZ, space, additive)

protected:
    void Capture(eng::SceneObject& target) override;
    void Restore(eng::SceneObject& target) override;
    void Apply(eng::SceneObject& target, float deltaTime) override;
};

// Sets the local scale to rest + curves(timer); `space` is kept for old content and changes nothing.
class AutoScaleBase : public AutoMotionBase<ScaleKind> {
public:
    eng::Space space = eng::Space::Self;
    eng::Vector3 initialScale = eng::Vector3::One();
    ENG_FIELDS(autoStart, target, rangeX, rangeY, rangeZ, space)

protected:
    void Capture(eng::SceneObject& target) override;
    void Restore(eng::SceneObject& target) override;
    void Apply(eng::SceneObject& target, float deltaTime) override;
};

// Moves a RectTransform's anchored position to rest + (rangeX, rangeY)(timer); never ends by itself.
// Steps once per frame.
class UiAutoMove : public AutoMotionBase<MoveKind> {
public:
    eng::Vector2 initialPosition;
    ENG_FIELDS(autoStart, target, rangeX, rangeY)

    void Update() override;

protected:
    void Capture(eng::SceneObject& target) override;
    void Restore(eng::SceneObject& target) override;
    void Apply(eng::SceneObject& target, float deltaTime) override;
    bool StopsByItself() const override { return false; }
};

// Steps a widget whenever a camera is about to draw a renderer of the widget's own object (the
// renderers it has when the widget is enabled).
class ViewStepper {
public:
    template <class F>
    void Watch(eng::SceneObject& object, F&& step) {
        Watch(object, std::function<void(const eng::Camera&)>(std::forward<F>(step)));
    }
    void Watch(eng::SceneObject& object, std::function<void(const eng::Camera&)> step);
    void Unwatch() { subscriptions_.Clear(); }

private:
    eng::SubscriptionBag subscriptions_;
};

#define TORVIK_MOTION_VARIANTS(Base, Always, OnView)                                                                   \
    class Always final : public Base {                                                                                 \
    public:                                                                                                            \
        void Update() override;                                                                                        \
    };                                                                                                                 \
    class OnView final : public Base {                                                                                 \
    public:                                                                                                            \
        void OnEnable() override;                                                                                      \
        void OnDisable() override;                                                                                     \
                                                                                                                       \
    private:                                                                                                           \
        ViewStepper view_;                                                                                             \
    };

TORVIK_MOTION_VARIANTS(AutoMoveBase, AutoMoveAlways, AutoMoveOnView)
TORVIK_MOTION_VARIANTS(AutoRotateBase, AutoRotateAlways, AutoRotateOnView)
TORVIK_MOTION_VARIANTS(AutoScaleBase, AutoScaleAlways, AutoScaleOnView)
#undef TORVIK_MOTION_VARIANTS

// Plays or stops every registered widget of its kind, or only those on objects tagged `targetTag`.
template <class Kind>
class MotionBroadcaster : public eng::Behaviour {
public:
    std::string targetTag; // empty: every widget of the kind
    ENG_FIELDS(targetTag)

    void PlayAll(bool reset) {
        AutoMotionBase<Kind>::ForEachTagged(targetTag, [reset](AutoMotionBase<Kind>& w) { w.Play(reset); });
    }
    void StopAll() {
        AutoMotionBase<Kind>::ForEachTagged(targetTag, [](AutoMotionBase<Kind>& w) { w.Stop(); });
    }
};

// Also reaches the UI movers.
class AutoMoveBroadcaster final : public MotionBroadcaster<MoveKind> {};
class AutoRotateBroadcaster final : public MotionBroadcaster<RotateKind> {};
class AutoScaleBroadcaster final : public MotionBroadcaster<ScaleKind> {};

// Old scenes: turn by `rotation` × frame time (degrees per second) in `space`, every frame or
// whenever drawn.
class OldAutoRotateAlways final : public eng::Behaviour {
public:
    eng::Space space = eng::Space::Self;
    eng::Vector3 rotation;
    ENG_FIELDS(space, rotation)
    void Update() override;
};

class OldAutoRotateOnView final : public eng::Behaviour {
public:
    eng::Space space = eng::Space::Self;
    eng::Vector3 rotation;
    ENG_FIELDS(space, rotation)
    void OnEnable() override;
    void OnDisable() override;

private:
    ViewStepper view_;
};

void RegisterCurveMotions(eng::ComponentRegistry& registry);

} // namespace Torvik
