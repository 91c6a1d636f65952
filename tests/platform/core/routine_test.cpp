// Routines and tasks: the three clocks, ownership, nesting and exceptions.

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/testing/world_fixture.h"

namespace eng {
namespace {

using testing::WorldTest;

class Host : public Behaviour {};

class RoutineTest : public WorldTest {
protected:
    Host* MakeHost(const char* name = "host") { return World().CreateObject(name)->AddComponent<Host>(); }
};

Routine Mark(std::vector<std::string>& out, std::string label, WaitSpec wait) {
    out.push_back(label + ":start");
    switch (wait.kind) {
    case WaitKind::GameSeconds:
        co_await WaitForSeconds{wait.seconds};
        break;
    case WaitKind::UnscaledSeconds:
        co_await WaitForSecondsUnscaled{wait.seconds};
        break;
    case WaitKind::RealSeconds:
        co_await WaitForSecondsRealtime{wait.seconds};
        break;
    case WaitKind::NextFrame:
        co_await NextFrame{};
        break;
    default:
        break;
    }
    out.push_back(label + ":end");
}

TEST_F(RoutineTest, RunsToItsFirstWaitAtOnceAndResumesOnTheNextFrame) {
    std::vector<std::string> out;
    MakeHost()->StartRoutine(Mark(out, "r", {WaitKind::NextFrame, 0, {}}));
    EXPECT_EQ(out, (std::vector<std::string>{"r:start"}));
    Step();
    EXPECT_EQ(out, (std::vector<std::string>{"r:start", "r:end"}));
}

TEST_F(RoutineTest, TimeScaleZeroFreezesGameTimeWaitsOnly) {
    std::vector<std::string> out;
    Host* h = MakeHost();
    h->StartRoutine(Mark(out, "game", {WaitKind::GameSeconds, 0.5, {}}));
    h->StartRoutine(Mark(out, "unscaled", {WaitKind::UnscaledSeconds, 0.5, {}}));
    h->StartRoutine(Mark(out, "real", {WaitKind::RealSeconds, 0.5, {}}));
    Time::SetTimeScale(0);
    RunFor(1.0, 0.05);
    EXPECT_EQ(std::count(out.begin(), out.end(), "game:end"), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), "unscaled:end"), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), "real:end"), 1);
    Time::SetTimeScale(1);
    RunFor(0.6, 0.05);
    EXPECT_EQ(std::count(out.begin(), out.end(), "game:end"), 1);
}

TEST_F(RoutineTest, GameSecondsWaitEndsOnTheFrameThatReachesIt) {
    std::vector<std::string> out;
    MakeHost()->StartRoutine(Mark(out, "r", {WaitKind::GameSeconds, 0.1, {}}));
    Step(5, 0.02); // 0.10 s
    EXPECT_EQ(out.back(), "r:end");
}

TEST_F(RoutineTest, DeactivatingTheObjectDropsItsRoutinesUnresumed) {
    std::vector<std::string> out;
    Host* h = MakeHost();
    h->StartRoutine(Mark(out, "r", {WaitKind::NextFrame, 0, {}}));
    h->SceneObject().SetActive(false);
    h->SceneObject().SetActive(true);
    Step(3);
    EXPECT_EQ(out, (std::vector<std::string>{"r:start"}));
}

TEST_F(RoutineTest, DisablingTheBehaviourKeepsItsRoutinesRunning) {
    std::vector<std::string> out;
    Host* h = MakeHost();
    h->StartRoutine(Mark(out, "r", {WaitKind::NextFrame, 0, {}}));
    h->SetEnabled(false);
    Step();
    EXPECT_EQ(out.back(), "r:end");
}

TEST_F(RoutineTest, DestroyingTheObjectDropsItsRoutines) {
    std::vector<std::string> out;
    Host* h = MakeHost();
    h->StartRoutine(Mark(out, "r", {WaitKind::GameSeconds, 0.05, {}}));
    World().Destroy(&h->SceneObject());
    Step(10);
    EXPECT_EQ(out, (std::vector<std::string>{"r:start"}));
}

TEST_F(RoutineTest, StopByHandleAndInsideItsOwnBody) {
    std::vector<std::string> out;
    Host* h = MakeHost();
    RoutineHandle a = h->StartRoutine(Mark(out, "a", {WaitKind::NextFrame, 0, {}}));
    h->StopRoutine(a);
    EXPECT_FALSE(World().Scheduler().IsRunning(a));

    // A routine that deactivates its own object: the frame is destroyed after it yields.
    auto selfStop = [](Host* host, std::vector<std::string>& o) -> Routine {
        o.push_back("s:1");
        host->SceneObject().SetActive(false);
        o.push_back("s:2"); // still runs to the yield
        co_await NextFrame{};
        o.push_back("s:never");
    };
    h->StartRoutine(selfStop(h, out));
    Step(3);
    EXPECT_EQ(out, (std::vector<std::string>{"a:start", "s:1", "s:2"}));
    EXPECT_EQ(World().Scheduler().RoutineCount(), 0u);
}

Routine Inner(std::vector<std::string>& out) {
    out.push_back("inner:start");
    co_await NextFrame{};
    out.push_back("inner:end");
}

Routine Outer(std::vector<std::string>& out) {
    out.push_back("outer:start");
    co_await Inner(out);
    out.push_back("outer:end");
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheOuterGoesOn) {
    std::vector<std::string> out;
    MakeHost()->StartRoutine(Outer(out));
    EXPECT_EQ(out, (std::vector<std::string>{"outer:start", "inner:start"}));
    Step();
    EXPECT_EQ(out, (std::vector<std::string>{"outer:start", "inner:start", "inner:end", "outer:end"}));
}

TEST_F(RoutineTest, WaitUntilAndEndOfFrame) {
    bool flag = false;
    std::vector<std::string> out;
    auto r = [](bool& f, std::vector<std::string>& o) -> Routine {
        co_await WaitUntil{[&f] { return f; }};
        o.push_back("flag");
        co_await EndOfFrame{};
        o.push_back("end-of-frame");
    };
    MakeHost()->StartRoutine(r(flag, out));
    Step(3);
    EXPECT_TRUE(out.empty());
    flag = true;
    Step();
    EXPECT_EQ(out, (std::vector<std::string>{"flag", "end-of-frame"}));
}

TEST_F(RoutineTest, ExceptionInARoutineIsLoggedWithItsOwner) {
    LogCapture capture;
    auto r = []() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("routine failed");
    };
    MakeHost("thrower")->StartRoutine(r());
    Step(2);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "routine failed"));
    EXPECT_TRUE(capture.Contains("thrower"));
}

Task<int> Delayed(int v) {
    co_await WaitForSeconds{0.05};
    co_return v * 2;
}

Task<int> Failing() {
    co_await NextFrame{};
    throw std::runtime_error("task failed");
}

Task<int> Sum() {
    int a = co_await Delayed(1);
    int b = co_await Delayed(2);
    co_return a + b;
}

TEST_F(RoutineTest, TasksCarryResultsToTheirAwaiter) {
    Task<int> t = Sum();
    EXPECT_FALSE(t.IsDone());
    Step(20, 0.01);
    ASSERT_TRUE(t.IsDone());
    EXPECT_EQ(t.Result(), 6);
}

TEST_F(RoutineTest, TaskExceptionReachesTheRoutineThatAwaitsIt) {
    std::string caught;
    auto r = [](std::string& c) -> Routine {
        try {
            co_await Failing();
        } catch (const std::exception& e) {
            c = e.what();
        }
    };
    MakeHost()->StartRoutine(r(caught));
    Step(3);
    EXPECT_EQ(caught, "task failed");
}

TEST_F(RoutineTest, TaskSourceCompletesAnAwaitingTask) {
    TaskSource<std::string> source;
    auto waiter = [](Task<std::string> t) -> Task<std::string> { co_return "got " + co_await t; };
    Task<std::string> w = waiter(source.Task());
    EXPECT_FALSE(w.IsDone());
    // Completion from another thread goes through the main-thread queue.
    World().MainThreadQueue().Post([&] { source.SetResult("reply"); });
    Step();
    ASSERT_TRUE(w.IsDone());
    EXPECT_EQ(w.Result(), "got reply");
}

TEST_F(RoutineTest, PendingTasksAreFreedWithTheWorld) {
    TaskSource<int> never;
    auto waiter = [](Task<int> t) -> Task<int> { co_return co_await t; };
    Task<int> w = waiter(never.Task());
    Task<int> d = Delayed(5);
    DestroyWorld(); // AddressSanitizer reports a leak if the frames survive
    EXPECT_FALSE(w.IsDone());
}

} // namespace
} // namespace eng
