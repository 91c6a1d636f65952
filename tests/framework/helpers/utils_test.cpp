#include "framework/helpers/utils.h"

#include <gtest/gtest.h>

#include "framework/helpers/task_ex.h"
#include "platform/core/time.h"
#include "platform/testing/world_fixture.h"

namespace {

using Torvik::Utils::TimeToString;

TEST(Utils, FormatsTimesAfterRoundingTheTotal) {
    struct Case {
        double time;
        int decimals;
        const char* text;
    } cases[] = {
        {75, 0, "01:15"},          {3725.5, 1, "01:02:05.5"},  {3599, 0, "59:59"},       {3600, 0, "01:00:00"},
        {59.6, 0, "01:00"},        {3599.97, 1, "01:00:00.0"}, {0, 0, "00:00"},          {5.125, 2, "00:05.13"},
        {61.0004, 3, "01:01.000"}, {9.99, 4, "00:10"},         {360000, 0, "100:00:00"}, {-2, 0, "-00:02"},
        {-0.2, 0, "00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeToString(c.time, c.decimals), c.text) << c.time << " with " << c.decimals;
    }
}

class UtilsWorld : public eng::testing::WorldTest {};

TEST_F(UtilsWorld, StopWatchReadsMinusItsDelayAndReachesZeroAfterIt) {
    Step(3, 0.1);
    auto watch = Torvik::Utils::StopWatch::Create(0.5);
    EXPECT_NEAR(watch.Timer(), -0.5, 1e-6);
    EXPECT_NEAR(watch.RealtimeTimer(), -0.5, 1e-6);
    eng::Time::SetTimeScale(0);
    Step(5, 0.1);
    EXPECT_NEAR(watch.Timer(), -0.5, 1e-6); // the game clock stood still
    EXPECT_NEAR(watch.UnscaledTimer(), 0.0, 1e-6);
    EXPECT_NEAR(watch.RealtimeTimer(), 0.0, 1e-6);
}

TEST_F(UtilsWorld, DelayInSecondsCountsRealTimeEvenWhilePaused) {
    eng::Time::SetTimeScale(0);
    auto task = Torvik::TaskEx::DelayInSeconds(1.0);
    Step(9, 0.1);
    EXPECT_FALSE(task.IsDone());
    Step(2, 0.1);
    EXPECT_TRUE(task.IsDone());

    auto yielded = Torvik::TaskEx::Yield();
    EXPECT_FALSE(yielded.IsDone());
    Step(1);
    EXPECT_TRUE(yielded.IsDone());
}

} // namespace
