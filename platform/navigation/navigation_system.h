#pragma once
// Navigation as a world system: the navigation mesh agents walk on, and the crowd that moves them.
//
// The agents move in the fixed phase, after physics (`systemOrder`). The mesh is the one of the
// navigation surface enabled last (see nav_mesh_surface.h), or one set with SetNavMesh. When the
// mesh changes, every agent is placed on the new one where its node stands.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/navigation/nav_mesh.h"

class dtCrowd;

namespace eng {

class NavMeshAgent;
class NavMeshSurface;

struct NavigationSettings {
    int maxAgents = 128;
    float maxAgentRadius = 2.0f; // metres; larger agents are clamped to it
    int systemOrder = 10;
};

class NavigationSystem final : public EngineSystem {
public:
    // Registers with `world` and takes in the surfaces and agents that are already live.
    explicit NavigationSystem(eng::World& world, NavigationSettings settings = {});
    ~NavigationSystem() override;
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    static NavigationSystem* Of(const eng::World& world);
    static NavigationSystem* Current();

    void FixedStep(float dt) override;

    const NavMeshPtr& NavMesh() const { return mesh_; }
    // Uses `mesh` until a surface is enabled or disabled.
    void SetNavMesh(NavMeshPtr mesh);

    bool SamplePosition(Vector3 position, float maxDistance, NavMeshHit& hit) const;
    bool CalculatePath(Vector3 from, Vector3 to, NavMeshPath& path) const;
    void CollectDebugLines(std::vector<DebugLine>& out) const;
    int AgentCount() const { return static_cast<int>(agents_.size()); }
    eng::World& World() const { return world_; }

private:
    friend class NavMeshAgent;
    friend class NavMeshSurface;

    void AddAgent(NavMeshAgent* agent);
    void RemoveAgent(NavMeshAgent* agent);
    void AddSurface(NavMeshSurface* surface);
    void RemoveSurface(NavMeshSurface* surface);
    void UseMesh(NavMeshPtr mesh);
    void Place(NavMeshAgent* agent, Vector3 position);
    void Unplace(NavMeshAgent* agent);

    eng::World& world_;
    NavigationSettings settings_;
    NavMeshPtr mesh_;
    std::unique_ptr<dtCrowd, void (*)(dtCrowd*)> crowd_;
    // Counts crowd updates and placements: an agent's remembered remaining distance holds while
    // this stays as it was when measured and the agent itself did not change its plan.
    std::uint64_t crowdStep_ = 1;
    std::vector<NavMeshAgent*> agents_;
    std::vector<NavMeshSurface*> surfaces_;
};

// Shorthands over the navigation of the current world; without one they find nothing.
struct Navigation {
    static bool SamplePosition(Vector3 position, float maxDistance, NavMeshHit& hit);
    static bool CalculatePath(Vector3 from, Vector3 to, NavMeshPath& path);
};

} // namespace eng
