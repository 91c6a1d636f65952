// Crash reports from the engine log: their members, what sends nothing, re-entrance on one thread
// and reports from several threads while the main thread sends events.

#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "tests/services/analytics/analytics_fixture.h"

namespace Infrastructure::testing {
namespace {

using P = Analytics::Provider;

TEST_F(AnalyticsTest, AWarningWithATwoLineTraceSendsTypeDescriptionAndNumberedStackLines) {
    StartAll();
    Analytics::Crash::OnLogMessage({eng::LogLevel::Warning, "Low memory", "  at Foo()\n\n  at Bar()\n\n"});
    Analytics::Crash::OnLogMessage({eng::LogLevel::Error, "Null reference", ""});
    const std::vector<SentEvent> sent = plugin().Events("orra_error");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].providers, "firebase");
    EXPECT_EQ(sent[0].json,
              R"j({"type":"warning","description":"Low memory","stack0":"  at Foo()","stack1":"  at Bar()"})j");
    EXPECT_EQ(sent[1].json, R"({"type":"exception","description":"Null reference"})");
}

TEST_F(AnalyticsTest, LoggedWarningsAndErrorsReachTheReportsAsValidJsonAndInformationLinesDoNot) {
    StartAll();
    eng::Log::Info("just saying");
    EXPECT_TRUE(plugin().Events().empty());
    eng::Log::Warning("Unexpected token '\"' at 3\n\tin C:\\levels\\1.json");
    const std::vector<SentEvent> sent = plugin().Events("orra_error");
    ASSERT_EQ(sent.size(), 1u);
    const eng::json::Value report = Parsed(sent[0].json);
    EXPECT_EQ(report.Find("type")->AsString(), "warning");
    EXPECT_EQ(report.Find("description")->AsString(), "Unexpected token '\"' at 3\n\tin C:\\levels\\1.json");
    EXPECT_NE(report.Find("stack0"), nullptr) << "warnings carry the engine's stack trace";
}

TEST_F(AnalyticsTest, AReportRaisedWhileAReportIsSentOnTheSameThreadIsDropped) {
    script().failingEvent = "orra_error";
    StartAll();
    // The bridge logs the refused call as an error, inside the report's own send.
    Analytics::Crash::Report("exception", "first", {});
    EXPECT_EQ(plugin().Events("orra_error").size(), 1u) << "one attempt, and no report of its failure";
    EXPECT_EQ(Analytics::Crash::droppedCount(), 1u);
    // The next report is sent as usual.
    script().failingEvent.clear();
    Analytics::Crash::Report("exception", "second", {});
    ASSERT_EQ(plugin().Events("orra_error").size(), 2u);
    EXPECT_EQ(Parsed(plugin().Events("orra_error")[1].json).Find("description")->AsString(), "second");
}

TEST_F(AnalyticsTest, AFailedOrdinarySendIsReportedAfterIt) {
    script().failingEvent = "level_end";
    StartAll();
    Analytics::Level::End(P::Default, {"level", 2});
    const std::vector<SentEvent> sent = plugin().Events();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].name, "level_end");
    EXPECT_EQ(sent[1].name, "orra_error");
    EXPECT_NE(Parsed(sent[1].json).Find("description")->AsString().find("refused level_end"), std::string::npos);
}

TEST_F(AnalyticsTest, AnEventStartedWhileAnotherIsBuiltOnTheSameThreadKeepsItsOwnMembers) {
    // A default-parameter callback that sends an event of its own must neither dead-lock nor mix.
    Analytics::OnDefaulParams = [] {
        Analytics::Design::NewEvent(P::Default, "inner", false, {"i", 1});
        return Analytics::Params{"mode", "bonus"};
    };
    StartAll();
    Analytics::Design::NewEvent(P::Default, "outer", true, {"o", 2});
    const std::vector<SentEvent> sent = plugin().Events();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].name, "inner");
    EXPECT_EQ(sent[0].json, R"({"i":1})");
    EXPECT_EQ(sent[1].name, "outer");
    EXPECT_EQ(Keys(sent[1].json),
              (std::vector<std::string>{"o", "mode", "session_number", "session_time", "internet"}));
}

TEST_F(AnalyticsTest, ErrorsLoggedFromFourThreadsNeverMixWithTheMainThreadsEvents) {
    constexpr int kThreads = 4;
    constexpr int kErrorsPerThread = 50;
    constexpr int kMainEvents = 200;
    StartAll();
    eng::Log::SetStderrEnabled(false);

    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([t, &go] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kErrorsPerThread; ++i) {
                eng::Log::Error("worker-" + std::to_string(t) + "-" + std::to_string(i) + " said \"no\"\n");
            }
        });
    }
    go.store(true);
    for (int i = 0; i < kMainEvents; ++i) {
        Analytics::Design::NewEvent(P::Default, "main_event", false, {"seq", i, "tag", "main"});
    }
    for (std::thread& w : workers) {
        w.join();
    }
    eng::Log::SetStderrEnabled(true);

    std::set<std::string> descriptions;
    int mainEvents = 0;
    for (const SentEvent& e : plugin().Events()) {
        const eng::json::Value doc = Parsed(e.json);
        ASSERT_TRUE(doc.isObject()) << e.json;
        if (e.name == "main_event") {
            EXPECT_EQ(Keys(e.json), (std::vector<std::string>{"seq", "tag"})) << e.json;
            EXPECT_EQ(doc.Find("seq")->AsInt64(), mainEvents) << "main events keep their order";
            ++mainEvents;
            continue;
        }
        ASSERT_EQ(e.name, "orra_error");
        const std::vector<std::string> keys = Keys(e.json);
        ASSERT_GE(keys.size(), 2u);
        EXPECT_EQ(keys[0], "type");
        EXPECT_EQ(keys[1], "description");
        for (std::size_t k = 2; k < keys.size(); ++k) {
            EXPECT_EQ(keys[k], "stack" + std::to_string(k - 2)) << e.json;
        }
        const std::string description = doc.Find("description")->AsString();
        EXPECT_EQ(description.rfind("worker-", 0), 0u) << description;
        EXPECT_TRUE(descriptions.insert(description).second) << "sent twice: " << description;
    }
    EXPECT_EQ(mainEvents, kMainEvents);
    EXPECT_EQ(descriptions.size(), static_cast<std::size_t>(kThreads * kErrorsPerThread))
        << "every report arrives, none is left waiting";
    EXPECT_EQ(Analytics::Crash::droppedCount(), 0u);
}

} // namespace
} // namespace Infrastructure::testing
