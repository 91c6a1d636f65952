#include "platform/math/min_max.h"

#include <gtest/gtest.h>

#include "tests/platform/math/math_test_helpers.h"

namespace eng {
namespace {

TEST(MinMaxValue, EachModeEvaluatesWithinItsDefinition) {
    Random rng(3);
    EXPECT_EQ(MinMaxValue::FromConstant(4.0f).Evaluate(rng, 0.7f), 4.0f);

    const MinMaxValue range = MinMaxValue::FromTwoConstants(2.0f, 5.0f);
    float lo = 5.0f;
    float hi = 2.0f;
    for (int i = 0; i < 500; ++i) {
        const float v = range.Evaluate(rng);
        ASSERT_GE(v, 2.0f);
        ASSERT_LE(v, 5.0f);
        lo = Mathf::Min(lo, v);
        hi = Mathf::Max(hi, v);
    }
    EXPECT_LT(lo, 2.1f) << "drawn anew each time";
    EXPECT_GT(hi, 4.9f);

    const MinMaxValue curve = MinMaxValue::FromCurve(3.0f, AnimationCurve::Linear(0, 0, 1, 1));
    EXPECT_NEAR(curve.Evaluate(rng, 0.5f), 1.5f, 1e-5f);

    const MinMaxValue band =
        MinMaxValue::FromTwoCurves(2.0f, AnimationCurve::Constant(0, 1, 1), AnimationCurve::Linear(0, 1, 1, 3));
    for (int i = 0; i < 100; ++i) {
        const float v = band.Evaluate(rng, 0.5f); // between 2 * 1 and 2 * 2
        ASSERT_GE(v, 2.0f);
        ASSERT_LE(v, 4.0f);
    }
    EXPECT_NEAR(band.Evaluate(0.5f, 0.0f), 2.0f, 1e-5f);
    EXPECT_NEAR(band.Evaluate(0.5f, 1.0f), 4.0f, 1e-5f);
}

TEST(MinMaxValue, OnlyTwoValuedModesConsumeRandomNumbers) {
    Random used(10);
    Random reference(10);
    MinMaxValue::FromConstant(1.0f).Evaluate(used);
    MinMaxValue::FromCurve(1.0f, AnimationCurve::Linear(0, 0, 1, 1)).Evaluate(used, 0.3f);
    MinMaxColor::FromGradient(Gradient{}).Evaluate(used, 0.3f);
    EXPECT_EQ(used.NextUInt32(), reference.NextUInt32());

    MinMaxValue::FromTwoConstants(0.0f, 1.0f).Evaluate(used);
    reference.Value();
    EXPECT_EQ(used.NextUInt32(), reference.NextUInt32()) << "exactly one draw";
}

TEST(MinMaxColor, EachModeEvaluatesWithinItsDefinition) {
    Random rng(8);
    EXPECT_EQ(MinMaxColor::FromColor(Color::Red()).Evaluate(rng, 0.5f), Color::Red());

    const MinMaxColor two = MinMaxColor::FromTwoColors(Color::Black(), Color::White());
    for (int i = 0; i < 100; ++i) {
        const Color c = two.Evaluate(rng);
        ASSERT_GE(c.r, 0.0f);
        ASSERT_LE(c.r, 1.0f);
        ASSERT_EQ(c.r, c.g) << "one blend factor for all channels";
        ASSERT_EQ(c.g, c.b);
    }

    const Gradient ramp = Gradient::FromTwoColors(Color::Black(), Color::White());
    EXPECT_TRUE(Near(MinMaxColor::FromGradient(ramp).Evaluate(rng, 0.25f), {0.25f, 0.25f, 0.25f, 1}));

    const MinMaxColor gradients =
        MinMaxColor::FromTwoGradients(Gradient::FromTwoColors(Color::Red(), Color::Red()), ramp);
    EXPECT_TRUE(Near(gradients.Evaluate(1.0f, 0.5f), {1, 0.5f, 0.5f, 1}));
    EXPECT_TRUE(Near(gradients.Evaluate(0.0f, 1.0f), Color::Black()));
}

} // namespace
} // namespace eng
