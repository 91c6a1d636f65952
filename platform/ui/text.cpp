#include "platform/ui/text.h"

#include "platform/ui/rect_transform.h"

namespace eng {

void Text::SetText(std::string text) {
    if (text != text_) {
        text_ = std::move(text);
        SetVerticesDirty();
    }
}

void Text::SetFont(UiAsset font) {
    font_ = std::move(font);
    SetVerticesDirty();
}

void Text::SetFontSize(int size) {
    fontSize_ = size > 0 ? size : 1;
    SetVerticesDirty();
}

void Text::SetAlignment(TextAnchor alignment) {
    alignment_ = alignment;
    SetVerticesDirty();
}

void Text::SetHorizontalOverflow(HorizontalWrapMode mode) {
    horizontalOverflow_ = mode;
    SetVerticesDirty();
}

void Text::SetVerticalOverflow(VerticalWrapMode mode) {
    verticalOverflow_ = mode;
    SetVerticesDirty();
}

void Text::SetLineSpacing(float spacing) {
    lineSpacing_ = spacing;
    SetVerticesDirty();
}

float Text::PreferredWidth() const {
    return TextMeasurer::Current().Measure(text_, Style()).x;
}

float Text::PreferredHeight() const {
    float width = TextMeasurer::kNoLimit;
    if (horizontalOverflow_ == HorizontalWrapMode::Wrap) {
        if (const eng::RectTransform* rt = RectTransform()) {
            width = rt->Rect().width;
        }
    }
    return TextMeasurer::Current().Measure(text_, Style(), width).y;
}

} // namespace eng
