#include "platform/ui/text_measurer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/core/static_reset.h"

namespace eng {

namespace {
const TextMeasurer*& Installed() {
    static const TextMeasurer* measurer = nullptr;
    return measurer;
}

// Code points in a UTF-8 run (continuation bytes are not counted).
std::size_t CodePoints(std::string_view s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
} // namespace

const TextMeasurer& TextMeasurer::Current() {
    static const FixedWidthTextMeasurer fallback;
    return Installed() != nullptr ? *Installed() : fallback;
}

void TextMeasurer::SetCurrent(const TextMeasurer* measurer) {
    static const bool registered = [] {
        RegisterStaticReset([] { Installed() = nullptr; });
        return true;
    }();
    (void)registered;
    Installed() = measurer;
}

Vector2 FixedWidthTextMeasurer::Measure(std::string_view utf8, const TextStyle& style, float maxWidth) const {
    if (utf8.empty()) {
        return {0, 0};
    }
    const float advance = kAdvance * style.fontSize;
    // Code points per line; at least one so a narrow box still makes progress.
    const std::size_t perLine = advance > 0 && std::isfinite(maxWidth)
                                    ? std::max<std::size_t>(1, static_cast<std::size_t>(maxWidth / advance + 1e-4f))
                                    : static_cast<std::size_t>(-1);
    std::size_t lines = 0;
    std::size_t widest = 0;
    std::size_t start = 0;
    while (start <= utf8.size()) {
        const std::size_t end = std::min(utf8.find('\n', start), utf8.size());
        const std::string_view paragraph = utf8.substr(start, end - start);
        // Greedy word wrap over the paragraph.
        std::size_t line = 0;
        bool lineEmpty = true;
        std::size_t wordStart = 0;
        while (wordStart <= paragraph.size()) {
            const std::size_t wordEnd = std::min(paragraph.find(' ', wordStart), paragraph.size());
            std::size_t word = CodePoints(paragraph.substr(wordStart, wordEnd - wordStart));
            if (!lineEmpty && line + 1 + word <= perLine) {
                line += 1 + word;
            } else {
                if (!lineEmpty) {
                    widest = std::max(widest, line);
                    ++lines;
                }
                // A word wider than a line is cut into line-wide pieces.
                while (word > perLine) {
                    widest = std::max(widest, perLine);
                    ++lines;
                    word -= perLine;
                }
                line = word;
                lineEmpty = false;
            }
            wordStart = wordEnd + 1;
        }
        widest = std::max(widest, line);
        ++lines;
        start = end + 1;
    }
    return {static_cast<float>(widest) * advance,
            static_cast<float>(lines) * kLineHeight * style.fontSize * style.lineSpacing};
}

} // namespace eng
