#include "platform/render/font_text_measurer.h"

namespace eng {

FontTextMeasurer::FontTextMeasurer(std::shared_ptr<eng::Font> font) : font_(font ? std::move(font) : Font::Default()) {}

Vector2 FontTextMeasurer::Measure(std::string_view utf8, const TextStyle& style, float maxWidth) const {
    if (!font_) {
        return FixedWidthTextMeasurer().Measure(utf8, style, maxWidth);
    }
    return font_->Measure(utf8, style.fontSize, style.lineSpacing, maxWidth);
}

} // namespace eng
