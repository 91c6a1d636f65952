#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>
#include <string>

#include "platform/data/json_reader.h"
#include "platform/data/json_writer.h"

namespace eng {
namespace {

json::Value Sample() {
    json::Value v = json::Value::Object();
    v.Set("name", "robot");
    v.Set("speed", 1.5f);
    v.Set("big", std::numeric_limits<std::uint64_t>::max());
    auto& list = v.Set("list", json::Value::Array());
    list.Push(1);
    list.Push(json::Value::Object()).Set("k", json::Value());
    list.Push(json::Value::Array());
    v.Set("empty", json::Value::Object());
    return v;
}

TEST(JsonWriter, WritesCompactTextWithoutSpaces) {
    EXPECT_EQ(json::Write(Sample()),
              R"({"name":"robot","speed":1.5,"big":18446744073709551615,"list":[1,{"k":null},[]],"empty":{}})");
}

TEST(JsonWriter, WritesPrettyTextWithTheRequestedIndent) {
    const char* expected = R"({
   "name": "robot",
   "speed": 1.5,
   "big": 18446744073709551615,
   "list": [
      1,
      {
         "k": null
      },
      []
   ],
   "empty": {}
})";
    EXPECT_EQ(json::Write(Sample(), WriteOptions{.pretty = true, .indent = 3}), expected);
}

TEST(JsonWriter, StreamsTheSameTextAsTheDocumentWriter) {
    for (const bool pretty : {false, true}) {
        JsonWriter w(WriteOptions{.pretty = pretty});
        w.BeginObject();
        w.Key("name");
        w.Value("robot");
        w.Key("speed");
        w.Value(1.5f);
        w.Key("big");
        w.Value(std::numeric_limits<std::uint64_t>::max());
        w.Key("list");
        w.BeginArray();
        w.Value(1);
        w.BeginObject();
        w.Key("k");
        w.Null();
        w.EndObject();
        w.BeginArray();
        w.EndArray();
        w.EndArray();
        w.Key("empty");
        w.BeginObject();
        w.EndObject();
        w.EndObject();
        EXPECT_EQ(w.Text(), json::Write(Sample(), WriteOptions{.pretty = pretty}));
    }
}

TEST(JsonWriter, BuildsTheSameDocumentWhenWritingIntoAValue) {
    JsonWriter w = JsonWriter::ForValue();
    w.Value(Sample());
    EXPECT_EQ(w.TakeValue(), Sample());

    JsonWriter s = JsonWriter::ForValue();
    s.BeginArray();
    s.Value(0.1f);
    s.BeginObject();
    s.Key("a");
    s.Value(-3);
    s.EndObject();
    s.EndArray();
    const json::Value built = s.TakeValue();
    ASSERT_EQ(built.size(), 2u);
    EXPECT_TRUE(built[0].IsSingle());
    EXPECT_EQ(built[1].Find("a")->AsInt64(), -3);
}

TEST(JsonWriter, WritesInt64ExtremesExactly) {
    json::Value a = json::Value::Array();
    a.Push(std::numeric_limits<std::int64_t>::min());
    a.Push(std::numeric_limits<std::int64_t>::max());
    a.Push(std::int8_t{-5});
    a.Push(std::uint16_t{65535});
    EXPECT_EQ(json::Write(a), "[-9223372036854775808,9223372036854775807,-5,65535]");
}

struct NumberCase {
    double value;
    bool single;
    const char* text;
};

TEST(JsonWriter, WritesShortestNumbersThatStayFloating) {
    const double inf = std::numeric_limits<double>::infinity();
    const NumberCase cases[] = {
        {0.1, false, "0.1"},
        {static_cast<double>(0.1f), true, "0.1"},
        {static_cast<double>(0.1f), false, "0.10000000149011612"},
        {3.0, false, "3.0"},
        {3.0, true, "3.0"},
        {-0.0, false, "-0.0"},
        {1e20, false, "1e+20"},
        {123456789012345678.0, false, "123456789012345680.0"},
        {1e-7, false, "1e-07"},
        // No JSON text exists for these; null is the form a reader cannot mistake for a number.
        {std::numeric_limits<double>::quiet_NaN(), false, "null"},
        {inf, false, "null"},
        {-inf, true, "null"},
    };
    for (const auto& c : cases) {
        const json::Value v = c.single ? json::Value(static_cast<float>(c.value)) : json::Value(c.value);
        EXPECT_EQ(json::Write(v), c.text) << c.value;
    }
}

std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// Values whose text is easy to get wrong: not exact in binary, at the float limits, denormal, signed zero.
const float kAwkwardFloats[] = {
    0.1f,
    0.2f,
    0.3f,
    1.0f / 3.0f,
    1e-38f,
    3.4028235e38f,
    -3.4028235e38f,
    16777217.0f,
    16777216.0f,
    -0.0f,
    0.0f,
    1.17549435e-38f,
    1.0e-45f,
    1.4e-45f,
    5.877472e-39f,
    123456.789f,
    1e10f,
    2.5f,
    -7.0f,
    std::numeric_limits<float>::min(),
    std::numeric_limits<float>::max(),
    std::numeric_limits<float>::denorm_min(),
    std::numeric_limits<float>::epsilon(),
};

TEST(JsonWriter, FloatsReadBackBitIdentical) {
    for (const float f : kAwkwardFloats) {
        const std::string text = json::Write(json::Value(f));
        const auto parsed = json::Parse(text);
        ASSERT_TRUE(parsed.IsOk()) << text;
        EXPECT_EQ(Bits(static_cast<float>(parsed->AsDouble())), Bits(f)) << text;
    }
}

TEST(JsonWriter, FloatsReadBackBitIdenticalAcrossTheWholeRange) {
    // A spread of bit patterns over every exponent, to catch double rounding in the float-via-double path.
    for (std::uint64_t bits = 0; bits < 0x7F800000u; bits += 40'009) {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        const std::string text = json::Write(json::Value(f));
        const auto parsed = json::Parse(text);
        ASSERT_TRUE(parsed.IsOk()) << text;
        ASSERT_EQ(Bits(static_cast<float>(parsed->AsDouble())), Bits(f)) << text;
    }
}

TEST(JsonWriter, DoublesReadBackBitIdentical) {
    const double values[] = {0.1,  1.0 / 3.0,         5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, -0.0,
                             1e23, 9007199254740993.0};
    for (const double d : values) {
        const std::string text = json::Write(json::Value(d));
        const auto parsed = json::Parse(text);
        ASSERT_TRUE(parsed.IsOk()) << text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(parsed->AsDouble()), std::bit_cast<std::uint64_t>(d)) << text;
    }
}

// Sets a comma-decimal locale for the duration of a test and restores "C" afterwards.
class CommaDecimalLocale : public ::testing::Test {
protected:
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
    }
};

const char* kLocaleDocument = R"({"f":0.1,"d":1234.5678,"i":-1234567,"e":1e-07})";

json::Value LocaleSample() {
    json::Value v = json::Value::Object();
    v.Set("f", 0.1f);
    v.Set("d", 1234.5678);
    v.Set("i", -1234567);
    v.Set("e", 1e-7);
    return v;
}

TEST_F(CommaDecimalLocale, NumbersIgnoreTheCLocale) {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    }
    ASSERT_EQ(std::localeconv()->decimal_point[0], ',');
    EXPECT_EQ(json::Write(LocaleSample()), kLocaleDocument);
    const auto parsed = json::Parse(kLocaleDocument);
    ASSERT_TRUE(parsed.IsOk()) << parsed.Message();
    EXPECT_EQ(parsed->Find("d")->AsDouble(), 1234.5678);
    EXPECT_EQ(static_cast<float>(parsed->Find("f")->AsDouble()), 0.1f);
}

TEST_F(CommaDecimalLocale, NumbersIgnoreTheGlobalCppLocale) {
    try {
        std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    }
    EXPECT_EQ(json::Write(LocaleSample()), kLocaleDocument);
    const auto parsed = json::Parse(kLocaleDocument);
    ASSERT_TRUE(parsed.IsOk()) << parsed.Message();
    EXPECT_EQ(parsed->Find("d")->AsDouble(), 1234.5678);
}

TEST(JsonWriter, EscapesQuotesBackslashesAndControlCharacters) {
    const std::string raw = std::string("q\"b\\s/\b\f\n\r\t") + '\0' + "\x01\x1f\x7f";
    const std::string text = json::Write(json::Value(raw));
    EXPECT_EQ(text, "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0000\\u0001\\u001f\x7f\"");
    EXPECT_EQ(json::Parse(text)->AsString(), raw);
}

struct Utf8Case {
    const char* name;
    std::string input;
    std::string written; // inside the quotes
};

const std::string R = "\xEF\xBF\xBD"; // U+FFFD

TEST(JsonWriter, ReplacesEachInvalidUtf8ByteAndKeepsValidSequences) {
    const Utf8Case cases[] = {
        {"valid two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"lone continuation byte", "a\x80z", "a" + R + "z"},
        {"two continuation bytes", "\xBF\x80", R + R},
        {"truncated two-byte sequence at the end", "a\xC3", "a" + R},
        {"truncated three-byte sequence", "\xE2\x82z", R + R + "z"},
        {"truncated four-byte sequence", "\xF0\x9F\x98", R + R + R},
        {"overlong slash", "\xC0\xAF", R + R},
        {"overlong C1", "\xC1\xBF", R + R},
        {"overlong three-byte", "\xE0\x80\xAF", R + R + R},
        {"overlong four-byte", "\xF0\x80\x80\xAF", R + R + R + R},
        {"high surrogate", "\xED\xA0\x80", R + R + R},
        {"low surrogate", "\xED\xBF\xBF", R + R + R},
        {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"F5 lead", "\xF5\x80\x80\x80", R + R + R + R},
        {"bytes F8 to FF", "\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF", R + R + R + R + R + R + R + R},
        {"valid after invalid", "\xFF\xC3\xA9", R + "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        const std::string text = json::Write(json::Value(c.input));
        EXPECT_EQ(text, "\"" + c.written + "\"") << c.name;
        // Whatever came in, what goes out parses.
        EXPECT_TRUE(json::Parse(text).IsOk()) << c.name;
    }
}

TEST(JsonWriter, ReplacesInvalidUtf8InMemberNamesToo) {
    json::Value v = json::Value::Object();
    v.Set("\xFFkey", 1);
    EXPECT_EQ(json::Write(v), "{\"" + R + "key\":1}");
}

} // namespace
} // namespace eng
