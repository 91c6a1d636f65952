// Image decoding from untrusted bytes: sizes come from the header and are checked before any pixel
// memory is reserved; a damaged file loads as one error and the white fallback texture.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/render/bitmap.h"
#include "platform/render/material.h"
#include "platform/render/render_components.h"
#include "platform/render/texture.h"
#include "platform/resources/resources.h"
#include "platform/storage/files.h"
#include "tests/platform/render/render_fixture.h"

// A decoder that sized a buffer from a damaged header would ask for gigabytes: under ASan such a
// request ends the program instead of returning memory that is never touched.
// The sanitizer runtime looks this hook up by its exact name.
// NOLINTNEXTLINE(readability-identifier-naming,bugprone-reserved-identifier)
extern "C" __attribute__((used)) const char* __asan_default_options() {
    return "allocator_may_return_null=0:max_allocation_size_mb=1024";
}

namespace eng::testing {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// A PNG signature and header chunk (8-bit RGBA) and nothing else: no pixel data follows.
std::vector<std::uint8_t> PngHeader(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutBigEndian(out, 13);
    out.insert(out.end(), {'I', 'H', 'D', 'R'});
    PutBigEndian(out, width);
    PutBigEndian(out, height);
    out.insert(out.end(), {8, 6, 0, 0, 0});
    PutBigEndian(out, 0); // checksum, which the decoder does not read
    return out;
}

// A binary PNM header: the decoder reads missing pixels as black, so the header alone "decodes".
std::vector<std::uint8_t> Pnm(int width, int height) {
    return Bytes("P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n");
}

struct Damaged {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reason;
};

std::vector<Damaged> DamagedImages() {
    auto cut = PngHeader(60000, 60000);
    cut.resize(21);
    return {
        {"a PNG header claiming 60000 x 60000", PngHeader(60000, 60000), "image header"},
        {"the same header cut to 21 bytes", cut, "image header"},
        {"a PNG header claiming 16000 x 16000 (1 GB, which its decoder would reserve)", PngHeader(16000, 16000),
         "16000 x 16000"},
        {"a PNM header claiming 60000 x 60000 (its decoder fills missing pixels)", Pnm(60000, 60000), "60000 x 60000"},
        {"an image of 0 x 0 that decodes", Pnm(0, 0), "0 x 0"},
        {"an image of 7 x 0", Pnm(7, 0), "7 x 0"},
        {"a side over the limit", Pnm(ImageLimits::kMaxSide + 1, 1), "8193 x 1"},
        {"sides within the limit, pixels over it", Pnm(8192, 4096), "8192 x 4096"},
        {"text", Bytes("not an image at all"), "unreadable"},
        {"nothing", {}, "unreadable"},
    };
}

TEST(DecodeImage, DamagedEmptyOrOversizedImagesAreRefusedFromTheirHeader) {
    for (const Damaged& image : DamagedImages()) {
        auto decoded = DecodeImage(image.bytes);
        ASSERT_FALSE(decoded) << image.what;
        EXPECT_NE(decoded.Message().find(image.reason), std::string::npos) << image.what << ": " << decoded.Message();
    }
    // The budget itself is allowed: 8192 x 2048 is 16 Mi pixels.
    auto largest = DecodeImage(Pnm(8192, 2048));
    ASSERT_TRUE(largest) << largest.Message();
    EXPECT_EQ(largest->rgba.size(), std::size_t{8192} * 2048 * 4);
}

TEST(DecodeImage, APngComesBackPixelForPixelBottomRowFirst) {
    Bitmap image;
    image.width = 3;
    image.height = 2;
    for (int i = 0; i < 6; ++i) {
        const auto v = static_cast<std::uint8_t>(40 * i);
        image.rgba.insert(image.rgba.end(), {v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(i), 200});
    }
    auto png = image.EncodePng();
    ASSERT_TRUE(png);
    auto decoded = DecodeImage(*png);
    ASSERT_TRUE(decoded) << decoded.Message();
    EXPECT_EQ(decoded->width, 3);
    EXPECT_EQ(decoded->height, 2);
    EXPECT_EQ(decoded->rgba, image.rgba);
}

class TextureFiles : public RenderTest {
protected:
    TextureFiles() {
        root_ = Headless().DataDir() / "res";
        EXPECT_TRUE(CreateDirectories(root_ / "Textures").IsOk());
        EXPECT_TRUE(CreateDirectories(root_ / "Materials").IsOk());
        Resources::SetRoot(root_);
        render::Register(ComponentRegistry::Global());
    }
    ~TextureFiles() override { Resources::ResetForTests(); }
    std::filesystem::path root_;
};

void ExpectFallback(const Texture2D& tex, const std::string& what) {
    EXPECT_EQ(tex.Width(), 1) << what;
    EXPECT_EQ(tex.Height(), 1) << what;
    EXPECT_EQ(tex.GetPixel(0, 0), (Color32{255, 255, 255, 255})) << what;
}

TEST_F(TextureFiles, ADamagedFileLoadsAsTheWhiteFallbackAfterOneErrorNamingIt) {
    for (const Damaged& image : DamagedImages()) {
        const auto path = root_ / "Textures/Broken.png";
        ASSERT_TRUE(WriteAllBytes(path, image.bytes).IsOk());
        LogCapture log;
        auto tex = Texture2D::Load(path);
        ASSERT_TRUE(tex) << image.what << ": " << tex.Message();
        ExpectFallback(**tex, image.what);
        EXPECT_EQ((*tex)->name, "Broken");
        EXPECT_NE(*tex, Texture2D::White()) << "the shared white texture is never renamed";
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << image.what;
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << image.what;
        EXPECT_TRUE(log.Contains(LogLevel::Error, path.string())) << image.what;
    }
    EXPECT_EQ(Texture2D::White()->name, "white");
    LogCapture log;
    EXPECT_FALSE(Texture2D::Load(root_ / "Textures/Missing.png")) << "a missing file is the caller's to report";
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(TextureFiles, AMaterialWithADamagedTextureDrawsWhiteAfterOneError) {
    ASSERT_TRUE(WriteAllBytes(root_ / "Textures/Huge.png", PngHeader(16000, 16000)).IsOk());
    ASSERT_TRUE(WriteAllText(root_ / "Materials/Wall.json", R"({"shader":"Unlit","mainTexture":"Textures/Huge"})"));
    LogCapture log;
    auto material = Resources::Load<Material>("Materials/Wall");
    ASSERT_NE(material, nullptr);
    ExpectFallback(*material->MainTexture(), "material");
    EXPECT_EQ(material->MainTexture()->name, "Textures/Huge");
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "16000 x 16000"));
}

} // namespace
} // namespace eng::testing
