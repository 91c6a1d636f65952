#include "platform/render/texture.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/base/log.h"
#include "platform/render/bitmap.h"
#include "platform/storage/files.h"

namespace eng {

namespace {

std::mutex gReleaseMutex;
std::vector<std::uint64_t> gFreedTextures;
std::vector<std::uint64_t> gFreedMeshes;

} // namespace

std::uint64_t NextGpuResourceSerial() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

void GpuReleaseQueue::TextureFreed(std::uint64_t serial) {
    std::lock_guard lock(gReleaseMutex);
    gFreedTextures.push_back(serial);
}

void GpuReleaseQueue::MeshFreed(std::uint64_t serial) {
    std::lock_guard lock(gReleaseMutex);
    gFreedMeshes.push_back(serial);
}

std::vector<std::uint64_t> GpuReleaseQueue::TakeTextures() {
    std::lock_guard lock(gReleaseMutex);
    return std::exchange(gFreedTextures, {});
}

std::vector<std::uint64_t> GpuReleaseQueue::TakeMeshes() {
    std::lock_guard lock(gReleaseMutex);
    return std::exchange(gFreedMeshes, {});
}

Texture2D::Texture2D(int width, int height, Color32 fill, TextureSettings settings)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), settings_(settings), serial_(NextGpuResourceSerial()) {
    pixels_.resize(static_cast<std::size_t>(width_) * height_ * 4);
    Fill(fill);
}

Texture2D::~Texture2D() {
    GpuReleaseQueue::TextureFreed(serial_);
}

ResultOf<std::shared_ptr<Texture2D>> Texture2D::FromImageBytes(std::span<const std::uint8_t> bytes,
                                                               TextureSettings settings) {
    auto image = DecodeImage(bytes);
    if (!image) {
        return ResultOf<std::shared_ptr<Texture2D>>::Fail(image.Message());
    }
    auto tex = std::make_shared<Texture2D>(image->width, image->height, Color32{0, 0, 0, 0}, settings);
    tex->pixels_ = std::move(image->rgba);
    return tex;
}

ResultOf<std::shared_ptr<Texture2D>> Texture2D::Load(const std::filesystem::path& path, TextureSettings settings) {
    auto bytes = ReadAllBytes(path);
    if (!bytes) {
        return ResultOf<std::shared_ptr<Texture2D>>::Fail(bytes.Message());
    }
    auto tex = FromImageBytes(*bytes, settings);
    if (!tex) {
        Log::Error("Texture " + path.string() + ": " + tex.Message() + "; drawing it white");
        tex = std::make_shared<Texture2D>(1, 1, Color32{255, 255, 255, 255}, settings);
    }
    (*tex)->name = path.stem().string();
    return tex;
}

const std::shared_ptr<Texture2D>& Texture2D::White() {
    static const std::shared_ptr<Texture2D> tex = [] {
        auto t = std::make_shared<Texture2D>(1, 1);
        t->name = "white";
        return t;
    }();
    return tex;
}

void Texture2D::SetSettings(TextureSettings s) {
    settings_ = s;
    ++version_;
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

Color32 Texture2D::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return {0, 0, 0, 0};
    }
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Texture2D::Fill(Color32 c) {
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = c.r;
        pixels_[i + 1] = c.g;
        pixels_[i + 2] = c.b;
        pixels_[i + 3] = c.a;
    }
}

void Texture2D::SetPixels(std::span<const std::uint8_t> rgba) {
    if (rgba.size() != pixels_.size()) {
        return;
    }
    std::copy(rgba.begin(), rgba.end(), pixels_.begin());
}

void Texture2D::Resize(int width, int height, Color32 fill) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    pixels_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
    Fill(fill);
    ++version_;
}

} // namespace eng
