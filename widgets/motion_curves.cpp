/*
 * Moves, turns and scales objects by curves sampled at a running timer. The shared template owns
 * the timer, the playing flag and the registry membership, while subclasses supply Capture,
 * Restore and Apply for the value they drive. Play captures and enables, Step advances and
 * applies, and Stop restores and disables. Positions and scales are computed from the captured
 * value, not from the last pose, so steps do not pile up; additive rotation is the exception, as
 * it builds on the current pose.
 */
#include "widgets/motion_curves.h"

#include <algorithm>

#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/ui/rect_transform.h"

namespace Torvik {

namespace {

// Tells whether a curve stays at its last value after its end. One axis with any other mode is
// enough to keep the widget from ending by itself.
bool HoldsEnd(eng::WrapMode mode) {
    return mode == eng::WrapMode::Default || mode == eng::WrapMode::Once || mode == eng::WrapMode::ClampForever;
}

} // namespace

template <class Kind>
void AutoMotionBase<Kind>::MeasureCurves() {
    // The longest curve decides: ends at 1, 2.5 and 0.5 seconds give 2.5.
    curvesMaxTimeLenght_ = std::max({rangeX.EndTime(), rangeY.EndTime(), rangeZ.EndTime()});
    curvesAreClamped_ = HoldsEnd(rangeX.postWrapMode) && HoldsEnd(rangeY.postWrapMode) && HoldsEnd(rangeZ.postWrapMode);
}

template <class Kind>
void AutoMotionBase<Kind>::Awake() {
    if (!target) {
        target = &this->SceneObject();
    }
    MeasureCurves();
    this->JoinRegistry(this);
}

template <class Kind>
void AutoMotionBase<Kind>::Start() {
    if (autoStart) {
        Play(false);
    } else if (!playing_) {
        this->SetEnabled(false);
    }
}

template <class Kind>
void AutoMotionBase<Kind>::OnDestroy() {
    // Disabled widgets stay in the registry until they are destroyed, so a broadcaster can start
    // them again.
    this->LeaveRegistry(this);
}

template <class Kind>
void AutoMotionBase<Kind>::Play(bool reset) {
    eng::SceneObject* t = Target();
    if (t == nullptr) {
        return;
    }
    // The curves are public and may have changed since Awake, while Step relies on these cached
    // results. A curve edited during play is not measured again until the next Play.
    MeasureCurves();
    if (!playing_) {
        Capture(*t);
        playing_ = true;
    }
    this->SetEnabled(true);
    if (reset) {
        // Stop rewinds too, so `reset` matters mainly for a widget that is already playing or
        // whose timer was set from code.
        timer = 0;
    }
}

template <class Kind>
void AutoMotionBase<Kind>::Stop() {
    if (!playing_) {
        return;
    }
    playing_ = false;
    this->SetEnabled(false);
    // A target that has gone away does not prevent stopping; there is just nothing to restore.
    if (eng::SceneObject* t = Target()) {
        Restore(*t);
    }
    timer = 0;
}

template <class Kind>
void AutoMotionBase<Kind>::Step(float deltaTime) {
    eng::SceneObject* t = Target();
    if (!playing_ || t == nullptr) {
        return;
    }
    timer += deltaTime;
    // With curves ending at 1, a timer of 0.9 and a step of 0.2 reach 1.1 and stop the widget,
    // while exactly 1 is still applied. Stopping puts the rest value back, so the end pose is not
    // held, and the return keeps Apply from displacing the target again.
    if (StopsByItself() && curvesAreClamped_ && timer > curvesMaxTimeLenght_) {
        Stop();
        return;
    }
    Apply(*t, deltaTime);
}

// The template's member bodies live in this source file, so each kind has to be instantiated here;
// a new kind without its line would fail to link.
template class AutoMotionBase<MoveKind>;
template class AutoMotionBase<RotateKind>;
template class AutoMotionBase<ScaleKind>;

void AutoMoveBase::Capture(eng::SceneObject& t) {
    // The value is stored in the space chosen at this moment. Restore and Apply read `space`
    // again, so it must not change while the widget plays, or a local position would be used as a
    // world one or the reverse.
    initialPosition = space == eng::Space::Self ? t.Transform().LocalPosition() : t.Transform().Position();
}

void AutoMoveBase::Restore(eng::SceneObject& t) {
    if (space == eng::Space::Self) {
        t.Transform().SetLocalPosition(initialPosition);
    } else {
        t.Transform().SetPosition(initialPosition);
    }
}

void AutoMoveBase::Apply(eng::SceneObject& t, float) {
    // A rest position of (1, 0, 0) with curves at (0, 2, 0) gives (1, 2, 0).
    const eng::Vector3 p = initialPosition + CurvesAt(timer);
    if (space == eng::Space::Self) {
        t.Transform().SetLocalPosition(p);
    } else {
        t.Transform().SetPosition(p);
    }
}

void AutoRotateBase::Capture(eng::SceneObject& t) {
    if (!additive) {
        initialRotation = space == eng::Space::Self ? t.Transform().LocalRotation() : t.Transform().Rotation();
    }
}

void AutoRotateBase::Restore(eng::SceneObject& t) {
    if (additive) {
        return;
    }
    if (space == eng::Space::Self) {
        t.Transform().SetLocalRotation(initialRotation);
    } else {
        t.Transform().SetRotation(initialRotation);
    }
}

void AutoRotateBase::Apply(eng::SceneObject& t, float deltaTime) {
    const eng::Vector3 angles = CurvesAt(timer);
    if (additive) {
        // Here the curves are turning speeds: a value of 90 over a 0.02 s step turns by 1.8
        // degrees. In the branches below the same 90 is the angle itself.
        t.Transform().Rotate(angles * deltaTime, space);
    } else if (space == eng::Space::Self) {
        t.Transform().SetLocalEulerAngles(angles);
    } else {
        t.Transform().SetEulerAngles(angles);
    }
}

void AutoScaleBase::Capture(eng::SceneObject& t) {
    initialScale = t.Transform().LocalScale();
}

void AutoScaleBase::Restore(eng::SceneObject& t) {
    t.Transform().SetLocalScale(initialScale);
}

void AutoScaleBase::Apply(eng::SceneObject& t, float) {
    // Curve values are added, not multiplied: rest 2 with a curve at 0.5 gives 2.5, and curves at
    // 0 leave the size alone.
    t.Transform().SetLocalScale(initialScale + CurvesAt(timer));
}

void UiAutoMove::Update() {
    Step(eng::Time::DeltaTime());
}

void UiAutoMove::Capture(eng::SceneObject& t) {
    // Without a RectTransform nothing is captured or moved, yet the widget counts as playing and
    // its timer runs.
    if (auto* rect = t.GetComponent<eng::RectTransform>()) {
        initialPosition = rect->AnchoredPosition();
    }
}

void UiAutoMove::Restore(eng::SceneObject& t) {
    if (auto* rect = t.GetComponent<eng::RectTransform>()) {
        rect->SetAnchoredPosition(initialPosition);
    }
}

void UiAutoMove::Apply(eng::SceneObject& t, float) {
    if (auto* rect = t.GetComponent<eng::RectTransform>()) {
        rect->SetAnchoredPosition(initialPosition + eng::Vector2{rangeX.Evaluate(timer), rangeY.Evaluate(timer)});
    }
}

void ViewStepper::Watch(eng::SceneObject& object, std::function<void(const eng::Camera&)> step) {
    // Clearing first makes a repeated Watch replace the old subscriptions instead of stepping
    // twice per draw.
    subscriptions_.Clear();
    for (eng::Renderer* r : object.GetComponents<eng::Renderer>()) {
        // Each renderer gets its own subscription, so one camera drawing two renderers of the
        // object calls `step` twice.
        subscriptions_ += r->OnWillRender().Subscribe(step);
    }
}

// Supplies the bodies for the class pairs that the header's macro of the same name declares; the
// header undefines its own, which frees the name. The two lists of invocations must match.
#define TORVIK_MOTION_VARIANTS(Base, Always, OnView)                                                                   \
    void Always::Update() {                                                                                            \
        Step(eng::Time::DeltaTime());                                                                                  \
    }                                                                                                                  \
    void OnView::OnEnable() {                                                                                          \
        view_.Watch(SceneObject(), [this](const eng::Camera&) { Step(eng::Time::DeltaTime()); });                      \
    }                                                                                                                  \
    void OnView::OnDisable() {                                                                                         \
        view_.Unwatch();                                                                                               \
    }

TORVIK_MOTION_VARIANTS(AutoMoveBase, AutoMoveAlways, AutoMoveOnView)
TORVIK_MOTION_VARIANTS(AutoRotateBase, AutoRotateAlways, AutoRotateOnView)
TORVIK_MOTION_VARIANTS(AutoScaleBase, AutoScaleAlways, AutoScaleOnView)
#undef TORVIK_MOTION_VARIANTS

void OldAutoRotateAlways::Update() {
    // There is no playing state or rest value here: the object turns while the component is
    // enabled and keeps the rotation it has reached when disabled.
    Transform().Rotate(rotation * eng::Time::DeltaTime(), space);
}

void OldAutoRotateOnView::OnEnable() {
    view_.Watch(SceneObject(),
                [this](const eng::Camera&) { Transform().Rotate(rotation * eng::Time::DeltaTime(), space); });
}

void OldAutoRotateOnView::OnDisable() {
    view_.Unwatch();
}

void RegisterCurveMotions(eng::ComponentRegistry& registry) {
    // Only variants that step are registered; AutoMoveBase and its siblings have no Update or
    // camera hook of their own. The strings are the names templates use, so they must stay the
    // same if a class is renamed.
    registry.Register<AutoMoveAlways>("AutoMoveAlways");
    registry.Register<AutoMoveOnView>("AutoMoveOnView");
    registry.Register<AutoRotateAlways>("AutoRotateAlways");
    registry.Register<AutoRotateOnView>("AutoRotateOnView");
    registry.Register<AutoScaleAlways>("AutoScaleAlways");
    registry.Register<AutoScaleOnView>("AutoScaleOnView");
    registry.Register<UiAutoMove>("UiAutoMove");
    registry.Register<AutoMoveBroadcaster>("AutoMoveBroadcaster");
    registry.Register<AutoRotateBroadcaster>("AutoRotateBroadcaster");
    registry.Register<AutoScaleBroadcaster>("AutoScaleBroadcaster");
    registry.Register<OldAutoRotateAlways>("OldAutoRotateAlways");
    registry.Register<OldAutoRotateOnView>("OldAutoRotateOnView");
}

} // namespace Torvik
