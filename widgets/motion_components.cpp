/*
 * Gathers the registration of the motion, colour and overdraw widgets into one call, passing the
 * same registry to each group's own function in turn.
 */
#include "widgets/motion_components.h"

#include "widgets/mesh_overdraw.h"
#include "widgets/motion_color.h"
#include "widgets/motion_curves.h"
#include "widgets/motion_path.h"
#include "widgets/motion_shaker.h"
#include "widgets/motion_transform.h"

namespace Torvik::widgets {

void RegisterMotion(eng::ComponentRegistry& registry) {
    RegisterCurveMotions(registry);
    RegisterPathMotion(registry);
    RegisterColorMotions(registry);
    RegisterShakers(registry);
    RegisterTransformers(registry);
    RegisterMeshOverdraw(registry);
}

} // namespace Torvik::widgets
