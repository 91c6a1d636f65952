// The physics outlines reach the renderer only while debug drawing is on.

#include <gtest/gtest.h>

#include "app/physics_debug_draw.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/testing/world_fixture.h"
#include "platform/window/display.h"

namespace orra::app {
namespace {

using PhysicsDebugDrawTest = eng::testing::WorldTest;

TEST_F(PhysicsDebugDrawTest, OutlinesAreDrawnOnlyWhileSwitchedOn) {
    eng::PhysicsWorld physics(World());
    eng::DisplayOptions options;
    options.headless = true; // the null renderer counts what GL would draw
    auto display = eng::Display::Create(options);
    display->Attach(World());
    PhysicsDebugDraw debug(World(), physics, display->Renderer());

    eng::SceneObject* camera = World().CreateObject("camera");
    camera->Transform().SetPosition({0, 2, -6});
    camera->AddComponent<eng::Camera>();
    World().CreateObject("crate")->AddComponent<eng::BoxCollider>();

    Step(2);
    const auto off = display->Renderer().Stats().triangles;
    physics.SetDebugDraw(true);
    Step(2);
    EXPECT_GT(display->Renderer().Stats().triangles, off);
    physics.SetDebugDraw(false);
    Step(2);
    EXPECT_EQ(display->Renderer().Stats().triangles, off);
    World().ChangeScene("Empty");
    Step();
}

} // namespace
} // namespace orra::app
