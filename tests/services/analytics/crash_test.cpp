// Crash reports from the engine log: their members, what sends nothing, re-entrance on one thread,
// reports from several threads while the main thread sends events, and what is scrubbed from their
// text before it leaves the device.

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "services/analytics/report_scrubber.h"
#include "tests/services/analytics/analytics_fixture.h"

namespace Infrastructure::testing {
namespace {

using P = Analytics::Provider;

TEST_F(AnalyticsTest, AWarningWithATwoLineTraceSendsTypeDescriptionAndNumberedStackLines) {
    StartAll();
    Analytics::Crash::OnLogMessage({eng::LogLevel::Warning, "Low memory", "  at Foo()\n\n  at Bar()\n\n"});
    Analytics::Crash::OnLogMessage({eng::LogLevel::Error, "Null reference", ""});
    const std::vector<SentEvent> sent = Plugin().Events("orra_error");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].providers, "firebase");
    EXPECT_EQ(sent[0].json,
              R"j({"type":"warning","description":"Low memory","stack0":"  at Foo()","stack1":"  at Bar()"})j");
    EXPECT_EQ(sent[1].json, R"({"type":"exception","description":"Null reference"})");
}

TEST_F(AnalyticsTest, LoggedWarningsAndErrorsReachTheReportsAsValidJsonAndInformationLinesDoNot) {
    StartAll();
    eng::Log::Info("just saying");
    EXPECT_TRUE(Plugin().Events().empty());
    eng::Log::Warning("Unexpected token '\"' at 3\n\tin C:\\levels\\1.json");
    const std::vector<SentEvent> sent = Plugin().Events("orra_error");
    ASSERT_EQ(sent.size(), 1u);
    const eng::json::Value report = Parsed(sent[0].json);
    EXPECT_EQ(report.Find("type")->AsString(), "warning");
    EXPECT_EQ(report.Find("description")->AsString(), "Unexpected token '\"' at 3\n\tin C:\\levels\\1.json");
    EXPECT_NE(report.Find("stack0"), nullptr) << "warnings carry the engine's stack trace";
}

TEST_F(AnalyticsTest, AReportRaisedWhileAReportIsSentOnTheSameThreadIsDropped) {
    Script().failingEvent = "orra_error";
    StartAll();
    // The bridge logs the refused call as an error, inside the report's own send.
    Analytics::Crash::Report("exception", "first", {});
    EXPECT_EQ(Plugin().Events("orra_error").size(), 1u) << "one attempt, and no report of its failure";
    EXPECT_EQ(Analytics::Crash::DroppedCount(), 1u);
    // The next report is sent as usual.
    Script().failingEvent.clear();
    Analytics::Crash::Report("exception", "second", {});
    ASSERT_EQ(Plugin().Events("orra_error").size(), 2u);
    EXPECT_EQ(Parsed(Plugin().Events("orra_error")[1].json).Find("description")->AsString(), "second");
}

TEST_F(AnalyticsTest, AFailedOrdinarySendIsReportedAfterIt) {
    Script().failingEvent = "level_end";
    StartAll();
    Analytics::Level::End(P::Default, {"level", 2});
    const std::vector<SentEvent> sent = Plugin().Events();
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
    const std::vector<SentEvent> sent = Plugin().Events();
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
    workers.reserve(kThreads);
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
    for (const SentEvent& e : Plugin().Events()) {
        const eng::json::Value doc = Parsed(e.json);
        ASSERT_TRUE(doc.IsObject()) << e.json;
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
    EXPECT_EQ(Analytics::Crash::DroppedCount(), 0u);
}

TEST(ReportScrubber, DropsTheHomeFolderTheUserNameAbsoluteProjectPathsAndAddresses) {
    ReportScrubber scrub;
    scrub.home = "/home/alice";
    scrub.user = "alice";
    scrub.folders = {"/opt/orra/bin"};
    struct Case {
        const char* text;
        const char* sent;
    };
    const Case cases[] = {
        // Source and build paths, relative to the project's top-level folders.
        {"Assertion at /home/alice/src/orra/platform/render/texture.cpp:42",
         "Assertion at platform/render/texture.cpp:42"},
        {"  at /home/alice/orra/build/dev/tests/services_analytics_tests(+0x1a2b3) [0x55d0c0ffee00]",
         "  at build/dev/tests/services_analytics_tests(+0x1a2b3) [<address>]"},
        {"in '/srv/ci/work/orra/services/analytics/analytics.cpp'", "in 'services/analytics/analytics.cpp'"},
        // Paths beside the executable, relative to its folder.
        {"Texture /opt/orra/bin/Textures/Broken.png: bad header", "Texture Textures/Broken.png: bad header"},
        {"cwd=/opt/orra/bin", "cwd=."},
        // Raw addresses; offsets after '+' and short numbers stay.
        {"object at 0x7ffd5c1e2a40 freed twice", "object at <address> freed twice"},
        {"main+0x1a2b3c, code 0x1f, 0xdeadbeefcafe", "main+0x1a2b3c, code 0x1f, <address>"},
        // The home folder, this user's and anyone's, and the user name on its own.
        {"HOME=/home/alice", "HOME=~"},
        {"cannot write /home/alice/.local/share/orra/profile.json", "cannot write ~/.local/share/orra/profile.json"},
        {"copied from /home/bob/notes.txt and /Users/carol/Library/x.plist",
         "copied from ~/notes.txt and ~/Library/x.plist"},
        {"C:\\Users\\dave\\AppData\\orra.json", "~\\AppData\\orra.json"},
        {"signed in as alice (alice.smith, malice)", "signed in as <user> (<user>.smith, malice)"},
        // Nothing personal: unchanged.
        {"Unexpected token at 3\n\tin C:\\levels\\1.json", "Unexpected token at 3\n\tin C:\\levels\\1.json"},
        {"/usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0(+0x2f1e0)",
         "/usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0(+0x2f1e0)"},
        {"ratio 3/4 at http://localhost:8080/a", "ratio 3/4 at http://localhost:8080/a"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scrub.Scrub(c.text), c.sent) << c.text;
    }
    // A system account names no person, and a name of two letters would eat ordinary words.
    for (const char* user : {"root", "al"}) {
        ReportScrubber other = scrub;
        other.user = user;
        EXPECT_EQ(other.Scrub(std::string("the ") + user + " folder"), std::string("the ") + user + " folder");
    }
}

TEST_F(AnalyticsTest, ReportsLeaveWithoutThisMachinesHomeFolderExecutableFolderOrAddresses) {
    StartAll();
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const std::string exeFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    eng::Log::SetStderrEnabled(false);
    // The warning carries the engine's real stack trace: the executable's path and raw addresses.
    eng::Log::Warning(std::string("cannot read ") + home + "/Documents/save.json at 0x7ffd5c1e2a40");
    Analytics::Crash::Report("exception", "from " + exeFolder + "/resources/Sounds/a.wav", {exeFolder + "/orra"});
    eng::Log::SetStderrEnabled(true);
    const std::vector<SentEvent> sent = Plugin().Events("orra_error");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Parsed(sent[0].json).Find("description")->AsString(), "cannot read ~/Documents/save.json at <address>");
    EXPECT_NE(Parsed(sent[0].json).Find("stack0"), nullptr);
    const std::regex rawAddress("(^|[^+x0-9a-fA-F])0x[0-9a-fA-F]{5,}");
    for (const SentEvent& e : sent) {
        EXPECT_EQ(e.json.find(home + std::string("/")), std::string::npos) << e.json;
        EXPECT_EQ(e.json.find(exeFolder), std::string::npos) << e.json;
        EXPECT_FALSE(std::regex_search(e.json, rawAddress)) << e.json;
    }
}

} // namespace
} // namespace Infrastructure::testing
