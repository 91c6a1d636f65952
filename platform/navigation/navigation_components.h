#pragma once
// Makes the navigation components nameable in templates: NavMeshSurface, NavMeshAgent.

#include "platform/resources/component_registry.h"

namespace eng {

void RegisterNavigationComponents(ComponentRegistry& registry = ComponentRegistry::Global());

} // namespace eng
