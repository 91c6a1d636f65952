/*
 * Tests how a localized text component picks, formats, shapes and wraps its string, and when it
 * rests. The fixture writes a two-language string file, runs the start-up step and installs a
 * shaper that reverses words, so right-to-left results can be read by eye. A typical test makes an
 * element, changes its text, key, size or language, and checks the shown string and the enabled
 * flag. WrapLine is also tested alone with fixed measurers, so its breaks follow from arithmetic
 * on 10-unit letters.
 */
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/render/text_mesh.h"
#include "tests/text/text_fixture.h"
#include "text/text_shaper.h"

namespace text_test {
namespace {

using Torvik::LocalKit;
using Torvik::LocalTextUi;

// Puts the words in the reverse order, as a visual-order line of a right-to-left language reads.
class ReversingShaper final : public Torvik::TextShaper {
public:
    // Walks from the end to the start, one word per turn: for "aaaa bbbb cccc" end goes 14, 9, 4
    // and the result grows from "cccc" to "cccc bbbb aaaa". The flag is ignored, so whether a text
    // is shaped is up to the caller.
    std::string ShapeText(std::string_view text, bool /*rtl*/) const override {
        std::string out;
        std::size_t end = text.size();
        while (true) {
            // Searching from end - 1 skips the space found in the turn before. With end at 0,
            // which a leading space causes, the subtraction would wrap round, so the search stays
            // at 0 and start is forced to 0 to finish.
            const std::size_t space = text.rfind(' ', end == 0 ? 0 : end - 1);
            const std::size_t start = space == std::string_view::npos || end == 0 ? 0 : space + 1;
            if (!out.empty()) {
                out += ' ';
            }
            out += text.substr(start, end - start);
            if (start == 0) {
                return out;
            }
            end = space;
        }
    }
};

class LocalTextTest : public TextTest {
protected:
    LocalTextTest() {
        // Each key holds one string per language, and SetLanguageIndex(1, ...) selects the second.
        // The file has to exist before Start, which scans the resources root to build its list.
        Write("LocalKit/Strings_1.json", R"({"greet": ["Hello", "Hola"], "level": ["Level {0}", "Nivel {0}"],
                                             "words": ["aaaa bbbb cccc", "aaaa bbbb cccc"],
                                             "padded": ["No. {0:D3} {1:D3} {2:D3} {3:D3} {4:D3}",
                                                        "Num. {0:D3} {1:D3} {2:D3} {3:D3} {4:D3}"]})");
        Start();
        Torvik::TextShaper::SetCurrent(&shaper_);
    }

private:
    ReversingShaper shaper_;
};

TEST_F(LocalTextTest, AKeyedTextShowsItsStringAndRestsAfterItsFrameUntilItsSizeChanges) {
    LocalTextUi* t = MakeText("greet");
    EXPECT_EQ(Shown(t).GetText(), "Hello");
    EXPECT_EQ(t->textbase, "Hello");
    EXPECT_TRUE(t->Enabled());
    Step();
    EXPECT_FALSE(t->Enabled()) << "measured once, then disabled";
    Step();
    EXPECT_FALSE(t->Enabled());

    // MakeText's default size is 400 x 100, so this is a real change of width.
    t->RectTransform()->SetSizeDelta({500, 100});
    EXPECT_TRUE(t->Enabled()) << "a size change reaches the disabled text and displays it";
    Step();
    EXPECT_FALSE(t->Enabled());
}

TEST_F(LocalTextTest, SetTextReplacesOnlyAnotherTextAndFormatsOnlyWithArguments) {
    LocalTextUi* t = MakeText("");
    t->SetText("Level {0}");
    EXPECT_EQ(Shown(t).GetText(), "Level {0}") << "without arguments the braces stay";
    t->SetFormatedText({7});
    EXPECT_EQ(Shown(t).GetText(), "Level 7");
    Step();

    // The comparison is with the unformatted text: "Level {0}" equals the text set before even
    // though "Level 7" is shown, so the arguments go but the display and the disabled state stay.
    t->SetText("Level {0}");
    EXPECT_FALSE(t->localargs.has_value()) << "the arguments are dropped";
    EXPECT_EQ(Shown(t).GetText(), "Level 7") << "the same text is not displayed again";
    EXPECT_FALSE(t->Enabled());

    t->SetText("Other");
    EXPECT_EQ(Shown(t).GetText(), "Other");
    EXPECT_TRUE(t->Enabled());

    // The capture starts just before these two calls, so the one warning counted comes from
    // filling two placeholders with a single argument.
    eng::LogCapture log;
    t->SetText("Level {0} of {1}");
    t->SetFormatedText({2});
    EXPECT_EQ(Shown(t).GetText(), "Level 2 of {1}") << "a missing argument leaves its placeholder";
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1u);
}

TEST_F(LocalTextTest, ATemplateCloneShowsItsKeysStringFromItsFirstFrame) {
    // The reference 2 points displayText at the Text component with that id. The authored text and
    // the width of 300 are there to be replaced, the text before a frame runs and the width after
    // one.
    Write("States/Label.json", R"({"root": {"id": 1, "name": "Label", "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": {"x": 300, "y": 80}}},
        {"id": 2, "type": "Text", "fields": {"text": "authored"}},
        {"type": "LocalTextUi", "fields": {"stringKey": "greet", "autoWidth": true, "displayText": {"ref": 2}}}]}})");
    auto cloned = eng::Resources::TryInstantiate("States/Label");
    ASSERT_TRUE(cloned.IsOk()) << cloned.Message();
    eng::SceneObject* clone = *cloned;
    auto* t = clone->GetComponent<LocalTextUi>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Shown(t).GetText(), "Hello");
    Step();
    EXPECT_FLOAT_EQ(t->RectTransform()->Rect().width, Shown(t).PreferredWidth());
}

// Authored arguments are strings, so whole numbers have to be told from the rest: 7 and -12 become
// 007 and -012 under D3, while 3.5, - and x9 pass unchanged.
TEST_F(LocalTextTest, AuthoredArgumentsFormatTheKeysStringAndWholeNumbersTakeNumberFormats) {
    Write("States/Padded.json", R"({"root": {"id": 1, "name": "Padded", "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": {"x": 600, "y": 80}}},
        {"id": 2, "type": "Text"},
        {"type": "LocalTextUi", "fields": {"stringKey": "padded", "formatArgs": ["7", "-12", "3.5", "-", "x9"],
                                           "displayText": {"ref": 2}}}]}})");
    auto cloned = eng::Resources::TryInstantiate("States/Padded");
    ASSERT_TRUE(cloned.IsOk()) << cloned.Message();
    auto* t = (*cloned)->GetComponent<LocalTextUi>();
    EXPECT_EQ(Shown(t).GetText(), "No. 007 -012 3.5 - x9") << "only whole numbers take D3";
    LocalKit::SetLanguageIndex(1, false);
    EXPECT_EQ(Shown(t).GetText(), "Num. 007 -012 3.5 - x9");
}

// A key outranks text set by code: the key's string is put back in textbase too, not just on
// screen.
TEST_F(LocalTextTest, SetTextOnAKeyedElementGoesBackToTheKeysString) {
    LocalTextUi* t = MakeText("greet");
    Step();
    t->SetText("Set by code");
    EXPECT_EQ(t->textbase, "Hello");
    EXPECT_EQ(Shown(t).GetText(), "Hello");
}

TEST_F(LocalTextTest, ALanguageChangeReachesDisabledTextsAndFormatsThemAgain) {
    LocalTextUi* formatted = MakeText("level");
    formatted->SetFormatedText({3});
    LocalTextUi* keyed = MakeText("greet");
    LocalTextUi* byCode = MakeText("");
    byCode->SetText("code");
    EXPECT_EQ(Shown(formatted).GetText(), "Level 3");
    Step();
    ASSERT_FALSE(formatted->Enabled() || keyed->Enabled() || byCode->Enabled());

    LocalKit::SetLanguageIndex(1, false);
    EXPECT_EQ(Shown(formatted).GetText(), "Nivel 3");
    EXPECT_EQ(Shown(keyed).GetText(), "Hola");
    EXPECT_EQ(Shown(byCode).GetText(), "code");
}

TEST_F(LocalTextTest, SetKeySwitchesTheKeyThatLanguageChangesFollow) {
    LocalTextUi* t = MakeText("greet");
    Step();
    t->SetKey("level", std::vector<Torvik::FormatArg>{4});
    EXPECT_EQ(Shown(t).GetText(), "Level 4");
    Step();
    LocalKit::SetLanguageIndex(1, false);
    EXPECT_EQ(Shown(t).GetText(), "Nivel 4") << "the new key and its arguments, while disabled";
    t->SetKey("greet");
    EXPECT_EQ(Shown(t).GetText(), "Hola");
    EXPECT_FALSE(t->localargs.has_value()) << "the previous key's arguments are dropped";
    t->SetKey("level");
    EXPECT_EQ(Shown(t).GetText(), "Nivel {0}") << "no arguments: shown as written";
}

TEST_F(LocalTextTest, ARightToLeftTextInAWrappingElementIsBrokenFromItsEnd) {
    // The language is switched before the element exists, so its first display already goes
    // through the shaper. The shaped line is "cccc bbbb aaaa", and filling lines from its end puts
    // 50 + 50 = 100 units, exactly the extent, on the first line.
    LocalKit::SetLanguageIndex(1, true);
    // Each word is 40 wide and takes 50 with its space: the element holds two.
    LocalTextUi* t = MakeText("words", {10 * kAdvance, 100});
    EXPECT_EQ(Shown(t).GetText(), "bbbb aaaa\ncccc") << "the first read words on the first line";
    EXPECT_EQ(Shown(t).HorizontalOverflow(), eng::HorizontalWrapMode::Overflow)
        << "the element's own wrapping does not break the lines again";

    LocalKit::SetLanguageIndex(0, false);
    EXPECT_EQ(Shown(t).GetText(), "aaaa bbbb cccc");
    EXPECT_EQ(Shown(t).HorizontalOverflow(), eng::HorizontalWrapMode::Wrap) << "its own mode is back";
}

TEST_F(LocalTextTest, ARightToLeftTextInAnElementThatDoesNotWrapIsShapedButNotBroken) {
    LocalKit::SetLanguageIndex(1, true);
    LocalTextUi* t = MakeText("words", {10 * kAdvance, 100}, 0, eng::HorizontalWrapMode::Overflow);
    t->autoRtl = true;
    Shown(t).SetAlignment(eng::TextAnchor::UpperLeft);
    // autoRtl and the alignment are set after the element's first display, so the text has to be
    // displayed again for the mirroring from left to right to take effect.
    t->DisplayText();
    EXPECT_EQ(Shown(t).GetText(), "cccc bbbb aaaa");
    EXPECT_EQ(Shown(t).Alignment(), eng::TextAnchor::UpperRight);
}

TEST_F(LocalTextTest, AutoSizeFitsTheElementToTheTextAndItsMargins) {
    Write("LocalKit/Short_2.json", R"({"short": ["abcd"]})");
    // The constructor's Start listed the files that existed then; a second one is needed to list
    // Short_2.json and load its key.
    Start();
    LocalTextUi* t = MakeText("short", {300, 100}, 10);
    t->autoWidth = true;
    t->autoHeight = true;
    Step();
    const eng::Vector2 size = t->RectTransform()->Rect().Size();
    EXPECT_FLOAT_EQ(size.x, 4 * kAdvance + 20);
    EXPECT_FLOAT_EQ(size.y, eng::FixedWidthTextMeasurer::kLineHeight * kFontSize + 20);
}

// Every code point is 10 wide, but a text made only of spaces measures 0.
class NoLoneSpaceMeasurer final : public eng::TextMeasurer {
public:
    eng::Vector2 Measure(std::string_view utf8, const eng::TextStyle& style, float maxWidth) const override {
        if (utf8.find_first_not_of(' ') == std::string_view::npos) {
            return {0, 0};
        }
        return fixed_.Measure(utf8, style, maxWidth);
    }

private:
    eng::FixedWidthTextMeasurer fixed_;
};

// Words are taken from the end of the line while their costs, space included, fit the extent: at
// 100, "bbbb aaaa" costs 50 + 50 and "cccc" moves to the next line. A word wider than the extent
// is kept whole on a line of its own.
TEST(WrapLine, BreaksVisualOrderLinesFromTheEnd) {
    const eng::FixedWidthTextMeasurer fixed;
    const NoLoneSpaceMeasurer noLoneSpace;
    struct Case {
        const char* what;
        const char* line;
        float extent;
        // A measurer that gives a lone space no width checks how the space is costed: at 90,
        // adding 0 for it would make "bbbb aaaa" 80 wide and leave it on one line, where a break
        // is expected.
        const eng::TextMeasurer* measurer;
        const char* wrapped;
    };
    // Words of n letters are 10 n wide and cost 10 n + 10 with their space.
    const Case cases[] = {
        {"three words, two fit", "cccc bbbb aaaa", 100, &fixed, "bbbb aaaa\ncccc"},
        {"a space before every word", "bbbb aaaa", 90, &fixed, "aaaa\nbbbb"},
        {"the same without a lone space's width", "bbbb aaaa", 90, &noLoneSpace, "aaaa\nbbbb"},
        {"a word wider than the limit", "cc bbbbbbbbbbbbbbbb aa", 50, &fixed, "aa\nbbbbbbbbbbbbbbbb\ncc"},
        {"an extent of 20 does not limit", "cccc bbbb aaaa", 20, &fixed, "cccc bbbb aaaa"},
        {"just above 20 it does", "cccc bbbb aaaa", 21, &fixed, "aaaa\nbbbb\ncccc"},
        {"one word", "aaaa", 30, &fixed, "aaaa"},
    };
    for (const Case& c : cases) {
        Torvik::TextGenerationSettings settings;
        settings.fontSize = kFontSize;
        settings.generationExtents = {c.extent, 100};
        std::vector<std::string> lines{"kept"};
        EXPECT_EQ(LocalTextUi::WrapLine(c.line, settings, *c.measurer, lines), c.wrapped) << c.what;
        EXPECT_EQ(lines.front(), "kept") << "lines are appended";
    }
}

TEST_F(LocalTextTest, ATextMeshShowsItsStringShapedAndMirroredWithoutWaking) {
    eng::SceneObject* object = World().CreateObject("Label3D");
    // The object stays inactive until the fields are set, so the component's first activation
    // already sees its key and its mesh.
    object->SetActive(false);
    auto* mesh = object->AddComponent<eng::TextMesh>();
    mesh->alignment = eng::TextAlignH::Left;
    auto* t = object->AddComponent<Torvik::LocalTextMesh>();
    t->stringKey = "words";
    t->autoRtl = true;
    t->displayText = mesh;
    object->SetActive(true);
    EXPECT_EQ(mesh->text, "aaaa bbbb cccc");
    Step();
    EXPECT_FALSE(t->Enabled());

    LocalKit::SetLanguageIndex(1, true);
    EXPECT_EQ(mesh->text, "cccc bbbb aaaa") << "shaped, never wrapped";
    EXPECT_EQ(mesh->alignment, eng::TextAlignH::Right);
    EXPECT_FALSE(t->Enabled()) << "displaying a mesh does not enable the component";
}

} // namespace
} // namespace text_test
