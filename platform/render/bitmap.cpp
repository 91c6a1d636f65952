#include "platform/render/bitmap.h"

#include <algorithm>

#include <stb/stb_image_write.h>

#include "platform/storage/files.h"

namespace eng {

Color32 Bitmap::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return {0, 0, 0, 0};
    }
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

ResultOf<std::vector<std::uint8_t>> Bitmap::EncodePng() const {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        return ResultOf<std::vector<std::uint8_t>>::Fail("Empty or inconsistent image");
    }
    std::vector<std::uint8_t> out;
    auto sink = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
        auto* p = static_cast<const std::uint8_t*>(data);
        bytes->insert(bytes->end(), p, p + size);
    };
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> topFirst(rgba.size());
    for (int y = 0; y < height; ++y) {
        std::copy_n(rgba.data() + static_cast<std::size_t>(height - 1 - y) * row, row,
                    topFirst.data() + static_cast<std::size_t>(y) * row);
    }
    if (stbi_write_png_to_func(sink, &out, width, height, 4, topFirst.data(), static_cast<int>(row)) == 0) {
        return ResultOf<std::vector<std::uint8_t>>::Fail("PNG encoding failed");
    }
    return out;
}

Result Bitmap::WritePng(const std::filesystem::path& path) const {
    auto png = EncodePng();
    if (!png) {
        return Result::Fail(path.string() + ": " + png.message());
    }
    return WriteAllBytes(path, *png);
}

} // namespace eng
