#include "platform/render/bitmap.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include <stb/stb_image.h>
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
        return Result::Fail(path.string() + ": " + png.Message());
    }
    return WriteAllBytes(path, *png);
}

ResultOf<Bitmap> DecodeImage(std::span<const std::uint8_t> bytes) {
    using R = ResultOf<Bitmap>;
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return R::Fail("image data of " + std::to_string(bytes.size()) + " bytes is too large");
    }
    const int length = static_cast<int>(bytes.size());
    // The header alone first: the decoder would reserve whatever size it declares.
    int w = 0;
    int h = 0;
    int components = 0;
    if (stbi_info_from_memory(bytes.data(), length, &w, &h, &components) == 0) {
        return R::Fail(std::string("unreadable image header: ") + stbi_failure_reason());
    }
    const std::string size = std::to_string(w) + " x " + std::to_string(h);
    if (w <= 0 || h <= 0) {
        return R::Fail("image declares " + size + " pixels");
    }
    if (w > ImageLimits::kMaxSide || h > ImageLimits::kMaxSide ||
        static_cast<std::int64_t>(w) * h > ImageLimits::kMaxPixels) {
        return R::Fail("image declares " + size + " pixels, more than the limit of " +
                       std::to_string(ImageLimits::kMaxSide) + " a side and " +
                       std::to_string(ImageLimits::kMaxPixels) + " in all");
    }
    int dw = 0;
    int dh = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> data(
        stbi_load_from_memory(bytes.data(), length, &dw, &dh, &components, 4), &stbi_image_free);
    if (data == nullptr) {
        return R::Fail(std::string("cannot decode image: ") + stbi_failure_reason());
    }
    if (dw != w || dh != h) {
        return R::Fail("image decodes to " + std::to_string(dw) + " x " + std::to_string(dh) + ", its header says " +
                       size);
    }
    Bitmap out;
    out.width = w;
    out.height = h;
    out.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    // Files store the top row first.
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y) {
        std::memcpy(out.rgba.data() + static_cast<std::size_t>(h - 1 - y) * row,
                    data.get() + static_cast<std::size_t>(y) * row, row);
    }
    return out;
}

} // namespace eng
