#include "platform/navigation/navigation_components.h"

#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_mesh_surface.h"

namespace eng::navigation {

void Register(ComponentRegistry& registry) {
    registry.Register<NavMeshSurface>("NavMeshSurface");
    registry.Register<NavMeshAgent>("NavMeshAgent");
}

} // namespace eng::navigation
