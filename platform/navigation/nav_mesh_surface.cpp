#include "platform/navigation/nav_mesh_surface.h"

#include <chrono>

#include "platform/core/scene_object.h"
#include "platform/navigation/navigation_system.h"

namespace eng {

NavMeshSurface::~NavMeshSurface() {
    if (system_ != nullptr) {
        system_->RemoveSurface(this);
    }
}

void NavMeshSurface::OnEnable() {
    if (system_ == nullptr) {
        if (NavigationSystem* s = NavigationSystem::Of(SceneObject().World())) {
            s->AddSurface(this);
        }
    }
}

void NavMeshSurface::OnDisable() {
    if (system_ != nullptr) {
        system_->RemoveSurface(this);
    }
}

Result NavMeshSurface::BuildNavMesh() {
    const auto start = std::chrono::steady_clock::now();
    NavMeshGeometry geometry;
    geometry.AddColliders(SceneObject().World(), settings_.collectChildren ? &Transform() : nullptr,
                          LayerMask{settings_.layerMask});
    auto built = NavMesh::Build(geometry, settings_.build);
    bakeSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!built) {
        return Result::Fail(built.Message());
    }
    mesh_ = *built;
    if (system_ != nullptr) {
        system_->UseMesh(mesh_);
    }
    return Result::Ok();
}

void NavMeshSurface::RemoveData() {
    NavigationSystem* s = system_;
    if (s != nullptr) {
        s->RemoveSurface(this);
    }
    mesh_.reset();
    if (s != nullptr) {
        s->AddSurface(this);
    }
}

} // namespace eng
