/*
 * Draws extra copies of meshes for objects that a camera has just drawn. Renderer callbacks raise
 * a flag on each widget, and the runner's LateUpdate walks the shared list, lowers the flags and
 * hands the sub-meshes to the render system. The list holds raw pointers, so every widget added on
 * enable has to be taken out on disable, or the walk would follow a dangling one.
 */
#include "widgets/mesh_overdraw.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/core/static_reset.h"
#include "platform/core/world.h"
#include "platform/render/render_system.h"

namespace Torvik {

namespace {

std::vector<MeshOverdraw*>& Registry() {
    static std::vector<MeshOverdraw*> all;
    // The static initialiser runs on the first call only, so the reset hook is registered once
    // however often the list is fetched.
    static const bool registered = [] {
        eng::RegisterStaticReset([] { all.clear(); });
        return true;
    }();
    (void)registered;
    return all;
}

} // namespace

void MeshOverdraw::Awake() {
    if (!meshFilter) {
        meshFilter = SceneObject().GetComponent<eng::MeshFilter>();
    }
    if (!material) {
        if (const auto* renderer = SceneObject().GetComponent<eng::Renderer>()) {
            fallback_ = renderer->SharedMaterial();
        }
    }
}

void MeshOverdraw::OnEnable() {
    Registry().push_back(this);
    watch_.Clear();
    for (eng::Renderer* r : SceneObject().GetComponents<eng::Renderer>()) {
        // The callback holds a bare `this`, so the subscriptions must not outlive the widget;
        // OnDisable clears the bag.
        watch_ += r->OnWillRender().Subscribe([this](const eng::Camera&) { isVisible = true; });
    }
    MeshOverdrawer::Ensure();
}

void MeshOverdraw::OnDisable() {
    std::erase(Registry(), this);
    watch_.Clear();
    isVisible = false;
}

std::shared_ptr<eng::Material> MeshOverdraw::Material() const {
    return material ? material.Shared() : fallback_;
}

const std::vector<MeshOverdraw*>& MeshOverdraw::All() {
    return Registry();
}

MeshOverdrawer& MeshOverdrawer::Ensure() {
    eng::World& world = eng::World::Current();
    for (const std::unique_ptr<eng::SceneObject>& root : world.PersistentScene().Roots()) {
        if (root->Name() == kName) {
            // The name alone is not enough: a root so named without the component is passed over,
            // and a new object is made if no other root fits.
            if (auto* runner = root->GetComponent<MeshOverdrawer>()) {
                return *runner;
            }
        }
    }
    eng::SceneObject* object = world.CreateObject(std::string(kName));
    world.MakePersistent(object);
    return *object->AddComponent<MeshOverdrawer>();
}

void MeshOverdrawer::LateUpdate() {
    if (eng::RenderSystem* renderer = eng::RenderSystem::Current()) {
        DrawVisible(*renderer);
    }
}

void MeshOverdrawer::DrawVisible(eng::RenderSystem& renderer) {
    for (MeshOverdraw* w : MeshOverdraw::All()) {
        if (!w->isVisible) {
            continue;
        }
        // Lowered before the checks below, so a widget lacking a mesh or material drops its mark
        // too and must be seen again before the next try.
        w->isVisible = false;
        const eng::MeshFilter* filter = w->meshFilter.Get();
        std::shared_ptr<eng::Material> material = w->Material();
        if (filter == nullptr || filter->mesh == nullptr || material == nullptr) {
            continue;
        }
        const eng::Matrix4x4& model = w->Transform().LocalToWorldMatrix();
        for (int sub = 0; sub < filter->mesh->SubMeshCount(); ++sub) {
            renderer.DrawMesh(filter->mesh, model, material, sub);
        }
    }
}

void RegisterMeshOverdraw(eng::ComponentRegistry& registry) {
    // The runner needs no entry here, because Ensure adds it from code.
    registry.Register<MeshOverdraw>("MeshOverdraw");
}

} // namespace Torvik
