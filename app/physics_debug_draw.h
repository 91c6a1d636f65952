#pragma once
// Draws the physics debug outlines (collider shapes, toggled by a key) through the renderer. It
// lives in the app because it joins two engine modules that must not know each other.

#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_system.h"

namespace orra::app {

class PhysicsDebugDraw final : public eng::EngineSystem {
public:
    // Runs just before the renderer, so the lines belong to the frame being drawn.
    static constexpr int kOrder = -1;

    PhysicsDebugDraw(eng::World& world, eng::PhysicsWorld& physics, eng::RenderSystem& renderer);
    ~PhysicsDebugDraw() override;
    PhysicsDebugDraw(const PhysicsDebugDraw&) = delete;
    PhysicsDebugDraw& operator=(const PhysicsDebugDraw&) = delete;

    void Render() override;

private:
    eng::World& world_;
    eng::PhysicsWorld& physics_;
    eng::RenderSystem& renderer_;
    std::vector<eng::DebugLine> lines_;
};

} // namespace orra::app
