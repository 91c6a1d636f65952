#pragma once
// Pose transformers: blend a target from its current pose to a target pose along an easing curve,
// the named pose markers they can aim at, the timed event and the instantiator.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/data/math_json.h"
#include "platform/math/curve.h"
#include "platform/math/quaternion.h"
#include "platform/resources/component_registry.h"
#include "widgets/motion_registry.h"

namespace Torvik {

// Moves its own object. While `timer` > 0 each frame takes the frame time off it; s :=
// curve(curveDuration − timer) blends position and scale linearly and rotation spherically, without
// clamping (a curve above 1 overshoots the target). At 0 the target pose is set exactly and the
// widget disables itself. A curve without keys has duration 0: the pose never changes.
class TransformerBase : public eng::Behaviour {
public:
    eng::Space space = eng::Space::Self; // of the positions and rotations; scales are always local
    eng::Vector3 startPosition, targetPosition;
    eng::Quaternion startRotation, targetRotation;
    eng::Vector3 startScale = eng::Vector3::One(), targetScale = eng::Vector3::One();
    eng::AnimationCurve easingCurve;
    float timer = 0;
    float curveDuration = 0;

    void StartTransform(eng::Space space, const eng::AnimationCurve& curve, eng::Vector3 position,
                        eng::Quaternion rotation, eng::Vector3 scale);
    bool IsTransforming() const { return timer > 0; }

    void Update() override;

private:
    void SetPose(eng::Vector3 position, eng::Quaternion rotation, eng::Vector3 scale);
};

// Moves to its target local pose with `playCurve` and back to the pose it woke with with
// `returnCurve`.
class SimpleTransformer final : public TransformerBase {
public:
    eng::Vector3 targetLocalPosition;
    eng::Vector3 targetLocalRotation; // Euler degrees
    eng::Vector3 targetLocalScale = eng::Vector3::One();
    eng::AnimationCurve playCurve = eng::AnimationCurve::Linear(0, 0, 1, 1);
    eng::AnimationCurve returnCurve = eng::AnimationCurve::Linear(0, 0, 1, 1);
    eng::Vector3 initialLocalPosition;
    eng::Quaternion initialLocalRotation;
    eng::Vector3 initialLocalScale = eng::Vector3::One();
    ENG_FIELDS(targetLocalPosition, targetLocalRotation, targetLocalScale, playCurve, returnCurve)

    void Play();
    void Return();

    void Awake() override;
    void Start() override;

private:
    bool recorded_ = false;
};

// A named pose: its object's name, pose and the curve to reach it with. Active markers are listed.
class TransformerState final : public BroadcastableBase<TransformerState> {
public:
    eng::Space space = eng::Space::Self;
    eng::AnimationCurve easingCurve = eng::AnimationCurve::Linear(0, 0, 1, 1);
    ENG_FIELDS(space, easingCurve)

    // The first active marker whose object has this name; null when none.
    static TransformerState* FindByName(std::string_view name);

    void OnEnable() override { JoinRegistry(this); }
    void OnDisable() override { LeaveRegistry(this); }
};

class TransformerAgent final : public TransformerBase {
public:
    // To the marker's pose: its local pose for Self, its world pose for World (the world scale then
    // set as local scale). Nothing when no marker has that name.
    void Play(std::string_view targetState);
};

// Raises `targetEvent` `startDelay` seconds after it starts, then every `interval` seconds while
// `repeat`, once otherwise.
class EventTimer final : public eng::Behaviour {
public:
    bool autoStart = true;
    bool repeat = true;
    float startDelay = 1;
    float interval = 1;
    eng::Event<> targetEvent;
    float timer = 0;
    ENG_FIELDS(autoStart, repeat, startDelay, interval)

    void StartTimer() { SetEnabled(true); }
    void StopTimer() { SetEnabled(false); }
    void Tick() { targetEvent.SafeInvoke(); }
    void ResetTimer() { timer = interval; }

    void Start() override;
    void Update() override;

private:
    bool started_ = false;
};

// Copies an object (with its subtree) to its own world position and rotation under `parent` (none
// authored: the widget's parent; a root of the scene when the widget has none).
class Instantiator final : public eng::Behaviour {
public:
    bool instantiateOnStart = false;
    eng::Ref<eng::SceneObject> parent;
    eng::Ref<eng::SceneObject> original; // the object to copy, usually kept inactive
    ENG_FIELDS(instantiateOnStart, parent, original)

    // The copy, or null when there is nothing to copy.
    eng::SceneObject* InstantiateObject();

    void Awake() override;
    void Start() override;
};

void RegisterTransformers(eng::ComponentRegistry& registry);

} // namespace Torvik
