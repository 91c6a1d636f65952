#pragma once
// The UI's text measurer backed by FreeType fonts, so that preferred sizes match what is drawn.

#include <memory>

#include "platform/render/font.h"
#include "platform/ui/text_measurer.h"

namespace eng {

class FontTextMeasurer final : public TextMeasurer {
public:
    // Null: the default font.
    explicit FontTextMeasurer(std::shared_ptr<eng::Font> font = nullptr);
    Vector2 Measure(std::string_view utf8, const TextStyle& style, float maxWidth = kNoLimit) const override;
    eng::Font* Font() const { return font_.get(); }

private:
    std::shared_ptr<eng::Font> font_;
};

} // namespace eng
