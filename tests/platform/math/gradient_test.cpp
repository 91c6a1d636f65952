#include "platform/math/gradient.h"

#include <gtest/gtest.h>

#include "tests/platform/math/math_test_helpers.h"

namespace eng {
namespace {

// Red -> green -> blue with a fade out that starts halfway; keys given out of order on purpose.
Gradient TrafficGradient(GradientMode mode) {
    Gradient g;
    g.colorKeys = {{Color::Blue(), 1.0f}, {Color::Red(), 0.0f}, {Color::Green(), 0.5f}};
    g.alphaKeys = {{1.0f, 0.5f}, {0.0f, 1.0f}};
    g.mode = mode;
    return g;
}

TEST(Gradient, BlendInterpolatesColourAndAlphaKeysSeparately) {
    const Gradient g = TrafficGradient(GradientMode::Blend);
    struct Case {
        float t;
        Color expected;
    };
    const Case cases[] = {
        {0.0f, {1, 0, 0, 1}}, {0.25f, {0.5f, 0.5f, 0, 1}}, {0.5f, {0, 1, 0, 1}}, {0.75f, {0, 0.5f, 0.5f, 0.5f}},
        {1.0f, {0, 0, 1, 0}}, {-3.0f, {1, 0, 0, 1}},       {9.0f, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(g.Evaluate(c.t), c.expected)) << "t = " << c.t;
    }
}

TEST(Gradient, FixedHoldsEachKeyOverTheSpanEndingAtIt) {
    const Gradient g = TrafficGradient(GradientMode::Fixed);
    EXPECT_EQ(g.Evaluate(0.0f), (Color{1, 0, 0, 1}));
    EXPECT_EQ(g.Evaluate(0.1f), (Color{0, 1, 0, 1}));
    EXPECT_EQ(g.Evaluate(0.5f), (Color{0, 1, 0, 1}));
    EXPECT_EQ(g.Evaluate(0.51f), (Color{0, 0, 1, 0}));
    EXPECT_EQ(g.Evaluate(1.0f), (Color{0, 0, 1, 0}));
}

TEST(Gradient, MissingKeysFallBackToOpaqueWhite) {
    EXPECT_EQ(Gradient{}.Evaluate(0.3f), Color::White());
    Gradient onlyAlpha;
    onlyAlpha.alphaKeys = {{0.25f, 0.0f}};
    EXPECT_EQ(onlyAlpha.Evaluate(0.8f), (Color{1, 1, 1, 0.25f}));
    Gradient onlyColour;
    onlyColour.colorKeys = {{Color{0.2f, 0.3f, 0.4f, 0.0f}, 0.6f}};
    EXPECT_EQ(onlyColour.Evaluate(0.1f), (Color{0.2f, 0.3f, 0.4f, 1.0f})) << "colour key alpha is ignored";
    EXPECT_TRUE(Near(Gradient::FromTwoColors(Color::Clear(), Color::White()).Evaluate(0.5f), {0.5f, 0.5f, 0.5f, 0.5f}));
}

} // namespace
} // namespace eng
