#include "framework/helpers/spline.h"

#include "platform/core/scene_object.h"

namespace Torvik {

std::vector<SplinePoint*> Spline::Points() const {
    std::vector<SplinePoint*> points = SceneObject().GetComponentsInChildren<SplinePoint>();
    std::erase_if(points, [this](const SplinePoint* p) { return &p->SceneObject() == &SceneObject(); });
    return points;
}

namespace helpers {

void Register(eng::ComponentRegistry& registry) {
    registry.Register<Spline>("Spline");
    registry.Register<SplinePoint>("SplinePoint");
}

} // namespace helpers

} // namespace Torvik
