#include "game/enemies/body_part.h"

#include "game/enemies/enemy.h"
#include "platform/core/scene_object.h"
#include "platform/math/random.h"
#include "platform/physics/rigidbody.h"

namespace Orra {

namespace {

// The ancestor just below a scene root, or null when the node is a scene root or a child of one.
eng::Transform* LevelRootOf(eng::Transform& node) {
    eng::Transform* below = node.Parent();
    if (below == nullptr) {
        return nullptr;
    }
    while (below->Parent() != nullptr && below->Parent()->Parent() != nullptr) {
        below = below->Parent();
    }
    return below->Parent() != nullptr ? below : nullptr;
}

} // namespace

void BodyPart::Start() {
    if (setUp_) {
        return;
    }
    Enemy* enemy = SceneObject().GetComponentInParent<Enemy>(true);
    Setup(enemy != nullptr ? enemy->Transform().Position() : Transform().Position());
    if (enemy != nullptr) {
        died_ = enemy->onDie.Subscribe([this] { Force(); });
    }
}

BodyPart* BodyPart::Setup(eng::Vector3 position) {
    setUp_ = true;
    SceneObject().SetActive(false);
    Transform().SetParent(LevelRootOf(Transform()), true);
    Transform().SetPosition(position);
    rigid = SceneObject().GetComponent<eng::Rigidbody>();
    return this;
}

eng::Vector3 BodyPart::ThrowDirection(float x, float y, float z) {
    return eng::Vector3{x, 2 * y, z}.Normalized();
}

void BodyPart::Force() {
    if (thrown_) {
        return;
    }
    thrown_ = true;
    SceneObject().SetActive(true);
    eng::Rigidbody* body = rigid.Get();
    if (body == nullptr) {
        return;
    }
    body->SetIsKinematic(false);
    eng::Random& random = eng::Random::Global();
    const float x = random.Range(-1.0f, 1.0f);
    const float y = random.Range(0.5f, 1.0f);
    const float z = random.Range(-1.0f, 1.0f);
    body->AddForce(ThrowDirection(x, y, z) * kForce, eng::ForceMode::Force);
}

} // namespace Orra
