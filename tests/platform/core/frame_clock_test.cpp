// The frame clock turns real elapsed time into game time and fixed steps.

#include <vector>

#include <gtest/gtest.h>

#include "platform/core/time.h"

namespace eng {
namespace {

struct StepCase {
    const char* what;
    std::vector<double> deltas; // real seconds per frame
    float timeScale;
    std::vector<int> steps; // expected fixed steps per frame
};

class FrameClockSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(FrameClockSteps, RunsTheExpectedFixedStepsPerFrame) {
    const StepCase& c = GetParam();
    FrameClock clock(FrameClockSettings{0.02f, 0.25f, 8});
    std::vector<int> got;
    for (double d : c.deltas) {
        got.push_back(clock.Advance(d, c.timeScale).fixedSteps);
    }
    EXPECT_EQ(got, c.steps) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, FrameClockSteps,
                         ::testing::Values(StepCase{"exactly one step per frame", {0.02, 0.02, 0.02}, 1, {1, 1, 1}},
                                           StepCase{"60 fps accumulates",
                                                    {1 / 60.0, 1 / 60.0, 1 / 60.0, 1 / 60.0, 1 / 60.0, 1 / 60.0},
                                                    1,
                                                    {0, 1, 1, 1, 1, 1}},
                                           StepCase{"five 0.004 s frames make one step without rounding loss",
                                                    {0.004, 0.004, 0.004, 0.004, 0.004},
                                                    1,
                                                    {0, 0, 0, 0, 1}},
                                           StepCase{"a long frame is clamped to maximumDeltaTime", {1.0}, 1, {8}},
                                           StepCase{"the step cap drops the excess", {0.25, 0.25}, 1, {8, 8}},
                                           StepCase{"time scale 0 runs no steps", {0.02, 0.1}, 0, {0, 0}},
                                           StepCase{"time scale 2 doubles the steps", {0.02, 0.03}, 2, {2, 3}},
                                           StepCase{
                                               "negative and zero deltas do nothing", {-1.0, 0.0, 0.02}, 1, {0, 0, 1}}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(FrameClock, ReportsScaledAndUnscaledDeltasAndTheCap) {
    FrameClock clock(FrameClockSettings{0.02f, 0.1f, 3});
    FrameTiming t = clock.Advance(0.5, 0.5f);
    EXPECT_FLOAT_EQ(t.unscaledDeltaTime, 0.1f);
    EXPECT_FLOAT_EQ(t.deltaTime, 0.05f);
    EXPECT_EQ(t.fixedSteps, 2);
    EXPECT_FALSE(t.stepsDropped);
    t = clock.Advance(0.1, 1.0f);
    EXPECT_EQ(t.fixedSteps, 3);
    EXPECT_TRUE(t.stepsDropped);
    EXPECT_GE(t.fixedAlpha, 0.0f);
    EXPECT_LT(t.fixedAlpha, 1.0f);
}

} // namespace
} // namespace eng
