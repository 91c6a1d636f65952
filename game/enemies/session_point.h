#pragma once
// A station: a place and facing an enemy starts from or walks to, with its optional patrol path. The
// pose is kept as well as the object, since spawn points are destroyed once the level is built.

#include "framework/helpers/spline.h"
#include "platform/core/object.h"
#include "platform/core/scene_object.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace Orra {

struct SessionPoint {
    eng::Ref<eng::SceneObject> root;
    eng::Vector3 position = eng::Vector3::Zero();
    eng::Quaternion rotation = eng::Quaternion::Identity();
    eng::Ref<Torvik::Spline> spline; // none: the enemy stands at its station

    // The point at the object's current world pose.
    static SessionPoint At(eng::SceneObject& object, Torvik::Spline* spline);
};

} // namespace Orra
