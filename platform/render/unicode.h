#pragma once
// Conversions between UTF-8 (the engine's strings), UTF-32 (layout) and UTF-16 (the text shaping
// code works on 16-bit units). Malformed input becomes U+FFFD, one per bad byte.

#include <string>
#include <string_view>

namespace eng::unicode {

std::u32string Utf8ToUtf32(std::string_view utf8);
std::u16string Utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
std::string Utf32ToUtf8(std::u32string_view utf32);

} // namespace eng::unicode
