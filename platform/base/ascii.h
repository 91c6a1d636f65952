#pragma once
// ASCII case folding for names, keys and tags that are compared without case: only 'A'..'Z' change.
// Unlike std::tolower it never reads the C locale (a Turkish one lowers 'I' to a dotless i, a
// Latin-1 one rewrites bytes of UTF-8 sequences), so the result is the same on every device and
// other bytes, UTF-8 included, pass through untouched.

#include <string>
#include <string_view>

namespace eng {

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = AsciiLower(c);
    }
    return out;
}

} // namespace eng
