#include "platform/render/font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/base/log.h"
#include "platform/render/unicode.h"

namespace eng {

namespace {

constexpr int kAtlasSize = 1024;
constexpr char32_t kZeroWidthNonJoiner = 0x200C;

FT_Face Face(void* f) {
    return static_cast<FT_Face>(f);
}

} // namespace

ResultOf<std::shared_ptr<Font>> Font::Load(const std::filesystem::path& path) {
    using R = ResultOf<std::shared_ptr<Font>>;
    std::shared_ptr<Font> font(new Font());
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        return R::Fail("FreeType failed to start");
    }
    font->library_ = lib;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
        return R::Fail("Cannot read font " + path.string());
    }
    font->face_ = face;
    font->family_ = face->family_name != nullptr ? face->family_name : "";
    font->unitsPerEm_ = face->units_per_EM > 0 ? static_cast<float>(face->units_per_EM) : 2048.0f;
    font->ascender_ = static_cast<float>(face->ascender);
    font->height_ = static_cast<float>(face->height);
    font->atlas_ = std::make_shared<Texture2D>(kAtlasSize, kAtlasSize, Color32{255, 255, 255, 0});
    font->atlas_->name = "GlyphAtlas " + font->family_;
    return font;
}

Font::~Font() {
    if (face_ != nullptr) {
        FT_Done_Face(Face(face_));
    }
    if (library_ != nullptr) {
        FT_Done_FreeType(static_cast<FT_Library>(library_));
    }
}

std::vector<std::filesystem::path> Font::DefaultSearchPaths() {
    std::vector<std::filesystem::path> paths;
    const char* file = "DejaVuSans.ttf";
    if (const char* res = std::getenv("ORRA_RESOURCES"); res != nullptr && *res != '\0') {
        paths.push_back(std::filesystem::path(res) / "Fonts" / file);
    }
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        paths.push_back(exe.parent_path() / "resources" / "Fonts" / file);
        paths.push_back(exe.parent_path().parent_path() / "resources" / "Fonts" / file);
    }
    paths.emplace_back(std::filesystem::path("/usr/share/fonts/truetype/dejavu") / file);
    return paths;
}

std::shared_ptr<Font> Font::Default() {
    static std::shared_ptr<Font> font = [] {
        for (const auto& p : DefaultSearchPaths()) {
            std::error_code ec;
            if (!std::filesystem::exists(p, ec)) {
                continue;
            }
            if (auto f = Load(p)) {
                return *f;
            }
        }
        Log::Error("No default font found (DejaVuSans.ttf)");
        return std::shared_ptr<Font>();
    }();
    return font;
}

bool Font::HasGlyph(char32_t cp) const {
    return FT_Get_Char_Index(Face(face_), cp) != 0;
}

float Font::Advance(char32_t cp, float fontSize) {
    if (cp == kZeroWidthNonJoiner || cp == '\n') {
        return 0;
    }
    auto it = advances_.find(cp);
    if (it == advances_.end()) {
        float adv = 0;
        FT_Face face = Face(face_);
        if (FT_Load_Char(face, cp, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
            adv = static_cast<float>(face->glyph->advance.x);
        }
        it = advances_.emplace(cp, adv).first;
    }
    return it->second * fontSize / unitsPerEm_;
}

float Font::LineHeight(float fontSize) const {
    return height_ * fontSize / unitsPerEm_;
}

float Font::Ascender(float fontSize) const {
    return ascender_ * fontSize / unitsPerEm_;
}

std::vector<Font::Line> Font::BreakLines(const std::u32string& text, float fontSize, float wrapWidth) {
    std::vector<Line> lines;
    auto width = [&](std::size_t b, std::size_t e) {
        float w = 0;
        for (std::size_t k = b; k < e; ++k) {
            w += Advance(text[k], fontSize);
        }
        return w;
    };
    auto emit = [&](std::size_t b, std::size_t e) {
        while (e > b && text[e - 1] == U' ') {
            --e;
        }
        lines.push_back({b, e, width(b, e)});
    };
    const std::size_t n = text.size();
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(U'\n', start);
        if (end == std::u32string::npos) {
            end = n;
        }
        std::size_t pos = start;
        while (true) {
            float w = 0;
            std::size_t lastSpace = std::u32string::npos;
            std::size_t breakAt = std::u32string::npos;
            for (std::size_t i = pos; i < end; ++i) {
                const char32_t c = text[i];
                const float a = Advance(c, fontSize);
                if (c != U' ' && w + a > wrapWidth && i > pos) {
                    breakAt = i;
                    break;
                }
                if (c == U' ') {
                    lastSpace = i;
                }
                w += a;
            }
            if (breakAt == std::u32string::npos) {
                emit(pos, end);
                break;
            }
            if (lastSpace != std::u32string::npos && lastSpace > pos) {
                // Break at the last space; the word in progress starts the next line (and breaks
                // inside itself there if it alone is too wide).
                emit(pos, lastSpace);
                pos = lastSpace + 1;
                while (pos < end && text[pos] == U' ') {
                    ++pos;
                }
            } else {
                emit(pos, breakAt);
                pos = breakAt;
            }
            if (pos >= end) {
                break;
            }
        }
        if (end == n) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

Vector2 Font::Measure(std::string_view utf8, float fontSize, float lineSpacing, float wrapWidth) {
    if (utf8.empty()) {
        return {0, 0};
    }
    auto lines = BreakLines(unicode::Utf8ToUtf32(utf8), fontSize, wrapWidth);
    float w = 0;
    for (const Line& l : lines) {
        w = std::max(w, l.width);
    }
    return {w, static_cast<float>(lines.size()) * LineHeight(fontSize) * lineSpacing};
}

void Font::ResetAtlas() {
    glyphs_.clear();
    atlas_->Fill(Color32{255, 255, 255, 0});
    atlas_->Apply();
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    ++generation_;
}

const Font::GlyphImage& Font::Raster(char32_t cp, int pixelSize) {
    const std::uint64_t key = (static_cast<std::uint64_t>(pixelSize) << 32) | cp;
    if (auto it = glyphs_.find(key); it != glyphs_.end()) {
        return it->second;
    }
    GlyphImage g;
    FT_Face face = Face(face_);
    if (rasterSize_ != pixelSize) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
        rasterSize_ = pixelSize;
    }
    if (cp != kZeroWidthNonJoiner && FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        if (w > 0 && h > 0 && w + 2 <= kAtlasSize && h + 2 <= kAtlasSize) {
            if (shelfX_ + w + 1 > kAtlasSize) {
                shelfX_ = 0;
                shelfY_ += shelfHeight_ + 1;
                shelfHeight_ = 0;
            }
            if (shelfY_ + h + 1 > kAtlasSize) {
                // Full: start over. Glyphs of this frame are rasterised again as they are asked for.
                ResetAtlas();
                return Raster(cp, pixelSize);
            }
            const int x0 = shelfX_ + 1, y0 = shelfY_ + 1;
            // Atlas rows run bottom-up; bitmap rows run top-down.
            for (int row = 0; row < h; ++row) {
                const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
                const int ty = y0 + (h - 1 - row);
                for (int col = 0; col < w; ++col) {
                    atlas_->SetPixel(x0 + col, ty, Color32{255, 255, 255, src[col]});
                }
            }
            atlas_->Apply();
            shelfX_ += w + 1;
            shelfHeight_ = std::max(shelfHeight_, h + 1);
            const float inv = 1.0f / kAtlasSize;
            g.uv = {static_cast<float>(x0) * inv, static_cast<float>(y0) * inv, static_cast<float>(w) * inv,
                    static_cast<float>(h) * inv};
            g.left = static_cast<float>(face->glyph->bitmap_left);
            g.top = static_cast<float>(face->glyph->bitmap_top);
            g.width = static_cast<float>(w);
            g.height = static_cast<float>(h);
            g.empty = false;
        }
    }
    return glyphs_.emplace(key, g).first->second;
}

TextLayout Font::Layout(std::string_view utf8, const TextLayoutSettings& s) {
    const std::uint64_t generation = generation_;
    TextLayout out = LayoutOnce(utf8, s);
    if (generation_ != generation) {
        // The atlas started over half-way: earlier glyphs point at cleared space.
        out = LayoutOnce(utf8, s);
    }
    return out;
}

TextLayout Font::LayoutOnce(std::string_view utf8, const TextLayoutSettings& s) {
    TextLayout out;
    const std::u32string text = unicode::Utf8ToUtf32(utf8);
    if (text.empty() || s.fontSize <= 0) {
        return out;
    }
    auto lines = BreakLines(text, s.fontSize, s.wrapWidth);
    out.lineHeight = LineHeight(s.fontSize) * s.lineSpacing;
    std::size_t keep = lines.size();
    if (s.truncate && out.lineHeight > 0) {
        keep = std::min(keep, static_cast<std::size_t>(std::floor(s.boxSize.y / out.lineHeight + 1e-4f)));
    }
    lines.resize(keep);
    out.lineCount = static_cast<int>(keep);
    for (const Line& l : lines) {
        out.size.x = std::max(out.size.x, l.width);
    }
    out.size.y = static_cast<float>(keep) * out.lineHeight;

    const int pixelSize = std::max(1, static_cast<int>(std::lround(s.fontSize * s.pixelScale)));
    const float unitsPerPixel = s.fontSize / static_cast<float>(pixelSize); // raster px to UI units
    float top = s.boxSize.y;
    if (s.alignV == TextAlignV::Middle) {
        top = (s.boxSize.y + out.size.y) * 0.5f;
    } else if (s.alignV == TextAlignV::Bottom) {
        top = out.size.y;
    }
    // The first baseline sits the ascender below the top, centred within the spaced line.
    const float ascent = Ascender(s.fontSize) + (out.lineHeight - LineHeight(s.fontSize)) * 0.5f;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        float x = 0;
        if (s.alignH == TextAlignH::Center) {
            x = (s.boxSize.x - l.width) * 0.5f;
        } else if (s.alignH == TextAlignH::Right) {
            x = s.boxSize.x - l.width;
        }
        const float baseline = top - ascent - static_cast<float>(li) * out.lineHeight;
        for (std::size_t i = l.begin; i < l.end; ++i) {
            const char32_t c = text[i];
            const GlyphImage& g = Raster(c, pixelSize);
            if (!g.empty) {
                Rect r{x + g.left * unitsPerPixel, baseline + (g.top - g.height) * unitsPerPixel,
                       g.width * unitsPerPixel, g.height * unitsPerPixel};
                out.glyphs.push_back({r, g.uv});
            }
            x += Advance(c, s.fontSize);
        }
    }
    return out;
}

} // namespace eng
