#include "framework/ui/popup_queue.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ui/game_manager.h"
#include "platform/core/time.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using Torvik::GameManager;
using Torvik::PopupQueue;

using PopupQueueTest = UiTest;

TEST_F(PopupQueueTest, FirstUseCreatesAPersistentRunner) {
    EXPECT_EQ(World().FindObject("PopupQueue"), nullptr);
    EXPECT_TRUE(PopupQueue::Commands().empty());
    eng::SceneObject* runner = World().FindObject("PopupQueue");
    ASSERT_NE(runner, nullptr);
    EXPECT_NE(runner->GetComponent<Torvik::PopupQueueRunner>(), nullptr);
    World().ChangeScene("Next");
    Step();
    EXPECT_EQ(World().FindObject("PopupQueue"), runner);
}

TEST_F(PopupQueueTest, CommandsRunOneAtATimeAndOnlyWhileNoPopupIsOpen) {
    std::vector<std::string> ran;
    PopupQueue::Add(0, [&] {
        ran.push_back("first");
        GameManager::OpenPopup<Popup_A>();
    });
    PopupQueue::Add(0, [&] { ran.push_back("second"); });
    Step();
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
    Step(10);
    EXPECT_EQ(ran, std::vector<std::string>{"first"}) << "the first command's popup is open";
    GameManager::ClosePopup(true);
    Step();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(PopupQueue::Commands().empty());
}

TEST_F(PopupQueueTest, ADelayCountsOnlyGameTimeOfFramesWithoutAPopup) {
    int calls = 0;
    GameManager::OpenPopup<Popup_A>();
    PopupQueue::Add(0.5f, [&] { ++calls; });
    RunFor(1);
    EXPECT_EQ(calls, 0);
    GameManager::ClosePopup(true);
    RunFor(0.3);
    GameManager::OpenPopup<Popup_A>();
    RunFor(1);
    GameManager::ClosePopup(true);
    eng::Time::SetTimeScale(0);
    RunFor(1);
    eng::Time::SetTimeScale(1);
    RunFor(0.15);
    EXPECT_EQ(calls, 0) << "0.45 s counted so far";
    RunFor(0.1);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace ui_test
