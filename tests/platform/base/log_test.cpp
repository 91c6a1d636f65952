// The logging hub: sinks, levels, traces, re-entrancy and threads.

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"

namespace eng {
namespace {

class LogTest : public ::testing::Test {
protected:
    LogTest() { Log::SetStderrEnabled(false); }
    ~LogTest() override { Log::ResetForTests(); }
};

TEST_F(LogTest, EverySinkGetsEveryMessageWithItsLevel) {
    LogCapture a;
    LogCapture b;
    Log::Info("one");
    Log::Warning("two");
    Log::Error("three");
    ASSERT_EQ(a.Entries().size(), 3u);
    EXPECT_EQ(b.Entries().size(), 3u);
    EXPECT_EQ(a.Entries()[1].level, LogLevel::Warning);
    EXPECT_EQ(a.Count(LogLevel::Error), 1u);
}

TEST_F(LogTest, TracesOnInformationLinesOnlyWhenSwitchedOn) {
    std::vector<bool> traced;
    LogSinkToken t = Log::AddSink([&](const LogMessage& m) { traced.push_back(!m.stackTrace.empty()); });
    Log::Info("plain");
    Log::Warning("warned");
    Log::SetStackTraceForInfo(true);
    Log::Info("traced");
    EXPECT_EQ(traced, (std::vector<bool>{false, true, true}));
}

TEST_F(LogTest, ASinkThatLogsDoesNotReenterTheHub) {
    int calls = 0;
    LogSinkToken t = Log::AddSink([&](const LogMessage&) {
        ++calls;
        Log::Error("from inside a sink"); // goes to standard error, not back to this sink
    });
    Log::Info("outer");
    EXPECT_EQ(calls, 1);
}

TEST_F(LogTest, ARemovedSinkGetsNothingMore) {
    int calls = 0;
    {
        LogSinkToken t = Log::AddSink([&](const LogMessage&) { ++calls; });
        Log::Info("a");
    }
    Log::Info("b");
    EXPECT_EQ(calls, 1);
}

TEST_F(LogTest, ManyThreadsLogWithoutLosingOrInterleavingMessages) {
    std::atomic<int> seen{0};
    std::atomic<bool> overlap{false};
    std::atomic<int> inside{0};
    LogSinkToken t = Log::AddSink([&](const LogMessage&) {
        if (inside.fetch_add(1) != 0) {
            overlap = true;
        }
        ++seen;
        inside.fetch_sub(1);
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([] {
            for (int j = 0; j < 200; ++j) {
                Log::Info("line");
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(seen.load(), 1600);
    EXPECT_FALSE(overlap.load()) << "sinks never run concurrently";
}

} // namespace
} // namespace eng
