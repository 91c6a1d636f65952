// Frame pacing: where each wait ends, for frames on time, a little late and far behind, and over many
// frames with a sleep that overshoots or a swap that blocks.

#include <gtest/gtest.h>

#include <string>

#include "app/frame_pacer.h"

namespace orra::app {
namespace {

constexpr double kPeriod = 0.25; // exact in binary, so the expected times are exact too

struct TwoFrames {
    std::string name;
    double firstEnd;   // the first frame started at 0 and ended here
    double firstUntil; // where its wait ends
    bool firstResynchronised;
    double secondEnd;   // the next frame ended here
    double secondUntil; // where its wait ends
};

TEST(FramePacer, WaitsUntilTheDeadlineFollowsALateFrameAtOnceAndResynchronisesFarBehind) {
    const TwoFrames cases[] = {
        {"on time: sleeps to the deadline, then to the next one", 0.1, 0.25, false, 0.3, 0.5},
        {"late by less than a frame: no sleep, the grid is kept", 0.4, 0.4, false, 0.45, 0.5},
        {"late by exactly a frame: the grid restarts at the frame's end", 0.5, 0.5, true, 0.55, 0.75},
        {"late by many frames: no burst of catch-up frames", 2.1, 2.1, true, 2.15, 2.35},
    };
    for (const TwoFrames& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacer pacer(0);
        const FramePacer::Wait first = pacer.AfterFrame(c.firstEnd, kPeriod);
        EXPECT_DOUBLE_EQ(first.until, c.firstUntil);
        EXPECT_EQ(first.resynchronised, c.firstResynchronised);
        const FramePacer::Wait second = pacer.AfterFrame(c.secondEnd, kPeriod);
        EXPECT_DOUBLE_EQ(second.until, c.secondUntil);
        EXPECT_FALSE(second.resynchronised);
    }
}

TEST(FramePacer, ASleepThatOvershootsDoesNotDriftTheRate) {
    const double period = FramePacer::Period(60);
    const double work = 0.005;      // each frame's own time
    const double overshoot = 0.001; // every sleep wakes this much after the time asked for
    FramePacer pacer(0);
    double now = 0;
    double until = 0;
    for (int frame = 1; frame <= 600; ++frame) {
        const FramePacer::Wait wait = pacer.AfterFrame(now + work, period);
        ASSERT_FALSE(wait.resynchronised) << "frame " << frame;
        until = wait.until;
        now = until + overshoot;
    }
    // 600 frames at 60 per second end at 10 s; sleeping "the rest of the frame" would end at 10.6 s.
    EXPECT_NEAR(until, 10.0, 1e-9);
}

TEST(FramePacer, ASwapThatAlreadyTookTheFrameCostsNoWait) {
    const double period = FramePacer::Period(60);
    const double jitter = 0.0002; // the swap returns just after the vertical blank
    FramePacer pacer(0);
    for (int frame = 1; frame <= 600; ++frame) {
        const double end = frame * period + jitter;
        const FramePacer::Wait wait = pacer.AfterFrame(end, period);
        ASSERT_DOUBLE_EQ(wait.until, end) << "frame " << frame;
        ASSERT_FALSE(wait.resynchronised) << "frame " << frame;
    }
}

TEST(FramePacer, PeriodFollowsTheTargetRateAndFallsBackToTheDefault) {
    const struct {
        int rate;
        double period;
    } cases[] = {{60, 1.0 / 60},
                 {30, 1.0 / 30},
                 {0, 1.0 / FramePacer::kDefaultFrameRate},
                 {-1, 1.0 / FramePacer::kDefaultFrameRate}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(FramePacer::Period(c.rate), c.period) << "rate " << c.rate;
    }
}

} // namespace
} // namespace orra::app
