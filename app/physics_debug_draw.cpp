#include "app/physics_debug_draw.h"

namespace orra::app {

PhysicsDebugDraw::PhysicsDebugDraw(eng::World& world, eng::PhysicsWorld& physics, eng::RenderSystem& renderer)
    : world_(world), physics_(physics), renderer_(renderer) {
    world_.AddSystem(this, kOrder);
}

PhysicsDebugDraw::~PhysicsDebugDraw() {
    world_.RemoveSystem(this);
}

void PhysicsDebugDraw::Render() {
    if (!physics_.DebugDraw()) {
        return;
    }
    lines_.clear();
    physics_.CollectDebugLines(lines_);
    for (const eng::DebugLine& line : lines_) {
        renderer_.DrawLine(line.from, line.to, line.color);
    }
}

} // namespace orra::app
