// The packaged game scene, loaded with every module's components registered as the app does.

#include <gtest/gtest.h>

#include "app/modules.h"
#include "framework/ui/game_manager.h"
#include "game/config/game.h"
#include "platform/render/camera.h"
#include "platform/resources/resources.h"
#include "platform/testing/world_fixture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace orra::app {
namespace {

using StartScene = eng::testing::WorldTest;

TEST_F(StartScene, LoadsWithItsGameCanvasPlaygroundAndCameraRig) {
    RegisterModules(eng::ComponentRegistry::Global());
    ASSERT_TRUE(eng::Resources::Configure());
    eng::UiSystem ui(world());
    Torvik::GameManager::SetCanvas(nullptr);
    auto scene = eng::Resources::LoadScene("Scenes/Game");
    ASSERT_TRUE(scene.ok()) << scene.message();
    eng::Canvas* canvas = Torvik::GameManager::canvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->sceneObject().name(), "Canvas");
    EXPECT_EQ(canvas->renderMode(), eng::RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(canvas->referenceResolution(), (eng::Vector2{1080, 1920}));
    Torvik::Game* game = world().FindObjectOfType<Torvik::Game>();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(&Torvik::Game::Instance(), game);
    EXPECT_NE(world().FindObject("Playground"), nullptr);
    ASSERT_NE(eng::Camera::main(), nullptr);
    // The camera is carried by the rig, which follows the robot.
    ASSERT_NE(eng::Camera::main()->transform().parent(), nullptr);
    EXPECT_EQ(eng::Camera::main()->transform().parent()->sceneObject().name(), "Camera Rig");
    // Scene objects go before the UI system does.
    world().ChangeScene("Empty");
    Step();
}

} // namespace
} // namespace orra::app
