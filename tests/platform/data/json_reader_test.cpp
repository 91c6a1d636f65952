#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/data/json_reader.h"

namespace eng::json {
namespace {

Value ParseOk(std::string_view text) {
    auto r = Parse(text);
    EXPECT_TRUE(r.IsOk()) << text << " -> " << r.Message();
    return r.IsOk() ? std::move(r).Value() : Value();
}

TEST(JsonReader, ReadsEveryKindOfValue) {
    const Value v = ParseOk(" {\"n\": null, \"t\": true, \"f\": false, \"i\": -12, \"d\": 2.5e1,\n"
                            "  \"s\": \"hi\", \"a\": [1, [], {}], \"o\": {\"k\": \"v\"}} ");
    ASSERT_TRUE(v.IsObject());
    EXPECT_TRUE(v.Find("n")->IsNull());
    EXPECT_TRUE(v.Find("t")->AsBool());
    EXPECT_FALSE(v.Find("f")->AsBool(true));
    EXPECT_TRUE(v.Find("i")->IsInteger());
    EXPECT_EQ(v.Find("i")->AsInt64(), -12);
    EXPECT_TRUE(v.Find("d")->IsFloat());
    EXPECT_EQ(v.Find("d")->AsDouble(), 25.0);
    EXPECT_EQ(v.Find("s")->AsString(), "hi");
    EXPECT_EQ(v.Find("a")->size(), 3u);
    EXPECT_TRUE((*v.Find("a"))[1].IsArray());
    EXPECT_TRUE((*v.Find("a"))[2].IsObject());
    EXPECT_EQ(v.Find("o")->Find("k")->AsString(), "v");
    EXPECT_EQ(v.Members()[0].name, "n");
    EXPECT_EQ(v.Members()[7].name, "o");
}

TEST(JsonReader, KeepsIntegersExactToTheir64BitLimits) {
    EXPECT_EQ(ParseOk("9223372036854775807").AsInt64(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(ParseOk("-9223372036854775808").AsInt64(), std::numeric_limits<std::int64_t>::min());
    const Value big = ParseOk("18446744073709551615");
    EXPECT_TRUE(big.IsUnsignedBig());
    EXPECT_EQ(big.AsUInt64(), std::numeric_limits<std::uint64_t>::max());
    // Past 64 bits only a floating value can hold it.
    const Value huge = ParseOk("18446744073709551616");
    EXPECT_TRUE(huge.IsFloat());
    EXPECT_EQ(huge.AsDouble(), 18446744073709551616.0);
    EXPECT_TRUE(ParseOk("-9223372036854775809").IsFloat());
    EXPECT_TRUE(ParseOk("1.0").IsFloat());
    EXPECT_TRUE(ParseOk("1e2").IsFloat());
}

TEST(JsonReader, TurnsUnderflowIntoZeroAndRefusesOverflow) {
    const Value tiny = ParseOk("-1e-400");
    EXPECT_EQ(tiny.AsDouble(), 0.0);
    EXPECT_TRUE(std::signbit(tiny.AsDouble()));
    EXPECT_EQ(ParseOk("0.0000000001e-320").AsDouble(), 0.0);
    EXPECT_EQ(ParseOk("4.9e-324").AsDouble(), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(Parse("[1e400]").Message(), "line 1, column 2: number out of range");
    EXPECT_FALSE(Parse("12345678901234567890e300").IsOk());
}

TEST(JsonReader, DecodesEscapesAndSurrogatePairs) {
    EXPECT_EQ(ParseOk(R"("a\"b\\c\/d\b\f\n\r\t")").AsString(), "a\"b\\c/d\b\f\n\r\t");
    EXPECT_EQ(ParseOk(R"("\u0041\u00e9\u20AC")").AsString(), "A\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(ParseOk(R"("\ud83d\ude00")").AsString(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(ParseOk(R"("\u0000")").AsString(), std::string(1, '\0'));
    EXPECT_EQ(ParseOk("\"caf\xC3\xA9\"").AsString(), "caf\xC3\xA9");
}

TEST(JsonReader, SkipsAByteOrderMarkAtTheStartOnly) {
    EXPECT_EQ(ParseOk("\xEF\xBB\xBF[1]").size(), 1u);
    // Columns count from after the mark.
    EXPECT_EQ(Parse("\xEF\xBB\xBF[1,]").Message(), "line 1, column 4: expected a value");
    EXPECT_FALSE(Parse(" \xEF\xBB\xBF[1]").IsOk());
}

struct BadInput {
    const char* text;
    const char* error;
};

TEST(JsonReader, ReportsLineColumnAndWhatWasExpected) {
    const BadInput cases[] = {
        {"", "line 1, column 1: expected a value"},
        {"   ", "line 1, column 4: expected a value"},
        {"{\n  \"a\": 1,\n  \"b\": 2\n  \"c\": 3\n}", "line 4, column 3: expected ',' or '}'"},
        {"{\"a\" 1}", "line 1, column 6: expected ':'"},
        {"{\"a\":1,}", "line 1, column 8: expected a member name"},
        {"{,}", "line 1, column 2: expected a member name or '}'"},
        {"{a:1}", "line 1, column 2: expected a member name or '}'"},
        {"[1 2]", "line 1, column 4: expected ',' or ']'"},
        {"[1,]", "line 1, column 4: expected a value"},
        {"[1", "line 1, column 3: expected ',' or ']'"},
        {"1 2", "line 1, column 3: expected end of input"},
        {"tru", "line 1, column 1: expected a value"},
        {"nul", "line 1, column 1: expected a value"},
        {"NaN", "line 1, column 1: expected a value"},
        {"[Infinity]", "line 1, column 2: expected a value"},
        {"'x'", "line 1, column 1: expected a value"},
        {"// c\n1", "line 1, column 1: expected a value"},
        {"01", "line 1, column 2: leading zeros are not allowed"},
        {"-", "line 1, column 2: expected a digit"},
        {"-x", "line 1, column 2: expected a digit"},
        {"+1", "line 1, column 1: expected a value"},
        {"1.", "line 1, column 3: expected a digit after '.'"},
        {".5", "line 1, column 1: expected a value"},
        {"1e", "line 1, column 3: expected a digit in the exponent"},
        {"1e+", "line 1, column 4: expected a digit in the exponent"},
        {"\"abc", "line 1, column 1: unterminated string"},
        {"[\"a\nb\"]", "line 1, column 4: control character in string (must be escaped)"},
        {"\"\\x\"", "line 1, column 2: invalid escape sequence"},
        {"\"\\u12\"", "line 1, column 2: expected four hex digits after \\u"},
        {"\"\\u12G4\"", "line 1, column 2: expected four hex digits after \\u"},
        {"\"\\ud800\"", "line 1, column 2: unpaired surrogate in \\u escape"},
        {"\"\\ud800\\u0041\"", "line 1, column 2: unpaired surrogate in \\u escape"},
        {"\"\\udc00\"", "line 1, column 2: unpaired surrogate in \\u escape"},
        {"\"\xC3\"", "line 1, column 2: invalid UTF-8 in string"},
        {"\"\xED\xA0\x80\"", "line 1, column 2: invalid UTF-8 in string"},
        {"{\"k\":1,\"k\":2}", "line 1, column 8: duplicate member \"k\""},
        // Columns count characters: the two-byte e-acute is one column.
        {"[\"\xC3\xA9\" x]", "line 1, column 6: expected ',' or ']'"},
    };
    for (const auto& c : cases) {
        const auto r = Parse(c.text);
        EXPECT_FALSE(r.IsOk()) << c.text;
        EXPECT_EQ(r.Message(), c.error) << c.text;
    }
}

std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonReader, RefusesNestingBeyondTheDepthLimit) {
    EXPECT_TRUE(Parse(Nested(256)).IsOk());
    const auto r = Parse(Nested(257));
    ASSERT_FALSE(r.IsOk());
    EXPECT_EQ(r.Message(), "line 1, column 257: nesting deeper than 256 levels");
    // Far deeper input fails just as cleanly, without recursing down to it.
    EXPECT_FALSE(Parse(std::string(1'000'000, '[')).IsOk());
    EXPECT_FALSE(Parse(std::string(100'000, '{')).IsOk());
    EXPECT_TRUE(Parse(Nested(3), ParseOptions{.maxDepth = 3}).IsOk());
    EXPECT_FALSE(Parse(Nested(4), ParseOptions{.maxDepth = 3}).IsOk());
}

} // namespace
} // namespace eng::json
