#include <gtest/gtest.h>

#include "framework/ui/game_manager.h"
#include "platform/resources/resources.h"
#include "platform/ui/canvas.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using Torvik::GameManager;

// Reads the game canvas in its creation, as any ordinary component of the scene may.
struct CanvasReader : eng::Behaviour {
    eng::Canvas* seen = nullptr;
    void Awake() override { seen = GameManager::Canvas(); }
};

using StartScene = UiTest;

TEST_F(StartScene, TheGameCanvasIsKnownBeforeOrdinaryComponentsAreCreated) {
    eng::ComponentRegistry::Global().Register<CanvasReader>("CanvasReader");
    // The reader comes first in the tree; the execution order puts the canvas's creation before it.
    Write("States/Order.json", R"({"root": {"name": "Holder", "children": [
        {"name": "Reader", "components": [{"type": "CanvasReader"}]},
        {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}, {"type": "GameCanvas"}]}]}})");
    GameManager::SetCanvas(nullptr);
    eng::SceneObject* holder = eng::Resources::Instantiate("States/Order");
    ASSERT_NE(holder, nullptr);
    auto* reader = holder->Transform().Find("Reader")->SceneObject().GetComponent<CanvasReader>();
    EXPECT_NE(reader->seen, nullptr);
    EXPECT_EQ(reader->seen, GameManager::Canvas());
}

} // namespace
} // namespace ui_test
