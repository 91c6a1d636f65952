#include "platform/math/color.h"

#include <gtest/gtest.h>

#include "tests/platform/math/math_test_helpers.h"

namespace eng {
namespace {

TEST(Color, HsvRoundTripsThroughRgbForPrimariesAndMixes) {
    struct Case {
        float h, s, v;
        Color rgb;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, Color::Red()},         {1.0f / 3.0f, 1.0f, 1.0f, Color::Green()},
        {2.0f / 3.0f, 1.0f, 1.0f, Color::Blue()}, {1.0f / 6.0f, 1.0f, 1.0f, Color::Yellow()},
        {0.5f, 0.5f, 0.8f, {0.4f, 0.8f, 0.8f}},   {0.0f, 0.0f, 0.5f, Color::Gray()},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(Color::HSVToRGB(c.h, c.s, c.v), c.rgb)) << c.h << " " << c.s << " " << c.v;
        float h = -1, s = -1, v = -1;
        Color::RGBToHSV(c.rgb, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-5f);
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(v, c.v, 1e-5f);
    }
    EXPECT_TRUE(Near(Color::HSVToRGB(1.0f, 1.0f, 1.0f), Color::Red())) << "hue wraps";
    EXPECT_TRUE(Near(Color::HSVToRGB(0.0f, 0.0f, 2.0f, true), {2, 2, 2}));
    EXPECT_TRUE(Near(Color::HSVToRGB(0.0f, 0.0f, 2.0f), Color::White())) << "clamped without hdr";
}

TEST(Color, FromHexParsesBothLengthsAndRejectsMalformedText) {
    const ResultOf<Color> rgb = Color::FromHex("#FF8000");
    ASSERT_TRUE(rgb.IsOk());
    EXPECT_TRUE(Near(*rgb, {1.0f, 128.0f / 255.0f, 0.0f, 1.0f}));
    const ResultOf<Color> rgba = Color::FromHex("00ff0080");
    ASSERT_TRUE(rgba.IsOk());
    EXPECT_TRUE(Near(*rgba, {0.0f, 1.0f, 0.0f, 128.0f / 255.0f}));

    for (const char* bad : {"", "#", "#FFF", "#FF80001", "#GG0000", "#12 456", "#FF8000FF00"}) {
        const ResultOf<Color> r = Color::FromHex(bad);
        EXPECT_FALSE(r.IsOk()) << bad;
        EXPECT_FALSE(r.Message().empty()) << bad;
    }
    EXPECT_EQ((Color{1.0f, 0.5f, 0.0f, 1.0f}).ToHex(), "#FF8000FF");
    EXPECT_EQ(Color::FromHex("#1A2B3C").Value().ToHex(false), "#1A2B3C");
}

TEST(Color32, ConversionClampsRoundsAndRoundTrips) {
    EXPECT_EQ(Color32::FromColor({1.0f, 0.5f, -1.0f, 2.0f}), (Color32{255, 128, 0, 255}));
    EXPECT_EQ(Color32::FromColor(Color32{12, 34, 56, 78}.ToColor()), (Color32{12, 34, 56, 78}));
    EXPECT_EQ((Color32{255, 255, 255, 255}).ToColor(), Color::White());
    EXPECT_EQ(Color32::FromRgba(0x11223344u).Rgba(), 0x11223344u);
    EXPECT_EQ(Color32::FromRgba(0x11223344u), (Color32{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(Color32::Lerp({0, 0, 0, 0}, {255, 255, 255, 255}, 0.5f), (Color32{128, 128, 128, 128}));
}

TEST(Color, LerpBlendsAllChannelsAndAlphaDefaultsToOpaque) {
    EXPECT_EQ(Color{}.a, 1.0f);
    EXPECT_EQ((Color{0.2f, 0.4f, 0.6f}).a, 1.0f);
    EXPECT_TRUE(Near(Color::Lerp(Color::Black(), Color::Clear(), 0.5f), {0, 0, 0, 0.5f}));
    EXPECT_EQ(Color::Lerp(Color::Red(), Color::Blue(), 3.0f), Color::Blue());
    EXPECT_TRUE(Near(Color::LerpUnclamped(Color::Black(), Color::Gray(), 2.0f), Color::White()));
    EXPECT_TRUE(Near(Color::Red() * 0.5f + Color::Blue() * 0.5f, {0.5f, 0, 0.5f, 1}));
}

TEST(Color, SrgbConversionsAreInverseAndMatchKnownPoints) {
    EXPECT_NEAR((Color{0.5f, 0.5f, 0.5f}).Linear().r, 0.21404f, 1e-4f);
    EXPECT_NEAR((Color{0.21404f, 0, 1}).Gamma().r, 0.5f, 1e-4f);
    const Color c{0.02f, 0.3f, 0.9f, 0.4f};
    EXPECT_TRUE(Near(c.Linear().Gamma(), c));
    EXPECT_EQ(c.Linear().a, 0.4f);
}

} // namespace
} // namespace eng
