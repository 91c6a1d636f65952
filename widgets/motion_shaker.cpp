/*
 * Shakes a target around a captured rest pose and puts it back when the countdown ends. Shake
 * captures the pose and sets the time left; Update then counts down and calls either Apply or
 * Restore. Both are virtual, as is Capture: the base handles scale, and the derived kinds call it
 * first, then add position and rotation or the rectangle's size. Each Apply works from the
 * captured pose, not the current one, so offsets never accumulate. ShakeTrigger starts shakes from
 * clicks or a timer.
 */
#include "widgets/motion_shaker.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"
#include "platform/math/random.h"
#include "platform/ui/rect_transform.h"

namespace Torvik {

namespace {

// Stretches noise centred on 0.5 to be centred on 0: 0.75 becomes 0.5 and 0.25 becomes -0.5.
float SignedNoise(float a, float b) {
    return 2 * eng::Mathf::PerlinNoise(a, b) - 1;
}

} // namespace

void ShakerBase::Awake() {
    if (!target) {
        target = &SceneObject();
    }
    // The list belongs to ShakerBase, so both derived kinds share it and one broadcast reaches
    // both.
    JoinRegistry(this);
    timeOffset = eng::Random::Global().Range(0.0f, 100.0f);
    // Keeps the range half-open should the draw return its upper bound.
    if (timeOffset >= 100.0f) {
        timeOffset = 0;
    }
}

void ShakerBase::Start() {
    // A shake begun before the first frame must stay enabled, or its countdown would not run.
    if (!IsShaking()) {
        SetEnabled(false);
    }
}

void ShakerBase::OnDestroy() {
    LeaveRegistry(this);
}

void ShakerBase::Shake(float seconds) {
    eng::SceneObject* t = target.Get();
    if (t == nullptr) {
        return;
    }
    SetEnabled(true);
    // Must be tested before `shakeTime` is overwritten: capturing during a shake would take a
    // displaced pose as the rest pose.
    if (shakeTime < kAtRest) {
        Capture(*t);
    }
    shakeTime = seconds;
}

void ShakerBase::ShakeAll(float seconds, std::string_view tag) {
    ForEachTagged(tag, [seconds](ShakerBase& s) { s.Shake(seconds); });
}

float ShakerBase::Phase() const {
    return (static_cast<float>(eng::Time::GetTime()) + timeOffset) * speed;
}

float ShakerBase::Strength() const {
    // With 3 seconds left the strength is 1; with 0.25 left it is 0.25.
    return std::min(shakeTime, 1.0f);
}

void ShakerBase::Update() {
    eng::SceneObject* t = target.Get();
    if (shakeTime < 0 || t == nullptr) {
        return;
    }
    shakeTime -= eng::Time::UnscaledDeltaTime();
    if (shakeTime > 0) {
        Apply(*t, Phase(), Strength());
    } else {
        // Back to the at-rest value, so that the next Shake captures afresh.
        shakeTime = -1;
        Restore(*t);
        SetEnabled(false);
    }
}

float ShakerBase::ScaleWave(float tau) const {
    // One number for all three axes, so the scale pulses along `scaleRange` as a whole.
    return mode == ShakeMode::Sinus ? std::sin(5 * tau) : SignedNoise(tau, tau);
}

eng::Vector3 ShakerBase::Wave(float tau, eng::Vector3 r) const {
    if (mode == ShakeMode::Sinus) {
        // Slightly different frequencies let the axes drift apart instead of moving along one
        // line; the noise branch gets this from shifted sample points.
        return {r.x * std::sin(4.5f * tau), r.y * std::sin(5 * tau), r.z * std::sin(5.5f * tau)};
    }
    return {r.x * SignedNoise(tau + 1, tau), r.y * SignedNoise(tau + 2, tau), r.z * SignedNoise(tau + 3, tau)};
}

void ShakerBase::Capture(eng::SceneObject& t) {
    initialScale = t.Transform().LocalScale();
}

void ShakerBase::Restore(eng::SceneObject& t) {
    t.Transform().SetLocalScale(initialScale);
}

void ShakerBase::Apply(eng::SceneObject& t, float tau, float k) {
    if (scaleRange != eng::Vector3::Zero()) {
        t.Transform().SetLocalScale(initialScale + scaleRange * (ScaleWave(tau) * k));
    }
}

void Shaker::Capture(eng::SceneObject& t) {
    ShakerBase::Capture(t);
    initialPosition = t.Transform().LocalPosition();
    initialRotation = t.Transform().LocalRotation();
}

void Shaker::Restore(eng::SceneObject& t) {
    ShakerBase::Restore(t);
    t.Transform().SetLocalPosition(initialPosition);
    t.Transform().SetLocalRotation(initialRotation);
}

void Shaker::Apply(eng::SceneObject& t, float tau, float k) {
    ShakerBase::Apply(t, tau, k);
    if (moveRange != eng::Vector3::Zero()) {
        t.Transform().SetLocalPosition(initialPosition + Wave(tau, moveRange) * k);
    }
    if (rotateRange != eng::Vector3::Zero()) {
        // Rotation gets half the strength: a range of 30 with the wave at 1 and k at 1 turns by
        // 15.
        t.Transform().SetLocalRotation(initialRotation * eng::Quaternion::Euler(Wave(tau, rotateRange) * (k * 0.5f)));
    }
}

void UiShaker::Capture(eng::SceneObject& t) {
    ShakerBase::Capture(t);
    if (auto* rect = t.GetComponent<eng::RectTransform>()) {
        initialSize = rect->SizeDelta();
    }
}

void UiShaker::Restore(eng::SceneObject& t) {
    ShakerBase::Restore(t);
    if (auto* rect = t.GetComponent<eng::RectTransform>()) {
        rect->SetSizeDelta(initialSize);
    }
}

void UiShaker::Apply(eng::SceneObject& t, float tau, float k) {
    ShakerBase::Apply(t, tau, k);
    auto* rect = t.GetComponent<eng::RectTransform>();
    if (rect == nullptr || sizeRange == eng::Vector2::Zero()) {
        return;
    }
    // Both modes swing about half of `sizeRange` either way: a width of 100 with a range of 20
    // moves between 90 and 110 in Sinus mode, and noise of 0.75 at full strength gives 105.
    const float a =
        mode == ShakeMode::Sinus ? k * 0.5f * std::sin(5 * tau) : (eng::Mathf::PerlinNoise(tau, tau) - 0.5f) * k;
    rect->SetSizeDelta(initialSize + sizeRange * a);
}

void ShakeTrigger::Awake() {
    if (!shaker) {
        shaker = SceneObject().GetComponentInChildren<ShakerBase>(true);
    }
    if (eng::Button* b = button.Get()) {
        click_ = b->OnClick().Subscribe([this] { Trigger(); });
    }
}

void ShakeTrigger::Update() {
    if (interval <= 0) {
        return;
    }
    sinceLast_ += static_cast<float>(eng::Time::UnscaledDeltaTime());
    if (sinceLast_ >= interval) {
        // Keeps the remainder so the rhythm does not drift: at interval 2, 2.1 leaves 0.1. A long
        // frame that reaches 5 leaves 1 and triggers once, not twice.
        sinceLast_ = std::fmod(sinceLast_, interval);
        Trigger();
    }
}

void ShakeTrigger::Trigger() {
    if (ShakerBase* s = shaker.Get()) {
        s->Shake(seconds);
    }
}

void RegisterShakers(eng::ComponentRegistry& registry) {
    registry.Register<Shaker>("Shaker");
    registry.Register<UiShaker>("UiShaker");
    registry.Register<ShakerBroadcaster>("ShakerBroadcaster");
    registry.Register<ShakeTrigger>("ShakeTrigger");
}

} // namespace Torvik
