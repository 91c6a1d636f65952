#pragma once
// A captured or decoded picture: RGBA8, bottom row first (as read back from the GPU).

#include <cstdint>
#include <filesystem>
#include <span>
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

// Sizes a decoded image may have. Files come from downloads as well as the package, so the size in
// a file's header is checked against these before any pixel memory is reserved.
struct ImageLimits {
    // Longest side, in pixels (the largest texture phones of the target range accept).
    static constexpr int kMaxSide = 8192;
    // Pixels in all: 16 Mi pixels are 64 MiB of RGBA8, the most one texture may cost.
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 24;
};

// Decodes a PNG (or another format stb_image reads) to RGBA8, bottom row first. Refuses, without
// decoding, data whose header is unreadable, declares 0 pixels on a side or exceeds ImageLimits;
// refuses data that fails to decode. Never reserves more than the limits allow, whatever the bytes.
ResultOf<Bitmap> DecodeImage(std::span<const std::uint8_t> bytes);

} // namespace eng
