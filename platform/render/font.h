#pragma once
// TrueType fonts through FreeType: glyph rasterising into one atlas texture, and text layout.
//
// Units: layout works in UI units where the font size is the em height. Advances and line heights
// are the font's design metrics scaled linearly by the font size (no hinting), so what is measured
// at one canvas scale is what is drawn at any other; glyph bitmaps are rasterised at the pixel size
// the draw needs (font size x pixel scale) for sharpness.
//
// Line breaking (shared by Measure and Layout): '\n' always breaks; otherwise lines break at spaces
// so that no line is wider than the wrap width, and inside a word only when that word alone is too
// wide. Spaces at a break do not count towards a line's width. U+200C (zero-width non-joiner) takes
// no room. Code points missing from the font draw as the font's missing-glyph box.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/result.h"
#include "platform/math/rect.h"
#include "platform/math/vector.h"
#include "platform/render/texture.h"

namespace eng {

enum class TextAlignH : std::uint8_t { Left, Center, Right };
enum class TextAlignV : std::uint8_t { Top, Middle, Bottom };

struct TextLayoutSettings {
    float fontSize = 14;
    float lineSpacing = 1; // a multiple of the font's line height
    // Lines wrap at this width (infinity: no wrapping).
    float wrapWidth = std::numeric_limits<float>::infinity();
    // Box the text is aligned in; lines whose bottom would fall below it are dropped when
    // `truncate` is set.
    Vector2 boxSize{0, 0};
    bool truncate = false;
    TextAlignH alignH = TextAlignH::Left;
    TextAlignV alignV = TextAlignV::Top;
    // Target pixels per UI unit (the canvas scale) for rasterising.
    float pixelScale = 1;
};

struct PlacedGlyph {
    Rect rect; // UI units, relative to the bottom-left of the box
    Rect uv;   // in the atlas
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    Vector2 size;         // width of the widest line, height of the lines kept
    int lineCount = 0;    // lines kept
    float lineHeight = 0; // font line height x spacing, in UI units
};

class Font {
public:
    static ResultOf<std::shared_ptr<Font>> Load(const std::filesystem::path& path);
    // DejaVu Sans: the copy in the build's resources ($ORRA_RESOURCES/Fonts, then resources/Fonts
    // next to the executable), else the system's. Null when none can be read.
    static std::shared_ptr<Font> Default();
    // Where Default looks, in order.
    static std::vector<std::filesystem::path> DefaultSearchPaths();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& FamilyName() const { return family_; }
    bool HasGlyph(char32_t cp) const;
    // Design metrics scaled to `fontSize`.
    float Advance(char32_t cp, float fontSize);
    float LineHeight(float fontSize) const;
    float Ascender(float fontSize) const;

    Vector2 Measure(std::string_view utf8, float fontSize, float lineSpacing = 1,
                    float wrapWidth = std::numeric_limits<float>::infinity());
    TextLayout Layout(std::string_view utf8, const TextLayoutSettings& settings);

    // The glyph atlas: white, coverage in alpha. Its content changes as glyphs are added; when full it
    // starts over and `atlasGeneration` moves (cached layouts must then be rebuilt).
    const std::shared_ptr<Texture2D>& Atlas() const { return atlas_; }
    std::uint64_t AtlasGeneration() const { return generation_; }

    struct Line {
        std::size_t begin, end; // code point range, trailing break spaces excluded
        float width;
    };
    // Breaks UTF-32 text into lines as described above.
    std::vector<Line> BreakLines(const std::u32string& text, float fontSize, float wrapWidth);

private:
    Font() = default;
    struct GlyphImage {
        Rect uv;
        float left = 0, top = 0; // bitmap offset from the pen, pixels (y up)
        float width = 0, height = 0;
        bool empty = true;
    };
    const GlyphImage& Raster(char32_t cp, int pixelSize);
    void ResetAtlas();
    TextLayout LayoutOnce(std::string_view utf8, const TextLayoutSettings& settings);

    void* library_ = nullptr; // FT_Library
    void* face_ = nullptr;    // FT_Face
    std::string family_;
    float unitsPerEm_ = 2048;
    float ascender_ = 0;
    float height_ = 0;
    std::unordered_map<char32_t, float> advances_; // design units
    std::unordered_map<std::uint64_t, GlyphImage> glyphs_;
    std::shared_ptr<Texture2D> atlas_;
    std::uint64_t generation_ = 0;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    int rasterSize_ = 0;
};

} // namespace eng
