#pragma once
// Colours: Color holds float channels (0..1 for displayable values, above 1 for HDR), Color32 holds
// 8-bit channels as stored in images and vertex data.
//
// Channels are in whatever colour space the caller works in; linear() and gamma() convert between
// sRGB-encoded and linear values. Hue, saturation and value are all in [0, 1].
// Color{r, g, b} is opaque: alpha defaults to 1.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/math/mathf.h"
#include "platform/math/vector.h"

namespace eng {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color Blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color Yellow() { return {1.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color Cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
    static constexpr Color Grey() { return Gray(); }
    // Transparent black.
    static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    float& operator[](int i) { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    float operator[](int i) const { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }

    // Perceived brightness of the rgb channels (Rec. 601 weights).
    float Grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    float MaxColorComponent() const { return Mathf::Max(r, Mathf::Max(g, b)); }
    // sRGB-encoded to linear and back; alpha is left alone.
    Color Linear() const;
    Color Gamma() const;
    constexpr Vector4 ToVector4() const { return {r, g, b, a}; }
    static constexpr Color FromVector4(Vector4 v) { return {v.x, v.y, v.z, v.w}; }

    static Color LerpUnclamped(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    // t clamped to [0, 1]; all four channels blend.
    static Color Lerp(Color x, Color y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }

    // Hue wraps (h = 1 is red like h = 0); s and v are clamped to [0, 1] unless hdr is set, which
    // lets v exceed 1. Alpha is 1.
    static Color HSVToRGB(float h, float s, float v, bool hdr = false);
    static void RGBToHSV(Color c, float& h, float& s, float& v);

    // Parses "#RRGGBB" or "#RRGGBBAA" (the '#' is optional, hex digits in either case); six digits
    // give alpha 1.
    static ResultOf<Color> FromHex(std::string_view text);
    // "#RRGGBB" or "#RRGGBBAA" in upper case, channels clamped and rounded to 8 bits.
    std::string ToHex(bool withAlpha = true) const;

    static bool Approximately(Color x, Color y, float eps = 1e-5f) {
        return Mathf::Abs(x.r - y.r) <= eps && Mathf::Abs(x.g - y.g) <= eps && Mathf::Abs(x.b - y.b) <= eps &&
               Mathf::Abs(x.a - y.a) <= eps;
    }
};

// Channel-wise arithmetic (alpha included); == compares exactly.
constexpr Color operator+(Color x, Color y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
constexpr Color operator-(Color x, Color y) {
    return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}
constexpr Color operator*(Color x, Color y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
constexpr Color operator*(Color c, float s) {
    return {c.r * s, c.g * s, c.b * s, c.a * s};
}
constexpr Color operator*(float s, Color c) {
    return {c.r * s, c.g * s, c.b * s, c.a * s};
}
constexpr Color operator/(Color c, float s) {
    return {c.r / s, c.g / s, c.b / s, c.a / s};
}
constexpr bool operator==(Color x, Color y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
constexpr bool operator!=(Color x, Color y) {
    return !(x == y);
}

struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    // Each channel is clamped to [0, 1] and rounded to the nearest of 256 steps.
    static Color32 FromColor(Color c);
    // Each channel divided by 255.
    Color ToColor() const;
    // Packed as 0xRRGGBBAA.
    std::uint32_t Rgba() const {
        return (std::uint32_t{r} << 24) | (std::uint32_t{g} << 16) | (std::uint32_t{b} << 8) | std::uint32_t{a};
    }
    static Color32 FromRgba(std::uint32_t packed) {
        return {static_cast<std::uint8_t>(packed >> 24), static_cast<std::uint8_t>(packed >> 16),
                static_cast<std::uint8_t>(packed >> 8), static_cast<std::uint8_t>(packed)};
    }
    static Color32 Lerp(Color32 x, Color32 y, float t);
};

constexpr bool operator==(Color32 x, Color32 y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
constexpr bool operator!=(Color32 x, Color32 y) {
    return !(x == y);
}

} // namespace eng
