#include "platform/math/color.h"

#include <cmath>

namespace eng {

namespace {

float SrgbToLinear(float c) {
    if (c <= 0.04045f) {
        return c / 12.92f;
    }
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float LinearToSrgb(float c) {
    if (c <= 0.0031308f) {
        return c * 12.92f;
    }
    return 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

std::uint8_t ToByte(float c) {
    return static_cast<std::uint8_t>(std::lround(Mathf::Clamp01(c) * 255.0f));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

Color Color::Linear() const {
    return {SrgbToLinear(r), SrgbToLinear(g), SrgbToLinear(b), a};
}

Color Color::Gamma() const {
    return {LinearToSrgb(r), LinearToSrgb(g), LinearToSrgb(b), a};
}

Color Color::HSVToRGB(float h, float s, float v, bool hdr) {
    s = Mathf::Clamp01(s);
    v = hdr ? Mathf::Max(v, 0.0f) : Mathf::Clamp01(v);
    // Six sectors of 60 degrees; within each one channel ramps while the others hold.
    const float sector = Mathf::Repeat(h, 1.0f) * 6.0f;
    const int i = Mathf::Min(static_cast<int>(sector), 5);
    const float f = sector - static_cast<float>(i);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0:
        return {v, t, p, 1.0f};
    case 1:
        return {q, v, p, 1.0f};
    case 2:
        return {p, v, t, 1.0f};
    case 3:
        return {p, q, v, 1.0f};
    case 4:
        return {t, p, v, 1.0f};
    default:
        return {v, p, q, 1.0f};
    }
}

void Color::RGBToHSV(Color c, float& h, float& s, float& v) {
    const float max = c.MaxColorComponent();
    const float min = Mathf::Min(c.r, Mathf::Min(c.g, c.b));
    const float delta = max - min;
    v = max;
    s = max > 0.0f ? delta / max : 0.0f;
    if (delta <= 0.0f) {
        h = 0.0f;
        return;
    }
    float sixths = 0.0f;
    if (max == c.r) {
        sixths = (c.g - c.b) / delta;
    } else if (max == c.g) {
        sixths = 2.0f + (c.b - c.r) / delta;
    } else {
        sixths = 4.0f + (c.r - c.g) / delta;
    }
    h = Mathf::Repeat(sixths / 6.0f, 1.0f);
}

ResultOf<Color> Color::FromHex(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '#') {
        digits.remove_prefix(1);
    }
    if (digits.size() != 6 && digits.size() != 8) {
        return ResultOf<Color>::Fail("colour '" + std::string(text) + "' is not #RRGGBB or #RRGGBBAA");
    }
    std::uint8_t bytes[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int hi = HexDigit(digits[i]);
        const int lo = HexDigit(digits[i + 1]);
        if (hi < 0 || lo < 0) {
            return ResultOf<Color>::Fail("colour '" + std::string(text) + "' has a character that is not a hex digit");
        }
        bytes[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return Color32{bytes[0], bytes[1], bytes[2], bytes[3]}.ToColor();
}

std::string Color::ToHex(bool withAlpha) const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const Color32 c = Color32::FromColor(*this);
    const std::uint8_t bytes[4] = {c.r, c.g, c.b, c.a};
    std::string out = "#";
    for (int i = 0; i < (withAlpha ? 4 : 3); ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

Color32 Color32::FromColor(Color c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

Color Color32::ToColor() const {
    // Division rather than a reciprocal multiply keeps 255 -> 1 exact.
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
}

Color32 Color32::Lerp(Color32 x, Color32 y, float t) {
    t = Mathf::Clamp01(t);
    auto mix = [t](std::uint8_t p, std::uint8_t q) {
        return static_cast<std::uint8_t>(
            std::lround(static_cast<float>(p) + (static_cast<float>(q) - static_cast<float>(p)) * t));
    };
    return {mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b), mix(x.a, y.a)};
}

} // namespace eng
