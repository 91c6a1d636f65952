#pragma once
// Makes the navigation components nameable in templates: NavMeshSurface, NavMeshAgent.

#include "platform/resources/component_registry.h"

namespace eng::navigation {

void Register(ComponentRegistry& registry);

} // namespace eng::navigation
