// Font metrics, line breaking and layout with DejaVu Sans, and the text encodings.

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/render/font.h"
#include "platform/render/unicode.h"

namespace eng {
namespace {

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        font_ = Font::Default();
        ASSERT_NE(font_, nullptr) << "DejaVu Sans (fonts-dejavu-core) is needed";
    }
    float W(std::string_view s, float size = 20) { return font_->Measure(s, size).x; }
    std::shared_ptr<Font> font_;
};

TEST_F(FontTest, MetricsScaleLinearlyWithTheFontSize) {
    EXPECT_EQ(font_->FamilyName(), "DejaVu Sans");
    EXPECT_GT(W("Hello"), 0);
    EXPECT_NEAR(W("Hello", 40), 2 * W("Hello", 20), 1e-3);
    EXPECT_NEAR(font_->LineHeight(40), 2 * font_->LineHeight(20), 1e-4);
    EXPECT_NEAR(W("ab"), W("a") + W("b"), 1e-4);
    EXPECT_FLOAT_EQ(W(""), 0);
    EXPECT_FLOAT_EQ(font_->Measure("", 20).y, 0);
}

TEST_F(FontTest, LinesBreakAtSpacesNewlinesAndInsideWordsTooLongAlone) {
    struct Case {
        const char* text;
        float wrapInEms; // wrap width as a multiple of the font size
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one two three", 100, {"one two three"}},
        {"one two three", 4.5f, {"one two", "three"}},
        {"one\ntwo", 100, {"one", "two"}},
        {"a\n\nb", 100, {"a", "", "b"}},
        {"abcdefghij", 3, {"abcde", "fghij"}}, // no space: breaks inside the word
        {"ab abcdefghij", 3, {"ab", "abcde", "fghij"}},
        {"trailing   ", 100, {"trailing"}},
    };
    const float size = 20;
    for (const Case& c : cases) {
        std::u32string text = unicode::Utf8ToUtf32(c.text);
        float wrap = c.wrapInEms * size;
        if (c.wrapInEms == 3) {
            wrap = W("abcde", size) + 0.01f; // exactly five letters fit
        }
        auto lines = font_->BreakLines(text, size, wrap);
        std::vector<std::string> got;
        for (const auto& l : lines) {
            got.push_back(unicode::Utf32ToUtf8(text.substr(l.begin, l.end - l.begin)));
            EXPECT_LE(l.width, wrap) << c.text;
        }
        EXPECT_EQ(got, c.lines) << c.text;
    }
}

TEST_F(FontTest, MeasuredSizeMatchesTheLaidOutGlyphs) {
    TextLayoutSettings s;
    s.fontSize = 32;
    s.wrapWidth = std::max(W("Hello", 32), W("world", 32)) + 1;
    s.boxSize = {s.wrapWidth, 400};
    Vector2 measured = font_->Measure("Hello world", 32, 1, s.wrapWidth);
    TextLayout layout = font_->Layout("Hello world", s);
    EXPECT_EQ(layout.lineCount, 2);
    EXPECT_FLOAT_EQ(layout.size.y, measured.y);
    EXPECT_FLOAT_EQ(layout.size.x, measured.x);
    ASSERT_EQ(layout.glyphs.size(), 10u); // the space has no bitmap
    for (const PlacedGlyph& g : layout.glyphs) {
        EXPECT_GE(g.rect.XMin(), -1.0f);
        EXPECT_LE(g.rect.XMax(), measured.x + 1.0f);
        EXPECT_GE(g.rect.YMin(), s.boxSize.y - measured.y - 1.0f);
        EXPECT_LE(g.rect.YMax(), s.boxSize.y + 1.0f);
    }
}

TEST_F(FontTest, TruncationKeepsOnlyTheLinesThatFit) {
    TextLayoutSettings s;
    s.fontSize = 20;
    s.truncate = true;
    s.boxSize = {500, font_->LineHeight(20) * 2.5f};
    TextLayout layout = font_->Layout("a\nb\nc\nd", s);
    EXPECT_EQ(layout.lineCount, 2);
    EXPECT_EQ(layout.glyphs.size(), 2u);
}

TEST_F(FontTest, AlignmentPlacesLinesInTheBox) {
    TextLayoutSettings s;
    s.fontSize = 20;
    s.boxSize = {300, 100};
    auto firstX = [&](TextAlignH h, TextAlignV v) {
        s.alignH = h;
        s.alignV = v;
        TextLayout l = font_->Layout("Hi", s);
        return l.glyphs.at(0).rect;
    };
    const float w = W("Hi");
    Rect left = firstX(TextAlignH::Left, TextAlignV::Top);
    Rect center = firstX(TextAlignH::Center, TextAlignV::Middle);
    Rect right = firstX(TextAlignH::Right, TextAlignV::Bottom);
    EXPECT_NEAR(center.x - left.x, (300 - w) / 2, 1e-3);
    EXPECT_NEAR(right.x - left.x, 300 - w, 1e-3);
    const float lh = font_->LineHeight(20);
    EXPECT_NEAR(left.y - center.y, (100 - lh) / 2, 1e-3);
    EXPECT_NEAR(left.y - right.y, 100 - lh, 1e-3);
}

TEST_F(FontTest, PersianLettersAndTheZeroWidthNonJoinerAreCovered) {
    EXPECT_TRUE(font_->HasGlyph(U'\uFEE3'));
    EXPECT_TRUE(font_->HasGlyph(U'\u06F1'));
    EXPECT_FALSE(font_->HasGlyph(U'\u4E2D')); // no CJK in DejaVu
    EXPECT_FLOAT_EQ(W("a\u200Cb"), W("ab"));
}

TEST(Unicode, ConvertsBetweenEncodingsAndReplacesMalformedInput) {
    const std::string text = "A\u00E9\u0633\U0001F600";
    std::u16string u16 = unicode::Utf8ToUtf16(text);
    ASSERT_EQ(u16.size(), 5u); // the emoji takes a surrogate pair
    EXPECT_EQ(u16[3], 0xD83D);
    EXPECT_EQ(unicode::Utf16ToUtf8(u16), text);
    EXPECT_EQ(unicode::Utf8ToUtf32(text), U"A\u00E9\u0633\U0001F600");
    EXPECT_EQ(unicode::Utf8ToUtf32("a\xFF"
                                   "b"),
              U"a\uFFFDb");
    EXPECT_EQ(unicode::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\uFFFD");
}

} // namespace
} // namespace eng
