#include "game/play/explode_system.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "game/config/physics_layer.h"
#include "game/play/playground.h"
#include "platform/base/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/mesh_fracturer.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"

namespace Orra {

namespace {

// Left on a shattered target (hidden or kept), so that it is never shattered twice.
class Shattered : public eng::Component {};

// The shape to cut, in the target's own space.
std::optional<eng::MeshData> ShapeOf(const eng::SceneObject& target) {
    if (const auto* box = target.GetComponent<eng::BoxCollider>()) {
        eng::MeshData shape = eng::MeshData::Box(box->Size());
        for (eng::Vector3& v : shape.vertices) {
            v += box->Center();
        }
        return shape;
    }
    const auto* filter = target.GetComponentInChildren<eng::MeshFilter>(true);
    if (filter == nullptr || filter->mesh == nullptr || filter->mesh->Vertices().empty()) {
        return std::nullopt;
    }
    eng::MeshData shape;
    const eng::Transform& from = filter->Transform();
    const eng::Transform& into = target.Transform();
    for (const eng::Vector3& v : filter->mesh->Vertices()) {
        shape.vertices.push_back(into.InverseTransformPoint(from.TransformPoint(v)));
    }
    shape.triangles = filter->mesh->Triangles();
    return shape;
}

} // namespace

bool ExplodeSystem::Exploded(const eng::SceneObject& target) {
    return !target.Alive() || target.GetComponent<Shattered>() != nullptr;
}

bool ExplodeSystem::IsFragment(const eng::SceneObject& object) {
    const eng::Transform* parent = object.Transform().Parent();
    return parent != nullptr && parent->SceneObject().CompareTag(kPoolTag);
}

ExplodeSystem* ExplodeSystem::Explode(eng::SceneObject* target, const std::function<void(int)>& callback) {
    if (target == nullptr || Exploded(*target)) {
        return nullptr;
    }
    const std::optional<eng::MeshData> shape = ShapeOf(*target);
    if (!shape) {
        eng::Log::Warning("[ExplodeSystem] " + target->Name() + " has neither a box collider nor a mesh to shatter");
        return nullptr;
    }
    ExplodeOption explode = explodeOption;
    FragmentOption fragment = fragmentOption;
    if (const auto* own = target->GetComponent<ExplodeOptionComponent>()) {
        explode = own->explodeOption;
        fragment = own->fragmentOption;
    }
    target->AddComponent<Shattered>();

    eng::FractureSettings settings;
    settings.pieces = std::clamp(explode.targetFragment, 1, kMaxPieces);
    settings.layer = PhysicsLayer::Shredded();
    // The option is each piece's mass; the fracturer shares its figure among the pieces by volume.
    settings.mass = fragment.mass * static_cast<float>(settings.pieces);
    settings.useGravity = fragment.useGravity;
    settings.meshColliders = fragment.useMeshCollider;
    settings.randomAngularVelocity = fragment.randomAngularVelocityVector ? kRandomSpin : 0;
    // The force is a change of speed (m/s at the centre, less toward the scatter radius), whatever a
    // piece weighs: the default 5 bursts furniture a metre or two around. As an impulse, the small
    // pieces of a volume-shared mass would fly off at tens of metres a second.
    settings.scatterForce = explode.explosionForce;
    settings.scatterMode = eng::ForceMode::VelocityChange;
    settings.original = explode.destroySelf ? eng::FractureOriginal::Destroy
                        : explode.hideSelf  ? eng::FractureOriginal::Hide
                                            : eng::FractureOriginal::Keep;
    settings.seed = seed_++;
    settings.poolParent = &Playground::Instance().Transform();
    std::shared_ptr<eng::Material> look;
    if (const auto* renderer = target->GetComponentInChildren<eng::MeshRenderer>(true)) {
        look = renderer->SharedMaterial();
    }
    settings.onPiece = [look](eng::SceneObject& piece, const eng::MeshDataPtr& mesh) {
        piece.AddComponent<eng::MeshFilter>()->mesh = eng::Mesh::FromMeshData(*mesh);
        auto* renderer = piece.AddComponent<eng::MeshRenderer>();
        if (look != nullptr) {
            renderer->SetSharedMaterial(look);
        }
    };
    const eng::FractureResult result = eng::MeshFracturer::Fracture(*target, *shape, settings);
    if (eng::SceneObject* pool = result.pool.Get()) {
        pool->SetTag(std::string(kPoolTag));
    }
    if (callback) {
        callback(explode.targetFragment);
    }
    return this;
}

} // namespace Orra
