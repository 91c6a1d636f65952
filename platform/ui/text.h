#pragma once
// A string drawn in the element's rectangle. Plain text only (no markup).
//
// Horizontal overflow: Wrap breaks lines at the rectangle's width, Overflow lets them run past it.
// Vertical overflow: Truncate drops the lines that do not fit in the height, Overflow draws them all.
// Preferred sizes come from TextMeasurer::current(): the width of the unwrapped text, and the height
// of the text as it would wrap in the current width (unwrapped when overflowing horizontally).

#include <string>

#include "platform/ui/graphic.h"
#include "platform/ui/text_measurer.h"

namespace eng {

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

class Text final : public Graphic {
public:
    const std::string& GetText() const { return text_; }
    void SetText(std::string text);
    const UiAsset& Font() const { return font_; }
    void SetFont(UiAsset font);
    int FontSize() const { return fontSize_; }
    void SetFontSize(int size);
    TextAnchor Alignment() const { return alignment_; }
    void SetAlignment(TextAnchor alignment);
    HorizontalWrapMode HorizontalOverflow() const { return horizontalOverflow_; }
    void SetHorizontalOverflow(HorizontalWrapMode mode);
    VerticalWrapMode VerticalOverflow() const { return verticalOverflow_; }
    void SetVerticalOverflow(VerticalWrapMode mode);
    float LineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float spacing);
    // Markup is never interpreted: tags show as typed.
    bool RichText() const { return false; }

    TextStyle Style() const { return {font_.path, static_cast<float>(fontSize_), lineSpacing_}; }
    float PreferredWidth() const;
    float PreferredHeight() const;

    template <class V>
    void VisitFields(V& v) {
        VisitAll(*this, v);
    }
    template <class V>
    void VisitFields(V& v) const {
        VisitAll(*this, v);
    }

private:
    template <class Self, class V>
    static void VisitAll(Self& self, V& v) {
        VisitGraphic(self, v);
        v("text", self.text_);
        v("font", self.font_);
        v("fontSize", self.fontSize_);
        v("alignment", self.alignment_);
        v("horizontalOverflow", self.horizontalOverflow_);
        v("verticalOverflow", self.verticalOverflow_);
        v("lineSpacing", self.lineSpacing_);
    }

    std::string text_;
    UiAsset font_;
    int fontSize_ = 14;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Truncate;
    float lineSpacing_ = 1;
};

} // namespace eng
