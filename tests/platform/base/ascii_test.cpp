// ASCII case folding: only 'A'..'Z' change, whatever the C locale says.

#include <clocale>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/base/ascii.h"

namespace eng {
namespace {

using namespace std::string_view_literals;

struct Case {
    std::string_view in;
    std::string_view out;
};

constexpr Case kCases[] = {
    {"", ""},
    {"Content-Type", "content-type"},
    {"AZaz09", "azaz09"},
    {"@[`{", "@[`{"},                                 // the neighbours of both letter ranges
    {"\xC4\xB0STANBUL", "\xC4\xB0stanbul"},           // UTF-8 capital I with dot above stays as it is
    {"\xC0\xC4\xD6\xDD\xDE", "\xC0\xC4\xD6\xDD\xDE"}, // Latin-1 capitals, which a Latin-1 locale would lower
    {"A\0B"sv, "a\0b"sv},                             // a NUL does not end the text
};

// Locales whose std::tolower differs from ASCII: Latin-1 lowers the bytes of UTF-8 sequences, Turkish
// lowers 'I' to a dotless i. The ones not installed here are skipped.
constexpr const char* kLocales[] = {
    "C", "de_DE.UTF-8", "de_DE.ISO-8859-1", "de_DE", "tr_TR.UTF-8", "tr_TR.ISO-8859-9", "tr_TR"};

TEST(AsciiLowerTest, OnlyAsciiCapitalsChangeUnderEveryLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
    int tried = 0;
    for (const char* locale : kLocales) {
        if (std::setlocale(LC_ALL, locale) == nullptr) {
            continue;
        }
        ++tried;
        SCOPED_TRACE(locale);
        for (const Case& c : kCases) {
            EXPECT_EQ(AsciiLower(c.in), c.out) << "for \"" << c.in << "\"";
        }
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            const std::size_t at = kUpper.find(c);
            EXPECT_EQ(AsciiLower(c), at == std::string_view::npos ? c : kLower[at]) << "byte " << b;
        }
    }
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_GE(tried, 1);
}

} // namespace
} // namespace eng
