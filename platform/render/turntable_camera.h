#pragma once
// Orbits its camera around a target so content can be looked at from every side (the content
// viewer): at `distance` from the target's centre, `pitch` degrees above it, turning `degreesPerSecond`
// on unscaled time. Frame() fits the distance to a subject's renderers.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/data/math_json.h"
#include "platform/math/vector.h"

namespace eng {

class SceneObject;

class TurntableCamera final : public Behaviour {
public:
    Vector3 target{0, 0, 0};
    float distance = 5;
    float pitch = 20;
    float yaw = 0;
    float degreesPerSecond = 30;
    ENG_FIELDS(target, distance, pitch, yaw, degreesPerSecond)

    // Aims at the centre of the subject's renderers and backs off until they fit the view.
    void Frame(eng::SceneObject& subject);
    void LateUpdate() override;
    // Places the camera for the current yaw.
    void Apply();
};

} // namespace eng
