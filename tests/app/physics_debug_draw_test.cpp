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
    eng::PhysicsWorld physics(world());
    eng::DisplayOptions options;
    options.headless = true; // the null renderer counts what GL would draw
    auto display = eng::Display::Create(options);
    display->Attach(world());
    PhysicsDebugDraw debug(world(), physics, display->renderer());

    eng::SceneObject* camera = world().CreateObject("camera");
    camera->transform().SetPosition({0, 2, -6});
    camera->AddComponent<eng::Camera>();
    world().CreateObject("crate")->AddComponent<eng::BoxCollider>();

    Step(2);
    const auto off = display->renderer().stats().triangles;
    physics.SetDebugDraw(true);
    Step(2);
    EXPECT_GT(display->renderer().stats().triangles, off);
    physics.SetDebugDraw(false);
    Step(2);
    EXPECT_EQ(display->renderer().stats().triangles, off);
    world().ChangeScene("Empty");
    Step();
}

} // namespace
} // namespace orra::app
