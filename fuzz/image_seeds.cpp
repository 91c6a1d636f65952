// Writes the image fuzz target's generated seeds into the folder given as the only argument: PNGs of
// a few shapes (through the screenshot encoder), a 24-bit BMP and an uncompressed TGA.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/render/bitmap.h"

namespace {

eng::Bitmap Gradient(int width, int height) {
    eng::Bitmap b;
    b.width = width;
    b.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            b.rgba.push_back(static_cast<std::uint8_t>(x * 255 / (width > 1 ? width - 1 : 1)));
            b.rgba.push_back(static_cast<std::uint8_t>(y * 255 / (height > 1 ? height - 1 : 1)));
            b.rgba.push_back(static_cast<std::uint8_t>((x + y) * 37));
            b.rgba.push_back(static_cast<std::uint8_t>(x % 2 == 0 ? 255 : 128));
        }
    }
    return b;
}

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, unsigned v) {
    Put16(out, v & 0xFFFFu);
    Put16(out, v >> 16);
}

// 2 x 2, 24 bits per pixel, rows padded to 4 bytes, bottom row first.
std::vector<std::uint8_t> Bmp() {
    const unsigned rowBytes = 8; // 2 * 3 bytes padded
    const unsigned pixelBytes = rowBytes * 2;
    std::vector<std::uint8_t> out = {'B', 'M'};
    Put32(out, 54 + pixelBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40); // BITMAPINFOHEADER
    Put32(out, 2);
    Put32(out, 2);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0); // no compression
    Put32(out, pixelBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    const std::uint8_t rows[2][8] = {{0, 0, 255, 0, 255, 0, 0, 0}, {255, 0, 0, 255, 255, 255, 0, 0}};
    for (const auto& row : rows) {
        out.insert(out.end(), row, row + 8);
    }
    return out;
}

// 2 x 2, uncompressed true colour with alpha, top row first.
std::vector<std::uint8_t> Tga() {
    std::vector<std::uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(out, 2);
    Put16(out, 2);
    out.push_back(32);
    out.push_back(0x28); // 8 alpha bits, top-left origin
    for (int i = 0; i < 4; ++i) {
        out.insert(out.end(), {static_cast<std::uint8_t>(i * 60), 80, 200, 255});
    }
    return out;
}

bool Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_image_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    bool ok = true;
    const int shapes[][2] = {{1, 1}, {4, 3}, {17, 5}, {64, 64}};
    for (const auto& shape : shapes) {
        eng::ResultOf<std::vector<std::uint8_t>> png = Gradient(shape[0], shape[1]).EncodePng();
        ok = ok && png.ok() &&
             Write(folder / ("gradient-" + std::to_string(shape[0]) + "x" + std::to_string(shape[1]) + ".png"), *png);
    }
    ok = ok && Write(folder / "two-by-two.bmp", Bmp()) && Write(folder / "two-by-two.tga", Tga());
    if (!ok) {
        std::fprintf(stderr, "fuzz_image_seeds: cannot write the seeds into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
