/*
 * Blends objects between poses over time, and holds two small companions: a repeating event timer
 * and an object copier. StartTransform stores the start pose, target pose and curve, then enables
 * the widget; Update plays the blend and disables it at the end. SimpleTransformer feeds it
 * authored and recorded poses, while TransformerAgent takes pose and curve from a marker looked up
 * by name.
 */
#include "widgets/motion_transform.h"

#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/math/vector.h"
#include "platform/resources/template.h"

namespace Torvik {

void TransformerBase::StartTransform(eng::Space s, const eng::AnimationCurve& curve, eng::Vector3 position,
                                     eng::Quaternion rotation, eng::Vector3 scale) {
    space = s;
    const eng::Transform& t = Transform();
    // Starting from the current pose lets a new transform interrupt a running one without a jump.
    startPosition = space == eng::Space::Self ? t.LocalPosition() : t.Position();
    startRotation = space == eng::Space::Self ? t.LocalRotation() : t.Rotation();
    startScale = t.LocalScale();
    targetPosition = position;
    targetRotation = rotation;
    targetScale = scale;
    easingCurve = curve;
    curveDuration = curve.EndTime();
    // Counts down, so elapsed time is `curveDuration - timer`: a 2 second curve with 1.5 left is
    // evaluated at 0.5.
    timer = curveDuration;
    SetEnabled(true);
}

void TransformerBase::SetPose(eng::Vector3 position, eng::Quaternion rotation, eng::Vector3 scale) {
    eng::Transform& t = Transform();
    // The stored poses are in the space given to StartTransform, so `space` must not change while
    // a blend runs.
    if (space == eng::Space::Self) {
        t.SetLocalPositionAndRotation(position, rotation);
    } else {
        t.SetPositionAndRotation(position, rotation);
    }
    t.SetLocalScale(scale);
}

void TransformerBase::Update() {
    if (timer <= 0) {
        return;
    }
    timer -= eng::Time::DeltaTime();
    if (timer <= 0) {
        timer = 0;
        // Set directly, not through the curve, so a curve that ends at 0.9 still finishes on the
        // target.
        SetPose(targetPosition, targetRotation, targetScale);
        SetEnabled(false);
        return;
    }
    const float s = easingCurve.Evaluate(curveDuration - timer);
    SetPose(eng::Vector3::LerpUnclamped(startPosition, targetPosition, s),
            eng::Quaternion::SlerpUnclamped(startRotation, targetRotation, s),
            eng::Vector3::LerpUnclamped(startScale, targetScale, s));
}

void SimpleTransformer::Awake() {
    const eng::Transform& t = Transform();
    initialLocalPosition = t.LocalPosition();
    initialLocalRotation = t.LocalRotation();
    initialLocalScale = t.LocalScale();
    recorded_ = true;
}

void SimpleTransformer::Start() {
    // Play may have been called before the first frame; disabling then would halt that blend.
    if (!IsTransforming()) {
        SetEnabled(false);
    }
}

void SimpleTransformer::Play() {
    StartTransform(eng::Space::Self, playCurve, targetLocalPosition, eng::Quaternion::Euler(targetLocalRotation),
                   targetLocalScale);
}

void SimpleTransformer::Return() {
    // Until Awake has run, the initial fields hold defaults, and returning to them would misplace
    // the object.
    if (recorded_) {
        StartTransform(eng::Space::Self, returnCurve, initialLocalPosition, initialLocalRotation, initialLocalScale);
    }
}

TransformerState* TransformerState::FindByName(std::string_view name) {
    // Markers join when enabled, so among equal names the one enabled longest wins, and
    // re-enabling a marker moves it to the back.
    for (TransformerState* s : All()) {
        if (s->SceneObject().Alive() && s->Name() == name) {
            return s;
        }
    }
    return nullptr;
}

void TransformerAgent::Play(std::string_view targetState) {
    const TransformerState* state = TransformerState::FindByName(targetState);
    if (state == nullptr) {
        return;
    }
    // The pose is read once here; moving the marker later does not redirect a running blend. In
    // Self space its local values apply under the agent's own parent, so the two objects coincide
    // only if their parents' transforms match.
    const eng::Transform& t = state->Transform();
    if (state->space == eng::Space::Self) {
        StartTransform(eng::Space::Self, state->easingCurve, t.LocalPosition(), t.LocalRotation(), t.LocalScale());
    } else {
        StartTransform(eng::Space::World, state->easingCurve, t.Position(), t.Rotation(), t.LossyScale());
    }
}

void EventTimer::Start() {
    timer = startDelay;
    if (!autoStart) {
        SetEnabled(false);
    }
}

void EventTimer::Update() {
    timer -= eng::Time::DeltaTime();
    // Fires on the first frame that takes the timer below 0: a delay of 1 with 0.4 second frames
    // fires on the third, at 1.2.
    if (timer < 0) {
        Tick();
        // The overshoot is not carried over, so each wait starts at the firing frame. Set even
        // without `repeat`, so a later StartTimer waits `interval`, not `startDelay`. Since the
        // event runs first, an `interval` changed by a handler counts at once.
        timer = interval;
        if (!repeat) {
            SetEnabled(false);
        }
    }
}

void Instantiator::Awake() {
    if (!parent) {
        parent = SceneObject().Parent();
    }
}

void Instantiator::Start() {
    if (instantiateOnStart) {
        InstantiateObject();
    }
}

eng::SceneObject* Instantiator::InstantiateObject() {
    const eng::SceneObject* source = original.Get();
    if (source == nullptr) {
        return nullptr;
    }
    eng::SceneObject* into = parent.Get();
    eng::SceneObject* copy = eng::Clone(*source, into != nullptr ? &into->Transform() : nullptr);
    if (copy != nullptr) {
        // World pose, set after parenting so the parent's transform does not shift it, and before
        // activation.
        copy->Transform().SetPositionAndRotation(Transform().Position(), Transform().Rotation());
        // Needed because the original is usually inactive.
        copy->SetActive(true);
    }
    return copy;
}

// TransformerBase is not registered itself; its two derived widgets are.
void RegisterTransformers(eng::ComponentRegistry& registry) {
    registry.Register<SimpleTransformer>("SimpleTransformer");
    registry.Register<TransformerState>("TransformerState");
    registry.Register<TransformerAgent>("TransformerAgent");
    registry.Register<EventTimer>("EventTimer");
    registry.Register<Instantiator>("Instantiator");
}

} // namespace Torvik
