#pragma once
// A captured picture: RGBA8, bottom row first (as read back from the GPU).

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/base/result.h"
#include "platform/math/color.h"

namespace eng {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // Pixel (x, y) with y = 0 the bottom row; clear outside.
    Color32 At(int x, int y) const;
    // Encodes as PNG (top row first, as image files are stored).
    ResultOf<std::vector<std::uint8_t>> EncodePng() const;
    // Writes the PNG atomically (a reader sees the old file or the whole new one).
    Result WritePng(const std::filesystem::path& path) const;
};

} // namespace eng
