#include "framework/helpers/composite_format.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"

namespace {

using Torvik::CompositeFormat;
using Torvik::FormatArg;

struct Case {
    const char* format;
    std::vector<FormatArg> args;
    const char* expected;
};

TEST(CompositeFormat, FormatsPlaceholdersAlignmentNumbersAndBraces) {
    const std::vector<Case> cases = {
        {"Level {0}", {7}, "Level 7"},
        {"{1} of {0}, {1} again", {10, "three"}, "three of 10, three again"},
        {"no placeholders", {}, "no placeholders"},
        {"{{0}} and }}{{", {}, "{0} and }{"},
        {"{{{0}}}", {5}, "{5}"},
        {"[{0,5}]", {42}, "[   42]"},
        {"[{0,-5}]", {42}, "[42   ]"},
        {"[{0,2}]", {"wider"}, "[wider]"},
        {"[{0,4}]", {"\xC3\xA9t\xC3\xA9"}, "[ \xC3\xA9t\xC3\xA9]"}, // widths count characters, not bytes
        {"[{0,6:F1}]", {2.25}, "[   2.2]"},                         // the tie of the exact value rounds to even
        {"{0:D3}|{1:D3}|{2:d}", {7, -7, 1234}, "007|-007|1234"},
        {"{0:F}|{1:F0}|{2:F3}|{3:F2}", {1.5, 2.5f, 3, -0.001}, "1.50|2|3.000|0.00"},
        {"{0:N0}|{1:N}|{2:N1}|{3:N0}", {1234567, -9876.5, 999.96, 12}, "1,234,567|-9,876.50|1,000.0|12"},
        {"{0}|{1}|{2}|{3}", {0.1f, 0.1, 100.0, -2.5f}, "0.1|0.1|100|-2.5"},
        {"{0}|{1}", {true, false}, "True|False"},
        {"{0}|{1}",
         {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max()},
         "-9223372036854775808|18446744073709551615"},
        {"{0:F2}|{0}", {"text"}, "text|text"}, // texts ignore number formats
        {"{ 0 , 3 }", {1}, "  1"},
    };
    for (const Case& c : cases) {
        auto r = CompositeFormat::TryFormat(c.format, c.args);
        ASSERT_TRUE(r.IsOk()) << c.format << ": " << r.Message();
        EXPECT_EQ(*r, c.expected) << c.format;
    }
}

TEST(CompositeFormat, KeepsFaultyPlaceholdersAsWrittenAndWarns) {
    const std::vector<Case> cases = {
        {"{1} of {0}", {3}, "{1} of 3"},
        {"open { here", {1}, "open { here"},
        {"stray } here", {}, "stray } here"},
        {"{x}", {1}, "{x}"},
        {"{-1}", {1}, "{-1}"},
        {"{0,}", {1}, "{0,}"},
        {"{0,abc}", {1}, "{0,abc}"},
        {"{0:Q4}", {12}, "12"},
        {"{0:D2}", {1.5}, "1.5"},
        {"{{0}", {}, "{0}"}, // "{{" is a brace, then a stray '}'
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(CompositeFormat::TryFormat(c.format, c.args).IsOk()) << c.format;
        eng::LogCapture log;
        EXPECT_EQ(CompositeFormat::Format(c.format, c.args), c.expected) << c.format;
        EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1u) << c.format;
    }
}

} // namespace
