#include "framework/helpers/basic_ex.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/base/ascii.h"
#include "platform/data/utf8.h"

namespace Torvik::BasicEx {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// UTF-16 after its mark; unpaired surrogates and an odd trailing byte become U+FFFD.
std::string FromUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<std::uint8_t>(bytes[i]);
        const auto b = static_cast<std::uint8_t>(bytes[i + 1]);
        return static_cast<std::uint32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        std::uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                eng::utf8::Append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        eng::utf8::Append(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    if (i < bytes.size()) {
        eng::utf8::Append(out, 0xFFFD);
    }
    return out;
}

// MD5 as in RFC 1321, over a byte string.
class Md5 {
public:
    std::array<std::uint8_t, 16> Digest(std::string_view data) {
        std::uint32_t h[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
        std::string padded(data);
        const std::uint64_t bitLength = static_cast<std::uint64_t>(data.size()) * 8u;
        padded += static_cast<char>(0x80);
        while (padded.size() % 64 != 56) {
            padded += '\0';
        }
        for (int i = 0; i < 8; ++i) {
            padded += static_cast<char>((bitLength >> (8 * i)) & 0xFFu);
        }
        for (std::size_t block = 0; block < padded.size(); block += 64) {
            std::uint32_t m[16];
            for (int i = 0; i < 16; ++i) {
                const auto* p =
                    reinterpret_cast<const std::uint8_t*>(padded.data() + block + 4 * static_cast<std::size_t>(i));
                m[i] = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                       (std::uint32_t(p[3]) << 24);
            }
            std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
            for (int i = 0; i < 64; ++i) {
                std::uint32_t f;
                int g;
                if (i < 16) {
                    f = (b & c) | (~b & d);
                    g = i;
                } else if (i < 32) {
                    f = (d & b) | (~d & c);
                    g = (5 * i + 1) % 16;
                } else if (i < 48) {
                    f = b ^ c ^ d;
                    g = (3 * i + 5) % 16;
                } else {
                    f = c ^ (b | ~d);
                    g = (7 * i) % 16;
                }
                const std::uint32_t rotated = std::rotl(a + f + kSines[i] + m[g], kShifts[i]);
                a = d;
                d = c;
                c = b;
                b = b + rotated;
            }
            h[0] += a;
            h[1] += b;
            h[2] += c;
            h[3] += d;
        }
        std::array<std::uint8_t, 16> out{};
        for (int i = 0; i < 16; ++i) {
            out[i] = static_cast<std::uint8_t>((h[i / 4] >> (8 * (i % 4))) & 0xFFu);
        }
        return out;
    }

private:
    static constexpr int kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    // floor(abs(sin(i + 1)) * 2^32)
    static constexpr std::uint32_t kSines[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
};

std::string ToAscii(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t n = eng::utf8::SequenceLength(text, i);
        out += '?';
        i += n == 0 ? 1 : n;
    }
    return out;
}

} // namespace

bool IsNullOrEmpty(const char* text) {
    return text == nullptr || *text == '\0';
}
bool IsNullOrEmpty(std::string_view text) {
    return text.empty();
}

bool HasContent(const char* text) {
    return text != nullptr && *text != '\0';
}
bool HasContent(std::string_view text) {
    return !text.empty();
}
bool HasContent(std::string_view text, int minLength) {
    long long characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        // A byte that starts no well-formed sequence counts as one character of its own.
        i += std::max<std::size_t>(1, eng::utf8::SequenceLength(text, i));
    }
    return characters > 0 && characters >= minLength;
}

std::vector<std::uint8_t> GetBytes(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string GetWithoutBOM(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        return std::string(text.substr(3));
    }
    if (text.starts_with("\xFF\xFE")) {
        return FromUtf16(text.substr(2), false);
    }
    if (text.starts_with("\xFE\xFF")) {
        return FromUtf16(text.substr(2), true);
    }
    return std::string(text);
}

bool ToBoolean(std::string_view text) {
    constexpr std::string_view kTrue = "true";
    if (text.size() != kTrue.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (eng::AsciiLower(text[i]) != kTrue[i]) {
            return false;
        }
    }
    return true;
}

int ToInt(std::string_view text, int defaultValue) {
    std::string_view s = TrimBlanks(text);
    if (s.size() > 1 && s.front() == '+' && s[1] != '-') {
        s.remove_prefix(1);
    }
    int value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || error != std::errc() || end != s.data() + s.size()) {
        return defaultValue;
    }
    return value;
}

float ToFloat(std::string_view text, float defaultValue) {
    std::string_view s = TrimBlanks(text);
    if (s.size() > 1 && s.front() == '+' && s[1] != '-') {
        s.remove_prefix(1);
    }
    float value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (s.empty() || error != std::errc() || end != s.data() + s.size()) {
        return defaultValue;
    }
    return value;
}

int ToInt(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    // nearbyint in the default rounding mode rounds halves to even.
    const double rounded = std::nearbyint(static_cast<double>(value));
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(rounded);
}

std::string ComputeMD5(std::string_view text, std::string_view salt) {
    std::string input = ToAscii(text);
    input += ToAscii(salt);
    const auto digest = Md5().Digest(input);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(32);
    for (std::uint8_t b : digest) {
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
    return out;
}

std::optional<std::string> CleanFromCode(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    std::string out = *text;
    for (char& c : out) {
        if (c == '"') {
            c = '\'';
        }
    }
    return out;
}

} // namespace Torvik::BasicEx
