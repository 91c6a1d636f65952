#pragma once
// How large a string is when drawn. The renderer installs a measurer backed by its font code; until
// then (headless runs, tests) a fixed-width one answers: each code point is 0.5 x the font size wide
// and a line is 1.2 x the font size x the line spacing high.

#include <limits>
#include <string_view>

#include "platform/math/vector.h"

namespace eng {

struct TextStyle {
    std::string_view font; // resource path; empty for the default font
    float fontSize = 14;
    float lineSpacing = 1; // a multiple of the font's line height
};

class TextMeasurer {
public:
    static constexpr float kNoLimit = std::numeric_limits<float>::infinity();

    virtual ~TextMeasurer() = default;
    // The size of the UTF-8 text, wrapped at word boundaries (inside a word when it alone is too wide)
    // so that no line is wider than `maxWidth`; '\n' always breaks. The empty string measures 0 x 0.
    virtual Vector2 Measure(std::string_view utf8, const TextStyle& style, float maxWidth = kNoLimit) const = 0;

    // The measurer in use: the one installed, else the fixed-width one.
    static const TextMeasurer& Current();
    // Installs a measurer (not owned; null restores the fixed-width one); reset between tests.
    static void SetCurrent(const TextMeasurer* measurer);
};

class FixedWidthTextMeasurer final : public TextMeasurer {
public:
    static constexpr float kAdvance = 0.5f;    // per code point, times the font size
    static constexpr float kLineHeight = 1.2f; // times the font size

    Vector2 Measure(std::string_view utf8, const TextStyle& style, float maxWidth = kNoLimit) const override;
};

} // namespace eng
