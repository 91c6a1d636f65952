#include "framework/http/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/time.h"
#include "platform/testing/loopback_server.h"
#include "platform/testing/world_fixture.h"

namespace {

using Torvik::Http;
using Status = Http::Status;

// What one request's callbacks received.
struct Outcome {
    int textCalls = 0;
    int bodyCalls = 0;
    Status textStatus = Status::Ready;
    Status bodyStatus = Status::Ready;
    std::optional<std::string> text;
    std::shared_ptr<const Http::Body> body;
    std::int64_t textFrame = -1;
    std::int64_t bodyFrame = -1;
    double gameTimeAtEnd = -1;
    bool Finished() const { return textCalls > 0 && bodyCalls > 0; }
};

class HttpTest : public eng::testing::WorldTest {
protected:
    std::shared_ptr<Http::Request> Request(const std::string& url, Outcome& out) {
        auto r = std::make_shared<Http::Request>();
        r->url = url;
        r->onCompletedText = [&out](Status s, const std::optional<std::string>& text) {
            ++out.textCalls;
            out.textStatus = s;
            out.text = text;
            out.textFrame = eng::Time::FrameCount();
        };
        r->onCompleted = [&out](Status s, std::shared_ptr<const Http::Body> body) {
            ++out.bodyCalls;
            out.bodyStatus = s;
            out.body = std::move(body);
            out.bodyFrame = eng::Time::FrameCount();
            out.gameTimeAtEnd = eng::Time::GetTime();
        };
        return r;
    }

    // Runs frames of `dt` (manual clock) until `done` holds, giving the loopback I/O a moment of
    // wall time between frames; gives up after a generous wall-clock bound.
    bool PumpUntil(const std::function<bool()>& done, double dt = 0.02) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) {
                return false;
            }
            Step(1, dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // A few more frames, to show that nothing else arrives.
    void Settle(int frames = 30) {
        for (int i = 0; i < frames; ++i) {
            Step(1, 0.1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    eng::testing::LoopbackServer server;
};

TEST_F(HttpTest, CreatesOnePersistentInternetObject) {
    Http* first = Http::Initialize();
    EXPECT_EQ(first, Http::Instance());
    EXPECT_EQ(first->SceneObject().Name(), "Internet");
    EXPECT_TRUE(first->SceneObject().Scene()->Persistent());
}

struct ReplyCase {
    const char* path;
    Status status;
    std::optional<std::string> text;
    std::optional<std::string> bytes; // raw body, none when the body callback gets none
};

class HttpReplyTest : public HttpTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(HttpReplyTest, MapsTheReplyToOneCallOfEachCallback) {
    const ReplyCase& c = GetParam();
    Outcome out;
    auto r = Request(server.Url(c.path), out);
    Http::Instance()->Download(r);
    ASSERT_TRUE(PumpUntil([&] { return out.Finished(); }));
    Settle();

    EXPECT_EQ(out.textCalls, 1);
    EXPECT_EQ(out.bodyCalls, 1);
    EXPECT_EQ(out.textStatus, c.status);
    EXPECT_EQ(out.bodyStatus, c.status);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(out.text, c.text);
    if (c.bytes) {
        ASSERT_NE(out.body, nullptr);
        EXPECT_EQ(out.body->Text(), *c.bytes);
    } else {
        EXPECT_EQ(out.body, nullptr);
    }
    // Both callbacks run in the frame the attempt finished.
    EXPECT_EQ(out.textFrame, out.bodyFrame);
    EXPECT_EQ(server.Hits(c.path), 1);
}

INSTANTIATE_TEST_SUITE_P(Replies, HttpReplyTest,
                         ::testing::Values(ReplyCase{"/ok", Status::Done, "hello", "hello"},
                                           ReplyCase{"/empty", Status::Done, "", ""},
                                           ReplyCase{"/bom", Status::Done, "text", "\xEF\xBB\xBFtext"},
                                           ReplyCase{"/redirect", Status::Done, "hello", "hello"},
                                           ReplyCase{"/404", Status::ServerError, std::nullopt, std::nullopt},
                                           ReplyCase{"/500", Status::ServerError, std::nullopt, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.path + 1); });

TEST_F(HttpTest, RetriesARefusedConnectionOneGameSecondApartAndReportsOnce) {
    eng::LogCapture log;
    Outcome out;
    auto r = Request("http://127.0.0.1:" + std::to_string(eng::testing::LoopbackServer::ClosedPort()) + "/x", out);
    r->efforts = 3;
    Http::Instance()->Download(r);
    ASSERT_TRUE(PumpUntil([&] { return out.Finished(); }, 0.05));
    Settle();

    EXPECT_EQ(out.textCalls, 1);
    EXPECT_EQ(out.bodyCalls, 1);
    EXPECT_EQ(out.textStatus, Status::NetworkError);
    EXPECT_EQ(out.text, std::nullopt);
    int attempts = 0;
    for (const auto& e : log.Entries()) {
        attempts += e.text.starts_with("\nGET http://127.0.0.1:") ? 1 : 0;
    }
    EXPECT_EQ(attempts, 3);
    // Two waits of one game second each lie between the first attempt and the callback.
    EXPECT_GE(out.gameTimeAtEnd, 2.0);
    EXPECT_LT(out.gameTimeAtEnd, 2.5);
}

TEST_F(HttpTest, RetryWaitsOnGameTimeAndStallsWhilePaused) {
    Outcome out;
    auto r = Request(server.Url("/flaky"), out);
    r->efforts = 2;
    Http::Instance()->Download(r);
    ASSERT_TRUE(PumpUntil([&] { return server.Hits("/flaky") == 1 && r->status == Status::ServerError; }));
    eng::Time::SetTimeScale(0);
    Settle(40); // four seconds of real time, no game time
    EXPECT_EQ(server.Hits("/flaky"), 1);
    EXPECT_EQ(out.textCalls, 0);

    eng::Time::SetTimeScale(1);
    ASSERT_TRUE(PumpUntil([&] { return out.Finished(); }));
    EXPECT_EQ(out.textStatus, Status::Done);
    EXPECT_EQ(out.text, "recovered");
    EXPECT_EQ(server.Hits("/flaky"), 2);
}

TEST_F(HttpTest, NoEffortsStillMakesOneAttemptAndCallsBack) {
    for (int efforts : {0, -2}) {
        Outcome out;
        auto r = Request(server.Url("/ok"), out);
        r->efforts = efforts;
        Http::Instance()->Download(r);
        ASSERT_TRUE(PumpUntil([&] { return out.Finished(); })) << efforts;
        EXPECT_EQ(out.textStatus, Status::Done);
        EXPECT_EQ(out.text, "hello");
    }
    EXPECT_EQ(server.Hits("/ok"), 2);
}

TEST_F(HttpTest, TimeoutCountsRealTimeAndReportsANetworkError) {
    Outcome out;
    auto r = Request(server.Url("/slow"), out);
    r->timeout = 1;
    Http::Instance()->Download(r);
    ASSERT_TRUE(PumpUntil([&] { return server.Hits("/slow") == 1; }, 0.001));
    eng::Time::SetTimeScale(0); // the time-out does not depend on the game clock
    ASSERT_TRUE(PumpUntil([&] { return out.Finished(); }, 0.1));
    EXPECT_EQ(out.textStatus, Status::NetworkError);
    EXPECT_EQ(out.body, nullptr);
    EXPECT_EQ(Http::Instance()->ActiveTransfers(), 0u);
}

TEST_F(HttpTest, TimeoutZeroWaitsWithoutLimit) {
    Outcome out;
    auto r = Request(server.Url("/slow"), out);
    Http::Instance()->Download(r);
    Settle(100); // ten seconds on the frame clock
    EXPECT_EQ(out.textCalls, 0);
    EXPECT_EQ(r->status, Status::Downloading);
}

TEST_F(HttpTest, PostSendsJsonWithDefaultAndCallerHeadersInOrder) {
    std::optional<std::string> echoed;
    Http::DownloadText(
        server.Url("/echo"), std::string(R"({"a":1})"),
        Http::Headers{{"X-First", "1"}, {"X-Second", "2"}, {"accept", "text/plain"}},
        [&](const std::optional<std::string>& text) { echoed = text.value_or("<none>"); }, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return echoed.has_value(); }));
    const std::string& e = *echoed;
    EXPECT_TRUE(e.starts_with("POST /echo HTTP/1.1\r\n")) << e;
    EXPECT_NE(e.find("Content-Type: application/json\r\n"), std::string::npos) << e;
    EXPECT_NE(e.find("Cache-Control: no-cache, no-store, must-revalidate\r\n"), std::string::npos) << e;
    EXPECT_TRUE(e.ends_with("\r\n\r\n{\"a\":1}")) << e;
    // The caller's accept replaced the default value in place, and the extra headers follow in order.
    EXPECT_EQ(e.find("Accept: */*"), std::string::npos) << e;
    const std::size_t accept = e.find("Accept: text/plain\r\n");
    const std::size_t cache = e.find("Cache-Control:");
    const std::size_t first = e.find("X-First: 1\r\n");
    const std::size_t second = e.find("X-Second: 2\r\n");
    ASSERT_NE(accept, std::string::npos) << e;
    EXPECT_LT(accept, cache);
    EXPECT_LT(cache, first);
    EXPECT_LT(first, second);
}

TEST_F(HttpTest, ReportsProgressUpToOne) {
    std::vector<float> progress;
    bool done = false;
    Http::Download(
        server.Url("/ok"), std::nullopt, std::nullopt, [&](Status, std::shared_ptr<const Http::Body>) { done = true; },
        [&](float p) { progress.push_back(p); });
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    for (float p : progress) {
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
    }
}

TEST_F(HttpTest, LogsNoCredentialsFromHeadersOrQuery) {
    eng::LogCapture log;
    Outcome out;
    auto r = Request(server.Url("/ok?user=ada&access_token=abc123"), out);
    r->header = Http::Headers{{"Authorization", "Bearer s3cr3t"}, {"X-Trace", "visible"}};
    Http::Instance()->Download(r);
    ASSERT_TRUE(PumpUntil([&] { return out.Finished(); }));
    EXPECT_EQ(out.textStatus, Status::Done);

    std::string all;
    for (const auto& e : log.Entries()) {
        all += e.text;
    }
    for (const char* secret : {"s3cr3t", "abc123", "hunter2", "session=abc"}) {
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " in " << all;
    }
    EXPECT_NE(all.find("user=ada&access_token=***"), std::string::npos) << all;
    EXPECT_NE(all.find("visible"), std::string::npos) << all;
    EXPECT_NE(all.find("\nResponseCode: 200"), std::string::npos) << all;
}

TEST_F(HttpTest, AThrowingCallbackDoesNotStopTheOtherOne) {
    eng::LogCapture log;
    bool bodySeen = false;
    auto r = std::make_shared<Http::Request>();
    r->url = server.Url("/ok");
    r->onCompletedText = [](Status, const std::optional<std::string>&) { throw std::runtime_error("boom"); };
    r->onCompleted = [&](Status, std::shared_ptr<const Http::Body>) { bodySeen = true; };
    Http::Instance()->Download(r);
    ASSERT_TRUE(PumpUntil([&] { return bodySeen; }));
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "boom"));
}

} // namespace
