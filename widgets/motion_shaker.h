#pragma once
// Shakers: scale, move and turn a target (or resize a UI rectangle) around its rest pose for a
// number of seconds, at full strength until the last second and fading out over it.
//
// The countdown runs on unscaled time, while the shake's phase τ = (game time + timeOffset) × speed
// runs on game time, so a shake during a pause holds still and still ends on time. A shake while
// shaking only changes the time left: the rest pose is captured when a shake starts from rest.

#include <limits>
#include <string>
#include <string_view>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/math/vector.h"
#include "platform/resources/component_registry.h"
#include "platform/ui/button.h"
#include "widgets/motion_registry.h"

namespace eng {
class RectTransform;
}

namespace Torvik {

enum class ShakeMode : int { Sinus = 0, Perlin = 1 };

class ShakerBase : public BroadcastableBase<ShakerBase> {
public:
    eng::Ref<eng::SceneObject> target; // none authored: the widget's own object
    ShakeMode mode = ShakeMode::Sinus;
    float speed = 8;
    eng::Vector3 scaleRange;
    float timeOffset = 0; // drawn in [0, 100) when the widget wakes
    float shakeTime = -1; // seconds left; negative: at rest
    eng::Vector3 initialScale = eng::Vector3::One();

    void Shake(float seconds);
    bool IsShaking() const { return shakeTime >= kAtRest; }
    // Every registered shaker, or those on objects tagged `tag`.
    static void ShakeAll(float seconds) { ShakeAll(seconds, {}); }
    static void ShakeAll(float seconds, std::string_view tag);

    // The phase τ and strength k at this moment.
    float Phase() const;
    float Strength() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

protected:
    // The smallest positive float: below it the widget is at rest.
    static constexpr float kAtRest = std::numeric_limits<float>::denorm_min();
    virtual void Capture(eng::SceneObject& target);
    virtual void Restore(eng::SceneObject& target);
    virtual void Apply(eng::SceneObject& target, float tau, float k);
    // n for the scale: sin 5τ or P(τ, τ).
    float ScaleWave(float tau) const;
    // R(τ, r), per axis.
    eng::Vector3 Wave(float tau, eng::Vector3 range) const;
};

class Shaker final : public ShakerBase {
public:
    eng::Vector3 rotateRange;
    eng::Vector3 moveRange;
    eng::Vector3 initialPosition;
    eng::Quaternion initialRotation;
    ENG_FIELDS(target, mode, speed, scaleRange, rotateRange, moveRange)

protected:
    void Capture(eng::SceneObject& target) override;
    void Restore(eng::SceneObject& target) override;
    void Apply(eng::SceneObject& target, float tau, float k) override;
};

class UiShaker final : public ShakerBase {
public:
    eng::Vector2 sizeRange;
    eng::Vector2 initialSize;
    ENG_FIELDS(target, mode, speed, scaleRange, sizeRange)

protected:
    void Capture(eng::SceneObject& target) override;
    void Restore(eng::SceneObject& target) override;
    void Apply(eng::SceneObject& target, float tau, float k) override;
};

class ShakerBroadcaster final : public eng::Behaviour {
public:
    std::string targetTag;
    ENG_FIELDS(targetTag)
    void ShakeAll(float seconds) { ShakerBase::ShakeAll(seconds, targetTag); }
};

// Starts shakes of `seconds` on `shaker` (none authored: the first shaker on its object or below):
// on every click of `button` (none: clicks do nothing), and every `interval` seconds of unscaled
// time from its first frame on (0 or less: only on clicks). A shake while shaking extends it.
class ShakeTrigger final : public eng::Behaviour {
public:
    eng::Ref<ShakerBase> shaker;
    eng::Ref<eng::Button> button;
    float seconds = 1;
    float interval = 0;
    ENG_FIELDS(shaker, button, seconds, interval)

    void Awake() override;
    void Update() override;
    void Trigger();

private:
    float sinceLast_ = 0; // unscaled seconds since the last timed shake
    eng::Subscription click_;
};

void RegisterShakers(eng::ComponentRegistry& registry);

} // namespace Torvik
