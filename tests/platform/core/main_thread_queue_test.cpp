// The main-thread queue: drained once per frame, actions queued by actions run in the same drain.

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/input.h"
#include "platform/testing/world_fixture.h"

namespace eng {
namespace {

TEST(MainThreadQueue, ActionsQueuedByActionsRunInTheSameDrain) {
    MainThreadQueue q;
    std::vector<int> order;
    q.Post([&] {
        order.push_back(1);
        q.Post([&] { order.push_back(3); });
    });
    q.Post([&] { order.push_back(2); });
    EXPECT_EQ(q.Drain(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(q.PendingCount(), 0u);
}

TEST(MainThreadQueue, AThrowingActionIsLoggedAndTheRestRun) {
    LogCapture capture;
    MainThreadQueue q;
    int ran = 0;
    q.Post([] { throw std::runtime_error("bad action"); });
    q.Post([&] { ++ran; });
    q.Drain();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "bad action"));
    Log::ResetForTests();
}

TEST(MainThreadQueue, PostsFromManyThreadsAllArrive) {
    MainThreadQueue q;
    int total = 0; // touched only by Drain on this thread
    std::vector<std::thread> threads;
    threads.reserve(4);
    std::atomic<bool> go{false};
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            while (!go.load()) {
            }
            for (int j = 0; j < 500; ++j) {
                q.Post([&] { ++total; });
            }
        });
    }
    go = true;
    std::size_t drained = 0;
    while (drained < 2000) {
        drained += q.Drain();
    }
    for (auto& t : threads) {
        t.join();
    }
    drained += q.Drain();
    EXPECT_EQ(drained, 2000u);
    EXPECT_EQ(total, 2000);
}

using testing::WorldTest;
using InputTest = WorldTest;

TEST_F(InputTest, AKeyTapIsDownForExactlyOneFrame) {
    Input::QueueKeyPress(KeyCode::Escape);
    Step();
    EXPECT_TRUE(Input::BackKeyDown());
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    Step();
    EXPECT_FALSE(Input::BackKeyDown());
}

TEST_F(InputTest, AHeldKeyIsDownOnceAndHeldUntilReleased) {
    Input::QueueKey(KeyCode::Space, true);
    Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    Step();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    Input::QueueKey(KeyCode::Space, false);
    Step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
}

} // namespace
} // namespace eng
