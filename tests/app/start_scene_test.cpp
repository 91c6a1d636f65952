// The packaged game scene, loaded with every module's components registered as the app does.

#include <gtest/gtest.h>

#include "app/modules.h"
#include "framework/ui/game_manager.h"
#include "game/config/game.h"
#include "game/play/playground.h"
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
    eng::UiSystem ui(World());
    Torvik::GameManager::SetCanvas(nullptr);
    auto scene = eng::Resources::LoadScene("Scenes/Game");
    ASSERT_TRUE(scene.IsOk()) << scene.Message();
    eng::Canvas* canvas = Torvik::GameManager::Canvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->SceneObject().Name(), "Canvas");
    EXPECT_EQ(canvas->RenderMode(), eng::RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(canvas->ReferenceResolution(), (eng::Vector2{1080, 1920}));
    Torvik::Game* game = World().FindObjectOfType<Torvik::Game>();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(&Torvik::Game::Instance(), game);
    eng::SceneObject* holder = World().FindObject("Playground");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(&Orra::Playground::Instance().SceneObject(), holder) << "the level is built under the scene's holder";
    ASSERT_NE(eng::Camera::Main(), nullptr);
    // The camera is carried by the rig, which follows the robot.
    ASSERT_NE(eng::Camera::Main()->Transform().Parent(), nullptr);
    EXPECT_EQ(eng::Camera::Main()->Transform().Parent()->SceneObject().Name(), "Camera Rig");
    // Scene objects go before the UI system does.
    World().ChangeScene("Empty");
    Step();
}

} // namespace
} // namespace orra::app
