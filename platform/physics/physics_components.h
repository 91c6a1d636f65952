#pragma once
// Makes the physics components nameable in templates.
// Components: Rigidbody, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider (its mesh is set in
// code; templates give only its flags).

#include "platform/resources/component_registry.h"

namespace eng::physics {

void Register(ComponentRegistry& registry);

} // namespace eng::physics
