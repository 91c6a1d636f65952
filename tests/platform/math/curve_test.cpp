#include "platform/math/curve.h"

#include <limits>

#include <gtest/gtest.h>

namespace eng {
namespace {

// An authored curve with uneven spacing, a peak, non-zero tangents and a stepped last segment.
AnimationCurve AuthoredCurve() {
    const float inf = std::numeric_limits<float>::infinity();
    return AnimationCurve({
        {0.0f, 0.0f, 0.0f, 2.0f},
        {1.0f, 1.0f, 0.5f, -1.0f},
        {3.0f, 0.0f, 0.0f, inf},
        {4.0f, 2.0f, 0.0f, 0.0f},
    });
}

TEST(AnimationCurve, EvaluatesHermiteSegmentsWithTangentsScaledBySegmentLength) {
    const AnimationCurve curve = AuthoredCurve();
    struct Case {
        float t, value;
    };
    // Segment [0, 1]: dt 1, m0 2, m1 0.5.  p(0.5) = 0.125*2 + 0.5*1 - 0.125*0.5 = 0.6875;
    //                                     p(0.25) = 0.140625*2 + 0.15625*1 - 0.046875*0.5 = 0.4140625.
    // Segment [1, 3]: dt 2, m0 -1, m1 0.   p(s=0.5) = 0.5 + 0.125*2*-1 = 0.25;
    //                                      p(s=0.25) = 0.84375 + 0.140625*2*-1 = 0.5625.
    // Segment [3, 4]: infinite out tangent, a step holding 0 until t = 4.
    const Case cases[] = {
        {0.0f, 0.0f},    {0.5f, 0.6875f}, {0.25f, 0.4140625f}, {1.0f, 1.0f},   {2.0f, 0.25f},
        {1.5f, 0.5625f}, {3.0f, 0.0f},    {3.5f, 0.0f},        {3.999f, 0.0f}, {4.0f, 2.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(curve.Evaluate(c.t), c.value, 1e-5f) << "t = " << c.t;
    }
}

TEST(AnimationCurve, WrapModesClampLoopOrMirrorOutsideTheKeys) {
    AnimationCurve curve = AnimationCurve::Linear(1.0f, 10.0f, 3.0f, 20.0f);
    struct Case {
        WrapMode mode;
        float t, value;
    };
    const Case cases[] = {
        {WrapMode::ClampForever, 5.0f, 20.0f}, {WrapMode::ClampForever, -5.0f, 10.0f},
        {WrapMode::Once, 3.5f, 20.0f},         {WrapMode::Default, 0.0f, 10.0f},
        {WrapMode::Loop, 3.5f, 12.5f},         {WrapMode::Loop, 0.5f, 17.5f},
        {WrapMode::Loop, 7.0f, 10.0f},         {WrapMode::PingPong, 3.5f, 17.5f},
        {WrapMode::PingPong, 5.5f, 12.5f},     {WrapMode::PingPong, 0.5f, 12.5f},
    };
    for (const Case& c : cases) {
        curve.preWrapMode = c.mode;
        curve.postWrapMode = c.mode;
        EXPECT_NEAR(curve.Evaluate(c.t), c.value, 1e-4f) << "mode " << static_cast<int>(c.mode) << " t " << c.t;
    }
    curve.preWrapMode = WrapMode::ClampForever;
    curve.postWrapMode = WrapMode::Loop;
    EXPECT_NEAR(curve.Evaluate(-1.0f), 10.0f, 1e-5f) << "pre and post wrap are separate";
    EXPECT_NEAR(curve.Evaluate(4.0f), 15.0f, 1e-5f);
}

TEST(AnimationCurve, EmptyAndSingleKeyCurvesAreConstant) {
    EXPECT_EQ(AnimationCurve().Evaluate(0.3f), 0.0f);
    AnimationCurve one;
    one.AddKey(2.0f, 7.0f);
    for (float t : {-10.0f, 2.0f, 50.0f}) {
        EXPECT_EQ(one.Evaluate(t), 7.0f);
    }
}

TEST(AnimationCurve, AddKeyKeepsKeysSortedAndRejectsDuplicateTimes) {
    AnimationCurve c;
    EXPECT_EQ(c.AddKey(2.0f, 1.0f), 0);
    EXPECT_EQ(c.AddKey(0.0f, 5.0f), 0);
    EXPECT_EQ(c.AddKey(1.0f, 3.0f), 1);
    EXPECT_EQ(c.AddKey(1.0f, 9.0f), -1);
    ASSERT_EQ(c.Length(), 3);
    EXPECT_EQ(c.keys[0].time, 0.0f);
    EXPECT_EQ(c.keys[1].time, 1.0f);
    EXPECT_EQ(c.keys[1].value, 3.0f);
    EXPECT_EQ(c.keys[2].time, 2.0f);
    c.RemoveKey(0);
    c.RemoveKey(7);
    EXPECT_EQ(c.Length(), 2);
    EXPECT_EQ(c.StartTime(), 1.0f);
    EXPECT_EQ(c.EndTime(), 2.0f);
    // Unsorted keys given to the constructor are put in order.
    const AnimationCurve sorted({{3.0f, 1.0f}, {1.0f, 0.0f}});
    EXPECT_EQ(sorted.keys.front().time, 1.0f);
}

TEST(AnimationCurve, FactoriesBuildLinearEasedAndConstantShapes) {
    const AnimationCurve linear = AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 4.0f);
    EXPECT_NEAR(linear.Evaluate(0.5f), 1.0f, 1e-5f);
    EXPECT_NEAR(linear.Evaluate(1.5f), 3.0f, 1e-5f);

    const AnimationCurve ease = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-5f);
    EXPECT_NEAR(ease.Evaluate(0.25f), 0.15625f, 1e-5f);
    EXPECT_LT(ease.Evaluate(0.1f), 0.1f) << "starts slowly";

    const AnimationCurve flat = AnimationCurve::Constant(0.0f, 1.0f, 3.0f);
    EXPECT_EQ(flat.Evaluate(0.7f), 3.0f);
}

} // namespace
} // namespace eng
