#pragma once
// Shaping of right-to-left text for display: joining letter forms and turning the logical order into
// the visual order the UI text draws from left to right. The localized texts call it for every text
// of a right-to-left language. Until a shaper is installed the text is returned unchanged.

#include <string>
#include <string_view>

namespace Torvik {

class TextShaper {
public:
    virtual ~TextShaper() = default;
    // The UTF-8 text ready to draw. `rtl` is the reading direction of the text's language.
    virtual std::string ShapeText(std::string_view text, bool rtl) const = 0;

    // The installed shaper, else one that returns the text unchanged.
    static const TextShaper& Current();
    // Installs a shaper (not owned; null restores the unchanging one); reset between tests.
    static void SetCurrent(const TextShaper* shaper);
};

// Returns every text as it is.
class UnchangedTextShaper final : public TextShaper {
public:
    std::string ShapeText(std::string_view text, bool /*rtl*/) const override { return std::string(text); }
};

} // namespace Torvik
