/*
 * Animates colours along a gradient and switches colours or materials by index. Update or a camera
 * callback calls Step, which lets ColorClock move the time, samples the gradient, merges the
 * channels with the target's present colour and writes the result through the subclass. Current
 * and Write do not check the target themselves, so the base class asks Usable before calling
 * either. The component's enabled state follows the playing flag through Play and Stop.
 */
#include "widgets/motion_color.h"

#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/math/mathf.h"

namespace Torvik {

void ColorClock::Advance(float deltaTime) {
    switch (mode) {
    case ColorAnimationMode::Once:
        // At time 0.9, speed 1 and a step of 0.25 the sum 1.15 is clamped to 1, and later steps
        // leave it there. The animation still counts as playing and goes on writing the end colour
        // until Stop.
        if (time < 1) {
            time = eng::Mathf::Clamp(time + speed * deltaTime, 0.0f, 1.0f);
        }
        break;
    case ColorAnimationMode::Loop:
        time += speed * deltaTime;
        // The overshoot is dropped, not carried over: 0.9 + 0.25 gives 1.15 and restarts at 0, not
        // at 0.15. A time of exactly 1 is kept for that step.
        if (time > 1) {
            time = 0;
        }
        break;
    case ColorAnimationMode::PingPong:
        time = eng::Mathf::Clamp(time + timeDirection * speed * deltaTime, 0.0f, 1.0f);
        // Going up from 0.9 by 0.25 clamps to 1 and flips the direction, so the next such step
        // gives 0.75. Testing the direction as well keeps a clock that sits at 0 and already
        // points upwards from being turned round.
        if ((time >= 1 && timeDirection > 0) || (time <= 0 && timeDirection < 0)) {
            timeDirection = -timeDirection;
        }
        break;
    }
}

eng::Color CopyColor(eng::Color current, eng::Color from, ColorCopyMode mode) {
    switch (mode) {
    case ColorCopyMode::RGB:
        return {from.r, from.g, from.b, current.a};
    case ColorCopyMode::Alpha:
        return {current.r, current.g, current.b, from.a};
    case ColorCopyMode::All:
        break;
    }
    // Reached for All, and also for a mode value outside the enum.
    return from;
}

void ColorAnimationBase::Awake() {
    DefaultTarget();
    if (Usable()) {
        JoinRegistry(this);
    }
}

void ColorAnimationBase::Start() {
    // A second chance for a target that was missing or out of range in Awake and has been set
    // since. The registry test prevents a double entry.
    if (!IsRegistered(this) && Usable()) {
        JoinRegistry(this);
    }
    if (autoStart) {
        // Passing false keeps the authored time and direction, so an animation can begin partway
        // along the gradient.
        Play(false);
    } else if (!playing_) {
        SetEnabled(false);
    }
}

void ColorAnimationBase::OnDestroy() {
    // Membership ends here and not on disable, which lets a broadcaster restart animations that
    // Stop has disabled.
    LeaveRegistry(this);
}

void ColorAnimationBase::Play(bool reset) {
    if (!Usable()) {
        return;
    }
    if (!playing_) {
        initialColor = Current();
        playing_ = true;
    }
    if (reset) {
        time = 0;
        timeDirection = 1;
    }
    SetEnabled(true);
}

void ColorAnimationBase::Stop() {
    if (!playing_) {
        return;
    }
    playing_ = false;
    SetEnabled(false);
    // With the target gone the animation still ends; only the write-back is skipped. `time` and
    // `timeDirection` are left as they are, so a later Play(false) carries on from the same point.
    if (Usable()) {
        Write(initialColor);
    }
}

void ColorAnimationBase::Step(float deltaTime) {
    if (!playing_ || !Usable()) {
        return;
    }
    ColorClock clock{animationMode, speed, time, timeDirection};
    clock.Advance(deltaTime);
    time = clock.time;
    timeDirection = clock.timeDirection;
    // The current colour is read again on each step, so in RGB mode an alpha changed elsewhere
    // survives, and in Alpha mode the other channels do.
    Write(CopyColor(Current(), color.Evaluate(time), copyMode));
}

void ColorAnimation3D::DefaultTarget() {
    if (!target) {
        target = SceneObject().GetComponent<eng::Renderer>();
    }
}

bool ColorAnimation3D::Usable() const {
    const eng::Renderer* r = target.Get();
    return r != nullptr && targetMaterialElement >= 0 && targetMaterialElement < r->MaterialCount();
}

eng::Color ColorAnimation3D::Current() const {
    return target->DrawMaterial(targetMaterialElement)->Color();
}

void ColorAnimation3D::Write(eng::Color c) {
    target->Material(targetMaterialElement)->SetColor(c);
}

void ColorAnimationAlways::Update() {
    Step(eng::Time::DeltaTime());
}

void ColorAnimationOnView::OnEnable() {
    // Every callback advances by a whole frame time: two cameras drawing one renderer in a 0.02 s
    // frame move the clock by 0.04 s. Step ignores callbacks until the animation plays.
    view_.Watch(SceneObject(), [this](const eng::Camera&) { Step(eng::Time::DeltaTime()); });
}

void ColorAnimationOnView::OnDisable() {
    view_.Unwatch();
}

void UiColorAnimation::DefaultTarget() {
    if (!target) {
        target = SceneObject().GetComponent<eng::Graphic>();
    }
}

void UiColorAnimation::Update() {
    Step(eng::Time::DeltaTime());
}

void ColorAnimationBroadcaster::PlayAll(bool reset) {
    ColorAnimationBase::ForEachTagged(targetTag, [reset](ColorAnimationBase& a) { a.Play(reset); });
}

void ColorAnimationBroadcaster::StopAll() {
    ColorAnimationBase::ForEachTagged(targetTag, [](ColorAnimationBase& a) { a.Stop(); });
}

namespace {

template <class List>
bool InList(const List& list, int index) {
    // The size is cast to int so that the comparison is signed; an empty list rejects every index.
    return index >= 0 && index < static_cast<int>(list.size());
}

bool HasSlot(const eng::Renderer* r, int slot) {
    return r != nullptr && slot >= 0 && slot < r->MaterialCount();
}

} // namespace

void ColorSet::Set(int index) {
    eng::Renderer* r = target.Get();
    if (HasSlot(r, targetMaterialElement) && InList(colors, index)) {
        r->Material(targetMaterialElement)->SetColor(colors[static_cast<std::size_t>(index)]);
    }
}

void MaterialSet::Set(int index) {
    eng::Renderer* r = target.Get();
    // An entry that holds no material is skipped as well, so the slot keeps what it has.
    if (HasSlot(r, targetMaterialElement) && InList(materials, index) &&
        materials[static_cast<std::size_t>(index)].Shared()) {
        r->SetSharedMaterial(materials[static_cast<std::size_t>(index)].Shared(), targetMaterialElement);
    }
}

void UiColorSet::Set(int index) {
    if (eng::Graphic* g = target.Get(); g != nullptr && InList(list, index)) {
        g->SetColor(list[static_cast<std::size_t>(index)]);
    }
}

void RegisterColorMotions(eng::ComponentRegistry& registry) {
    registry.Register<ColorAnimationAlways>("ColorAnimationAlways");
    registry.Register<ColorAnimationOnView>("ColorAnimationOnView");
    registry.Register<UiColorAnimation>("UiColorAnimation");
    registry.Register<ColorAnimationBroadcaster>("ColorAnimationBroadcaster");
    registry.Register<ColorSet>("ColorSet");
    registry.Register<MaterialSet>("MaterialSet");
    registry.Register<UiColorSet>("UiColorSet");
}

} // namespace Torvik
