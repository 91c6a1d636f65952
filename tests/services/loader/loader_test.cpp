// The start-up sequence: ordered steps, failures that do not stop it, downloads and the one-shot event.

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/http/http.h"
#include "platform/base/log.h"
#include "platform/storage/preferences.h"
#include "platform/testing/loopback_server.h"
#include "platform/testing/world_fixture.h"
#include "services/loader/loader.h"

namespace Infrastructure {
namespace {

using eng::testing::WorldTest;

eng::Task<> Record(std::vector<std::string>& out, std::string label) {
    out.push_back(label);
    co_await eng::NextFrame{};
}

eng::Task<> FailLater() {
    co_await eng::NextFrame{};
    throw std::runtime_error("task failed later");
}

class LoaderTest : public WorldTest {
protected:
    void StartLoader() { Loader::OnRuntimeInitialize(); }
    // Runs frames until the event has been raised (or a bound is reached).
    void RunUntilCompleted(int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !Loader::LoadCompleted(); ++i) {
            Step(1, 0.02);
        }
    }
};

TEST_F(LoaderTest, StepsRunByOrderPreloadBeforePostloadThenListenersOnce) {
    std::vector<std::string> out;
    Loader::AddPostloadAction(80, [&] { return Record(out, "post80"); });
    Loader::AddPostloadAction(20, [&] { return Record(out, "post20"); });
    Loader::AddPreloadAction(10, [&] { return Record(out, "pre10"); });
    int calls = 0;
    Loader::AddOnLoadCompleted([&] {
        out.push_back("completed");
        ++calls;
    });
    StartLoader();
    EXPECT_TRUE(out.empty()) << "nothing runs before the first frame";
    RunUntilCompleted();
    EXPECT_EQ(out, (std::vector<std::string>{"pre10", "post20", "post80", "completed"}));
    Step(10);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Loader::PreloadActions().empty());
    EXPECT_TRUE(Loader::PostloadActions().empty());
}

TEST_F(LoaderTest, FailingStepsAndListenersAreLoggedAndTheSequenceGoesOn) {
    eng::LogCapture capture;
    std::vector<std::string> out;
    Loader::AddPostloadAction(1, []() -> eng::Task<> { throw std::runtime_error("step threw at once"); });
    Loader::AddPostloadAction(2, [] { return FailLater(); });
    Loader::AddPostloadAction(3, [&] { return Record(out, "third"); });
    Loader::AddOnLoadCompleted([] { throw std::runtime_error("listener threw"); });
    Loader::AddOnLoadCompleted([&] { out.push_back("second listener"); });
    StartLoader();
    RunUntilCompleted();
    EXPECT_EQ(out, (std::vector<std::string>{"third", "second listener"}));
    EXPECT_TRUE(capture.Contains(eng::LogLevel::Error, "step threw at once"));
    EXPECT_TRUE(capture.Contains(eng::LogLevel::Error, "task failed later"));
    EXPECT_TRUE(capture.Contains(eng::LogLevel::Error, "listener threw"));
}

TEST_F(LoaderTest, RemovedListenersAreNotCalledEvenWhenRemovedWhileTheEventIsRaised) {
    std::vector<std::string> out;
    LoadCompletedListener third;
    LoadCompletedListener self;
    Loader::AddOnLoadCompleted([&] {
        out.push_back("first");
        Loader::RemoveOnLoadCompleted(third); // not called yet: skipped
    });
    self = Loader::AddOnLoadCompleted([&, text = std::string("removes itself")] {
        Loader::RemoveOnLoadCompleted(self); // its captures must outlive the call
        out.push_back(text);
    });
    third = Loader::AddOnLoadCompleted([&] { out.push_back("third"); });
    LoadCompletedListener before = Loader::AddOnLoadCompleted([&] { out.push_back("removed before"); });
    LoadCompletedListener last = Loader::AddOnLoadCompleted([&] { out.push_back("last"); });
    Loader::RemoveOnLoadCompleted(before);
    Loader::RemoveOnLoadCompleted(before);
    Loader::RemoveOnLoadCompleted({});
    EXPECT_NE(before.id, last.id);
    StartLoader();
    RunUntilCompleted();
    EXPECT_EQ(out, (std::vector<std::string>{"first", "removes itself", "last"}));
    Loader::RemoveOnLoadCompleted(last); // already called: nothing happens
    EXPECT_EQ(Loader::AddOnLoadCompleted([&] { out.push_back("late"); }).id, 0u);
    Step(5);
    EXPECT_EQ(out.size(), 3u);
}

TEST_F(LoaderTest, AListenerAddedAfterTheEventIsNeverCalledAndLateStepsNeverRun) {
    StartLoader();
    RunUntilCompleted();
    ASSERT_TRUE(Loader::LoadCompleted());
    bool called = false;
    Loader::AddOnLoadCompleted([&] { called = true; });
    bool ran = false;
    Loader::AddPostloadAction(1, [&]() -> eng::Task<> {
        ran = true;
        co_return;
    });
    Step(10);
    EXPECT_FALSE(called);
    EXPECT_FALSE(ran);
}

TEST_F(LoaderTest, WithNoDownloadsTheSequenceEndsWithinAFewFrames) {
    StartLoader();
    Step(3, 0.02);
    EXPECT_TRUE(Loader::LoadCompleted());
}

TEST_F(LoaderTest, TheSameTextDownloadedTwiceIsUnchangedTheSecondTime) {
    eng::testing::LoopbackServer server;
    Torvik::Http::Initialize();
    auto runOnce = [&] {
        Loader::AddDownload("greeting", server.Url("/ok"));
        StartLoader();
        // HTTP completes on real time: step with real sleeps until the sequence ends.
        for (int i = 0; i < 400 && !Loader::LoadCompleted(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Step(1, 0.005);
        }
        ASSERT_TRUE(Loader::LoadCompleted());
    };
    runOnce();
    EXPECT_EQ(Loader::GetDownloadedText("greeting", true), std::optional<std::string>("hello"));
    ASSERT_TRUE(eng::Preferences::Current().HasKey("Quendal.Loader.Request.greeting"));

    // A second session: fresh loader state, the stored digest kept.
    eng::World::ResetStatics();
    runOnce();
    EXPECT_EQ(Loader::GetDownloadedText("greeting", true), std::nullopt);
    EXPECT_EQ(Loader::GetDownloadedText("greeting", false), std::optional<std::string>("hello"));
    EXPECT_EQ(Loader::GetDownloadedText("other", false), std::nullopt);
}

TEST_F(LoaderTest, StartupPhaseHooksLogTheVersions) {
    eng::LogCapture capture;
    Loader::OnRuntimeInitializeFirst();
    EXPECT_TRUE(capture.Contains("Torvik version 7.1.9"));
    EXPECT_TRUE(capture.Contains("Quendal version 19.6.2"));
    EXPECT_FALSE(eng::Log::StackTraceForInfo());
}

} // namespace
} // namespace Infrastructure
