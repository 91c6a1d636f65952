#include "platform/physics/physics_components.h"

#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace eng::physics {

void Register(ComponentRegistry& registry) {
    registry.Register<Rigidbody>("Rigidbody");
    registry.Register<BoxCollider>("BoxCollider");
    registry.Register<SphereCollider>("SphereCollider");
    registry.Register<CapsuleCollider>("CapsuleCollider");
    registry.Register<MeshCollider>("MeshCollider");
}

} // namespace eng::physics
