// Drawing into CPU textures.

#include <gtest/gtest.h>

#include "framework/helpers/extension_methods.h"
#include "platform/render/texture.h"

namespace {

TEST(ExtensionMethods, DrawCircleStaysInsideTheTexture) {
    eng::Texture2D tex(8, 8, {0, 0, 0, 255});
    Torvik::ExtensionMethods::DrawCircle(tex, eng::Color{1, 1, 1}, 0, 7, 3);
    EXPECT_EQ(tex.GetPixel(0, 7).r, 255);
    EXPECT_EQ(tex.GetPixel(2, 7).r, 255);
    EXPECT_EQ(tex.GetPixel(3, 7).r, 0); // distance 3 is not inside radius 3
    EXPECT_EQ(tex.GetPixel(7, 0).r, 0);
    Torvik::ExtensionMethods::DrawCircle(tex, eng::Color{1, 1, 1}, 100, -100, 5); // wholly outside: no-op
}

} // namespace
