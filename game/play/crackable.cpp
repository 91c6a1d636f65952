/*
 * Collects the physics pieces below a shattered body on Awake and pushes them apart on Crack.
 */
#include "game/play/crackable.h"

#include "platform/core/scene_object.h"
#include "platform/physics/rigidbody.h"

namespace Orra {

void Crackable::Awake() {
    if (!crackedRigidBodyComponents.empty()) {
        return;
    }
    for (eng::Rigidbody* body : SceneObject().GetComponentsInChildren<eng::Rigidbody>(true)) {
        crackedRigidBodyComponents.emplace_back(body);
    }
}

void Crackable::Crack(const Model::EnemyExplosion& config) {
    // Read at the call, not on Awake, so a copy moved into place after its creation bursts from
    // where it stands now.
    const eng::Vector3 center = Transform().Position();
    for (const eng::Ref<eng::Rigidbody>& piece : crackedRigidBodyComponents) {
        if (eng::Rigidbody* body = piece.Get()) {
            body->AddExplosionForce(config.explosionForce, center, config.explosionRadius, 0, eng::ForceMode::Force);
        }
    }
}

} // namespace Orra
