#pragma once
// CPU-side RGBA8 images that the renderer uploads on demand.
//
// Pixels are stored row by row from the bottom row up (the screen's convention: y grows upwards),
// 4 bytes per pixel, straight (not premultiplied) alpha. Pixel writes only touch the CPU copy; `Apply`
// marks the texture for upload before the next draw that uses it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/math/color.h"

namespace eng {

enum class FilterMode : std::uint8_t { Point, Bilinear };
enum class WrapMode2D : std::uint8_t { Clamp, Repeat };

struct TextureSettings {
    FilterMode filter = FilterMode::Bilinear;
    WrapMode2D wrap = WrapMode2D::Clamp;
};

class Texture2D {
public:
    Texture2D(int width, int height, Color32 fill = {255, 255, 255, 255}, TextureSettings settings = {});
    ~Texture2D();
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    // Decodes a PNG (or any format stb_image reads) from bytes, within ImageLimits (see DecodeImage);
    // fails on damaged, empty or oversized images.
    static ResultOf<std::shared_ptr<Texture2D>> FromImageBytes(std::span<const std::uint8_t> bytes,
                                                               TextureSettings settings = {});
    // Reads and decodes a file, named after the file without folder and extension. Fails, without
    // logging, only when the file cannot be read. A file that reads but does not decode logs one
    // error (its path and why) and yields the fallback texture: a texture of its own, 1x1 opaque white
    // like white(), so that whatever shows it draws as if it had no texture.
    static ResultOf<std::shared_ptr<Texture2D>> Load(const std::filesystem::path& path, TextureSettings settings = {});
    // A shared 1x1 opaque white texture (the default of every material and UI image).
    static const std::shared_ptr<Texture2D>& White();

    int Width() const { return width_; }
    int Height() const { return height_; }
    const TextureSettings& Settings() const { return settings_; }
    void SetSettings(TextureSettings s);
    std::string name;

    // Out-of-range coordinates are ignored on write and read as clear.
    void SetPixel(int x, int y, Color32 c);
    Color32 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c) { SetPixel(x, y, Color32::FromColor(c)); }
    void Fill(Color32 c);
    // Replaces every pixel; `rgba` must hold width*height*4 bytes (bottom row first).
    void SetPixels(std::span<const std::uint8_t> rgba);
    // Resizes, discarding the content (filled with `fill`).
    void Resize(int width, int height, Color32 fill = {0, 0, 0, 0});
    std::span<const std::uint8_t> Pixels() const { return pixels_; }
    std::span<std::uint8_t> MutablePixels() { return pixels_; }

    // Marks the CPU copy as changed; the renderer uploads it before its next use.
    void Apply() { ++version_; }

    // Process-unique serial (never reused), the key of back-end caches, and the content version.
    std::uint64_t Serial() const { return serial_; }
    std::uint64_t Version() const { return version_; }

private:
    int width_;
    int height_;
    TextureSettings settings_;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t serial_;
    std::uint64_t version_ = 1;
};

// Serials of textures and meshes freed since the back end last looked, so that it can release their
// GPU copies. Called by the back end once per frame.
struct GpuReleaseQueue {
    static void TextureFreed(std::uint64_t serial);
    static void MeshFreed(std::uint64_t serial);
    static std::vector<std::uint64_t> TakeTextures();
    static std::vector<std::uint64_t> TakeMeshes();
};

std::uint64_t NextGpuResourceSerial();

} // namespace eng
