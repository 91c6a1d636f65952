// Events: copies during invocation, unsubscribing and throwing subscribers.

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/event.h"

namespace eng {
namespace {

TEST(Event, SubscriberRemovedDuringInvocationIsNotCalledLaterInTheSamePass) {
    Event<int> e;
    std::vector<std::string> calls;
    Subscription second;
    Subscription first = e.Subscribe([&](int) {
        calls.push_back("first");
        second.Reset(); // the second subscriber's owner is going away
    });
    second = e.Subscribe([&](int) { calls.push_back("second"); });
    e.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST(Event, SubscriberAddedDuringInvocationRunsFromTheNextInvocation) {
    Event<> e;
    int late = 0;
    Subscription added;
    Subscription s = e.Subscribe([&] {
        if (!added.Connected()) {
            added = e.Subscribe([&] { ++late; });
        }
    });
    e.Invoke();
    EXPECT_EQ(late, 0);
    e.Invoke();
    EXPECT_EQ(late, 1);
}

TEST(Event, SubscriberThatUnsubscribesItselfKeepsRunningToItsEnd) {
    Event<> e;
    Subscription self;
    int after = 0;
    self = e.Subscribe([&] {
        self.Reset();
        ++after; // the callable is still alive: the invocation holds a copy
    });
    e.Invoke();
    e.Invoke();
    EXPECT_EQ(after, 1);
}

TEST(Event, SafeInvokeLogsAThrowingSubscriberAndRunsTheOthers) {
    LogCapture capture;
    Event<const std::string&> e;
    std::vector<std::string> seen;
    Subscription a = e.Subscribe([&](const std::string& s) { seen.push_back("a:" + s); });
    Subscription b = e.Subscribe([](const std::string&) { throw std::runtime_error("subscriber failed"); });
    Subscription c = e.Subscribe([&](const std::string& s) { seen.push_back("c:" + s); });
    e.SafeInvoke("x");
    EXPECT_EQ(seen, (std::vector<std::string>{"a:x", "c:x"}));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "subscriber failed"));
}

TEST(Event, InvokeLetsTheExceptionReachTheCaller) {
    Event<> e;
    Subscription b = e.Subscribe([] { throw std::runtime_error("up"); });
    EXPECT_THROW(e.Invoke(), std::runtime_error);
}

TEST(Event, TokenEndsTheSubscriptionWhenItDies) {
    Event<> e;
    int n = 0;
    {
        Subscription s = e.Subscribe([&] { ++n; });
        e.Invoke();
    }
    e.Invoke();
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(e.empty());
}

TEST(Event, AnEventDestroyedInsideItsOwnInvocationIsSafe) {
    auto e = std::make_unique<Event<>>();
    int n = 0;
    e->SubscribeForever([&] { e.reset(); });
    e->SubscribeForever([&] { ++n; });
    e->Invoke();
    EXPECT_EQ(n, 1);
}

} // namespace
} // namespace eng
