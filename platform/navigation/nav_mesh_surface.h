#pragma once
// Bakes a navigation mesh from the level's colliders and offers it to the agents while enabled.
//
// A level builds its surface once its geometry exists (BuildNavMesh, typically during level load);
// the agents walk on the mesh of the surface enabled last. Triggers and disabled colliders are left
// out; boxes, spheres, capsules and convex meshes count as closed obstacles.
//
// Authored fields (templates): the bake settings, collectChildren, layerMask.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/data/fields.h"
#include "platform/navigation/nav_mesh.h"

namespace eng {

class NavigationSystem;

class NavMeshSurface final : public Behaviour {
public:
    struct SettingsType {
        NavMeshBuildSettings build{};
        bool collectChildren = false;          // only the colliders below this object (else the whole world)
        std::uint32_t layerMask = 0xFFFFFFFFu; // layers whose colliders count
        ENG_FIELDS(build, collectChildren, layerMask)
    };

    NavMeshSurface() = default;
    explicit NavMeshSurface(const SettingsType& settings) : settings_(settings) {}
    ~NavMeshSurface() override;

    void OnEnable() override;
    void OnDisable() override;

    // Bakes now (replacing the previous mesh) and, when enabled, hands the mesh to the agents.
    Result BuildNavMesh();
    void RemoveData();
    const NavMeshPtr& NavMesh() const { return mesh_; }
    const SettingsType& Settings() const { return settings_; }
    void SetSettings(const SettingsType& settings) { settings_ = settings; }
    // Wall-clock seconds the last bake took.
    double BakeSeconds() const { return bakeSeconds_; }

    template <class V>
    void VisitFields(V& v) {
        settings_.VisitFields(v);
    }
    template <class V>
    void VisitFields(V& v) const {
        settings_.VisitFields(v);
    }

private:
    friend class NavigationSystem;
    SettingsType settings_;
    NavMeshPtr mesh_;
    NavigationSystem* system_ = nullptr;
    double bakeSeconds_ = 0;
};

} // namespace eng
