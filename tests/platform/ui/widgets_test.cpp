#include <string>
#include <vector>

#include "platform/core/input.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/ui/toggle_group.h"
#include "tests/platform/ui/ui_test_fixture.h"

namespace eng::testing {
namespace {

class Toggles : public UiTest {
protected:
    Toggle* MakeToggle(const std::string& name, Rect r, bool on) {
        Image* box = MakeBox(name, canvas_, r);
        Image* check = MakeBox(name + "-check", box, {0, 0, 10, 10});
        check->SetRaycastTarget(false);
        auto* toggle = box->SceneObject().AddComponent<Toggle>();
        toggle->SetGraphic(check);
        toggle->SetIsOnWithoutNotify(on);
        toggle->OnValueChanged().AddListener([this, name](bool v) { log_.push_back(name + (v ? ":on" : ":off")); });
        return toggle;
    }
    Canvas* canvas_ = MakeCanvas();
};

TEST_F(Toggles, WithoutNotifyChangesTheValueAndCheckmarkSilently) {
    Toggle* t = MakeToggle("t", {0, 0, 100, 100}, true);
    t->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(t->IsOn());
    EXPECT_FALSE(t->Graphic()->Enabled());
    EXPECT_TRUE(log_.empty());
    t->SetIsOn(true);
    EXPECT_TRUE(t->Graphic()->Enabled());
    EXPECT_EQ(log_, (std::vector<std::string>{"t:on"}));
    t->SetIsOn(true);
    EXPECT_EQ(log_.size(), 1u) << "setting the same value raises nothing";
    Tap({50, 50});
    EXPECT_FALSE(t->IsOn());
    EXPECT_EQ(log_.back(), "t:off");
}

TEST_F(Toggles, AGroupKeepsExactlyOneOn) {
    auto* group = canvas_->SceneObject().AddComponent<ToggleGroup>();
    Toggle* a = MakeToggle("a", {0, 0, 100, 100}, true);
    Toggle* b = MakeToggle("b", {200, 0, 100, 100}, false);
    a->SetGroup(group);
    b->SetGroup(group);
    Tap({250, 50});
    EXPECT_FALSE(a->IsOn());
    EXPECT_TRUE(b->IsOn());
    EXPECT_EQ(log_, (std::vector<std::string>{"a:off", "b:on"}));
    log_.clear();
    Tap({250, 50});
    EXPECT_TRUE(b->IsOn()) << "the last one on cannot be switched off";
    EXPECT_TRUE(log_.empty());
    group->SetAllowSwitchOff(true);
    Tap({250, 50});
    EXPECT_FALSE(b->IsOn());
    EXPECT_FALSE(group->AnyTogglesOn());
}

class InputFields : public UiTest {
protected:
    InputField* MakeField() {
        Image* box = MakeBox("field", MakeCanvas(), {0, 0, 400, 100});
        Text* label = MakeBox<Text>("label", box, {0, 0, 400, 100});
        label->SetRaycastTarget(false);
        auto* field = box->SceneObject().AddComponent<InputField>();
        field->SetTextComponent(label);
        field->OnValueChanged().AddListener([this](const std::string& s) { log_.push_back("changed:" + s); });
        field->OnEndEdit().AddListener([this](const std::string& s) { log_.push_back("end:" + s); });
        return field;
    }
    void Type(const std::string& text) {
        Input::QueueText(text);
        Step();
    }
};

TEST_F(InputFields, TypingNeedsFocusAndEndsWithReturn) {
    InputField* field = MakeField();
    Type("ignored");
    EXPECT_EQ(field->Text(), "");
    Tap({50, 50});
    EXPECT_TRUE(field->IsFocused());
    EXPECT_TRUE(Ui().TextInputWanted());
    Type("héllo");
    Input::QueueKeyPress(KeyCode::Backspace);
    Step();
    EXPECT_EQ(field->Text(), "héll");
    Input::QueueKeyPress(KeyCode::Backspace);
    Step();
    Input::QueueKeyPress(KeyCode::Backspace);
    Step();
    EXPECT_EQ(field->Text(), "hé");
    Input::QueueKeyPress(KeyCode::Backspace);
    Step();
    EXPECT_EQ(field->Text(), "h") << "a two-byte character goes in one press";
    EXPECT_EQ(field->TextComponent()->GetText(), "h");
    Input::QueueKeyPress(KeyCode::Return);
    Step();
    EXPECT_FALSE(field->IsFocused());
    const std::vector<std::string> expected = {"changed:héllo", "changed:héll", "changed:hél",
                                               "changed:hé",    "changed:h",    "end:h"};
    EXPECT_EQ(log_, expected);
}

TEST_F(InputFields, PressingElsewhereEndsTheEdit) {
    InputField* field = MakeField();
    Tap({50, 50});
    Type("abc");
    Tap({800, 800});
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(log_.back(), "end:abc");
}

TEST_F(InputFields, ContentTypesAndLimitFilterWhatIsTyped) {
    struct Case {
        InputContentType type;
        int limit;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {InputContentType::Standard, 0, "Hi there!\n", "Hi there!"},
        {InputContentType::Standard, 4, "abcdef", "abcd"},
        {InputContentType::Standard, 3, "ééééé", "ééé"},
        {InputContentType::IntegerNumber, 0, "-12a-3.4", "-1234"},
        {InputContentType::DecimalNumber, 0, "-3.1.4,1x", "-3.141"},
        {InputContentType::DecimalNumber, 0, "2,5", "2.5"},
        {InputContentType::Alphanumeric, 0, "a_b-C 9é", "abC9"},
        {InputContentType::IntegerNumber, 3, "98765", "987"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        InputField* field = MakeField();
        field->SetContentType(c.type);
        field->SetCharacterLimit(c.limit);
        field->ActivateInputField();
        Type(c.typed);
        EXPECT_EQ(field->Text(), c.expected);
        field->SetText(c.typed);
        EXPECT_EQ(field->Text(), c.expected) << "text set from code is filtered the same way";
        field->SceneObject().SetActive(false);
    }
}

TEST_F(InputFields, NonInteractableFieldsDoNotFocus) {
    InputField* field = MakeField();
    field->SetInteractable(false);
    Tap({50, 50});
    EXPECT_FALSE(field->IsFocused());
}

TEST(TextMeasure, FixedWidthMeasurerWrapsAtWords) {
    const FixedWidthTextMeasurer m;
    const TextStyle style{"", 20, 1};
    // 10 px per code point, 24 px per line.
    struct Case {
        const char* text;
        float maxWidth;
        Vector2 size;
    };
    const Case cases[] = {
        {"", TextMeasurer::kNoLimit, {0, 0}},
        {"hello", TextMeasurer::kNoLimit, {50, 24}},
        {"héllo", TextMeasurer::kNoLimit, {50, 24}},
        {"one two three", TextMeasurer::kNoLimit, {130, 24}},
        {"one two three", 80, {70, 48}}, // "one two" | "three"
        {"one two three", 50, {50, 72}}, // each word alone
        {"abcdefghij", 40, {40, 72}},    // a long word is cut: 4 + 4 + 2
        {"line\nbreak", TextMeasurer::kNoLimit, {50, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Vector2 size = m.Measure(c.text, style, c.maxWidth);
        EXPECT_FLOAT_EQ(size.x, c.size.x);
        EXPECT_FLOAT_EQ(size.y, c.size.y);
    }
    EXPECT_FLOAT_EQ(m.Measure("a\nb", {"", 20, 1.5f}).y, 72) << "line spacing scales the line height";
}

class Texts : public UiTest {};

TEST_F(Texts, PreferredSizeWrapsInTheRectangleWidth) {
    Text* text = MakeBox<Text>("label", MakeCanvas(), {0, 0, 80, 30});
    text->SetFontSize(20);
    text->SetText("one two three");
    EXPECT_FLOAT_EQ(text->PreferredWidth(), 130);
    EXPECT_FLOAT_EQ(text->PreferredHeight(), 48);
    text->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    EXPECT_FLOAT_EQ(text->PreferredHeight(), 24);
}

TEST_F(Texts, AnInstalledMeasurerReplacesTheFixedOne) {
    struct Square : TextMeasurer {
        Vector2 Measure(std::string_view, const TextStyle& style, float) const override {
            return {style.fontSize, style.fontSize};
        }
    } square;
    Text* text = MakeBox<Text>("label", MakeCanvas(), {0, 0, 80, 30});
    text->SetText("anything");
    TextMeasurer::SetCurrent(&square);
    EXPECT_FLOAT_EQ(text->PreferredWidth(), 14);
    TextMeasurer::SetCurrent(nullptr);
    EXPECT_FLOAT_EQ(text->PreferredWidth(), 56);
}

class Images : public UiTest {};

TEST_F(Images, FillAmountStaysWithinZeroAndOne) {
    Image* image = MakeBox("bar", MakeCanvas(), {0, 0, 10, 10});
    const float cases[][2] = {{0.25f, 0.25f}, {-1, 0}, {1.5f, 1}, {1, 1}, {0, 0}};
    for (const auto& c : cases) {
        image->SetFillAmount(c[0]);
        EXPECT_FLOAT_EQ(image->FillAmount(), c[1]) << c[0];
    }
    image->SetFillAmount(1);
    image->ClearVerticesDirty();
    image->SetFillAmount(1.5f);
    EXPECT_FALSE(image->VerticesDirty()) << "an amount that clamps to the current one does not redraw";
    image->SetFillAmount(0.5f);
    EXPECT_TRUE(image->VerticesDirty());
}

class Sliders : public UiTest {};

TEST_F(Sliders, PressAndDragSetTheValueAlongTheTrack) {
    Image* track = MakeBox("track", MakeCanvas(), {100, 0, 400, 50});
    RectTransform* fill = World().CreateObject("fill", &track->Transform())->AddComponent<RectTransform>();
    auto* slider = track->SceneObject().AddComponent<Slider>();
    slider->SetRange(0, 10);
    slider->SetWholeNumbers(true);
    slider->SetFillRect(fill);
    std::vector<float> values;
    slider->OnValueChanged().AddListener([&](float v) { values.push_back(v); });
    Pointer(PointerPhase::Down, {200, 25}); // a quarter along
    Step();
    EXPECT_FLOAT_EQ(slider->Value(), 3) << "2.5 rounds to a whole number";
    Pointer(PointerPhase::Move, {700, 25}); // beyond the end
    Pointer(PointerPhase::Up, {700, 25});
    Step();
    EXPECT_FLOAT_EQ(slider->Value(), 10);
    EXPECT_FLOAT_EQ(fill->AnchorMax().x, 1);
    EXPECT_EQ(values, (std::vector<float>{3, 10}));
    slider->SetValueWithoutNotify(-5);
    EXPECT_FLOAT_EQ(slider->Value(), 0);
    EXPECT_FLOAT_EQ(fill->AnchorMax().x, 0);
    EXPECT_EQ(values.size(), 2u);
}

} // namespace
} // namespace eng::testing
