#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/data/fields.h"

namespace eng {
namespace {

enum class Mode : std::uint8_t { Cleaner = 0, Fighter = 3, Scout = 7 };

struct Inner {
    std::vector<int> levels;
    std::map<std::string, float> weights;
    std::optional<std::string> nickname;
    ENG_FIELDS(levels, weights, nickname)
};

struct Player {
    std::string name = "robot";
    int coins = 0;
    std::int64_t lastSeen = 0;
    float speed = 1.5f;
    Mode mode = Mode::Cleaner;
    std::vector<int> levels;
    Inner inner;
    bool active = true;
    ENG_FIELDS(name, coins, lastSeen, speed, mode, levels, inner, active)
};

// The names come from the members as written, misspellings included.
struct Misspelt {
    int recieved = 1;
    double x_pos = 0.5;
    ENG_FIELDS(recieved, x_pos)
};

struct Scalars {
    bool b = false;
    std::int8_t i8 = 0;
    std::uint8_t u8 = 0;
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    float f = 0.0f;
    double d = 0.0;
    ENG_FIELDS(b, i8, u8, i16, u16, i32, u32, i64, u64, f, d)
};

struct Containers {
    std::vector<Inner> inners;
    std::array<int, 3> triple{1, 2, 3};
    std::unordered_map<std::string, int> counts;
    std::map<std::string, std::vector<std::string>> lists;
    std::optional<int> maybe = 5;
    std::optional<Inner> maybeInner;
    std::vector<bool> flags;
    json::Value extra;
    ENG_FIELDS(inners, triple, counts, lists, maybe, maybeInner, flags, extra)
};

TEST(Fields, WritesMembersInDeclaredOrder) {
    Player p;
    p.levels = {1, 2};
    EXPECT_EQ(ToJson(p), R"({"name":"robot","coins":0,"lastSeen":0,"speed":1.5,"mode":0,"levels":[1,2],)"
                         R"("inner":{"levels":[],"weights":{},"nickname":null},"active":true})");
    EXPECT_EQ(ToJson(Misspelt{}), R"({"recieved":1,"x_pos":0.5})");
}

TEST(Fields, KeepsDefaultsForMissingMembersAndIgnoresUnknownOnes) {
    Player p;
    p.levels = {9};
    const Result r = FromJson(R"({"unknown": {"deep": [1, 2]}, "coins": 12, "speed2": 7, "Name": "x"})", p);
    ASSERT_TRUE(r.IsOk()) << r.Message();
    EXPECT_EQ(p.coins, 12);
    EXPECT_EQ(p.name, "robot");
    EXPECT_EQ(p.speed, 1.5f);
    EXPECT_EQ(p.levels, std::vector<int>{9});
    EXPECT_TRUE(p.active);
}

TEST(Fields, ReadsMembersInAnyOrder) {
    Player p;
    ASSERT_TRUE(FromJson(R"({"active": false, "inner": {"levels": [4]}, "name": "zed", "mode": 7})", p).IsOk());
    EXPECT_FALSE(p.active);
    EXPECT_EQ(p.inner.levels, std::vector<int>{4});
    EXPECT_EQ(p.name, "zed");
    EXPECT_EQ(p.mode, Mode::Scout);
}

TEST(Fields, WritesAndReadsEnumsAsTheirUnderlyingIntegers) {
    Player p;
    p.mode = Mode::Fighter;
    const std::string text = ToJson(p);
    EXPECT_NE(text.find(R"("mode":3)"), std::string::npos);
    Player back;
    ASSERT_TRUE(FromJson(text, back).IsOk());
    EXPECT_EQ(back.mode, Mode::Fighter);
    // Out of range for the underlying uint8_t: kept at its default.
    EXPECT_FALSE(FromJson(R"({"mode": 256})", back).IsOk());
    EXPECT_EQ(back.mode, Mode::Fighter);
}

TEST(Fields, RoundTripsEveryScalarAtItsLimits) {
    Scalars s;
    s.b = true;
    s.i8 = std::numeric_limits<std::int8_t>::min();
    s.u8 = std::numeric_limits<std::uint8_t>::max();
    s.i16 = std::numeric_limits<std::int16_t>::min();
    s.u16 = std::numeric_limits<std::uint16_t>::max();
    s.i32 = std::numeric_limits<std::int32_t>::min();
    s.u32 = std::numeric_limits<std::uint32_t>::max();
    s.i64 = std::numeric_limits<std::int64_t>::min();
    s.u64 = std::numeric_limits<std::uint64_t>::max();
    s.f = std::numeric_limits<float>::denorm_min();
    s.d = std::numeric_limits<double>::max();
    Scalars back;
    ASSERT_TRUE(FromJson(ToJson(s), back).IsOk());
    EXPECT_EQ(back.b, s.b);
    EXPECT_EQ(back.i8, s.i8);
    EXPECT_EQ(back.u8, s.u8);
    EXPECT_EQ(back.i16, s.i16);
    EXPECT_EQ(back.u16, s.u16);
    EXPECT_EQ(back.i32, s.i32);
    EXPECT_EQ(back.u32, s.u32);
    EXPECT_EQ(back.i64, s.i64);
    EXPECT_EQ(back.u64, s.u64);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back.f), std::bit_cast<std::uint32_t>(s.f));
    EXPECT_EQ(back.d, s.d);

    s.i64 = std::numeric_limits<std::int64_t>::max();
    ASSERT_TRUE(FromJson(ToJson(s), back).IsOk());
    EXPECT_EQ(back.i64, std::numeric_limits<std::int64_t>::max());
}

TEST(Fields, FloatFieldsRoundTripBitIdentical) {
    const float values[] = {0.1f, 1e-38f, 3.4028235e38f, 16777217.0f, -0.0f, 1.0e-45f, 5.877472e-39f, 0.3f};
    for (const float f : values) {
        Scalars s;
        s.f = f;
        Scalars back;
        ASSERT_TRUE(FromJson(ToJson(s), back).IsOk());
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back.f), std::bit_cast<std::uint32_t>(f)) << ToJson(s);
    }
}

struct NumberReadCase {
    const char* json;
    bool ok;
    const char* error; // first error when !ok
};

TEST(Fields, AcceptsNumbersOnlyWhereTheyFitTheField) {
    const NumberReadCase cases[] = {
        {R"({"i32": 3.0})", true, ""},
        {R"({"i32": -2e3})", true, ""},
        {R"({"f": 2, "d": -9223372036854775808})", true, ""},
        {R"({"u64": 18446744073709551615})", true, ""},
        {R"({"i32": 3.5})", false, "i32: expected an integer, found 3.5"},
        {R"({"i32": 2147483648})", false, "i32: expected an integer in [-2147483648, 2147483647], found 2147483648"},
        {R"({"u8": -1})", false, "u8: expected an integer in [0, 255], found -1"},
        {R"({"u64": 18446744073709551616})", false,
         "u64: expected an integer in [0, 18446744073709551615], found 18446744073709551616.0"},
        {R"({"i64": 9223372036854775808})", false,
         "i64: expected an integer in [-9223372036854775808, 9223372036854775807], found 9223372036854775808"},
        {R"({"f": 1e39})", false, "f: expected a number within the 32-bit float range, found 1e+39"},
        {R"({"f": null})", false, "f: expected a number, found null"},
        {R"({"b": 1})", false, "b: expected a boolean, found an integer"},
        {R"({"d": "1.5"})", false, "d: expected a number, found a string"},
        {R"([1])", false, "expected an object, found an array"},
    };
    for (const auto& c : cases) {
        Scalars s;
        const Result r = FromJson(c.json, s);
        EXPECT_EQ(r.IsOk(), c.ok) << c.json;
        if (!c.ok) {
            EXPECT_EQ(r.Message(), c.error) << c.json;
        }
    }
}

TEST(Fields, ReadsIntegralFloatLiteralsIntoIntegerFields) {
    Scalars s;
    ASSERT_TRUE(FromJson(R"({"i32": 3.0, "u16": 6.5e1, "i64": -0.0, "f": 7, "d": 18446744073709551615})", s).IsOk());
    EXPECT_EQ(s.i32, 3);
    EXPECT_EQ(s.u16, 65);
    EXPECT_EQ(s.i64, 0);
    EXPECT_EQ(s.f, 7.0f);
    EXPECT_EQ(s.d, 18446744073709551615.0);
}

TEST(Fields, RoundTripsNestedContainersAndOptionals) {
    Containers c;
    Inner a;
    a.levels = {1, 2, 3};
    a.weights = {{"b", 0.25f}, {"a", 0.1f}};
    a.nickname = "ace";
    c.inners = {a, Inner{}};
    c.triple = {7, 8, 9};
    c.counts = {{"zeta", 1}, {"alpha", 2}, {"mid", 3}};
    c.lists = {{"greetings", {"hi", "hello"}}, {"empty", {}}};
    c.maybe.reset();
    c.maybeInner = a;
    c.flags = {true, false, true};
    c.extra = json::Value::Object();
    c.extra.Set("free", json::Value::Array()).Push(1.25);

    const std::string text = ToJson(c);
    // Unordered maps are written with sorted keys, so the text is stable.
    EXPECT_NE(text.find(R"("counts":{"alpha":2,"mid":3,"zeta":1})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("maybe":null)"), std::string::npos) << text;

    Containers back;
    const Result r = FromJson(text, back);
    ASSERT_TRUE(r.IsOk()) << r.Message();
    ASSERT_EQ(back.inners.size(), 2u);
    EXPECT_EQ(back.inners[0].levels, a.levels);
    EXPECT_EQ(back.inners[0].weights, a.weights);
    EXPECT_EQ(back.inners[0].nickname, "ace");
    EXPECT_FALSE(back.inners[1].nickname.has_value());
    EXPECT_EQ(back.triple, c.triple);
    EXPECT_EQ(back.counts, c.counts);
    EXPECT_EQ(back.lists, c.lists);
    EXPECT_FALSE(back.maybe.has_value()); // null empties it although its default holds 5
    ASSERT_TRUE(back.maybeInner.has_value());
    EXPECT_EQ(back.maybeInner->levels, a.levels);
    EXPECT_EQ(back.flags, c.flags);
    EXPECT_EQ(back.extra, c.extra);
    EXPECT_EQ(ToJson(back), text);
}

TEST(Fields, ReplacesVectorsAndMapsAndLeavesAbsentOptionalsAlone) {
    Containers c;
    c.counts = {{"old", 1}};
    c.inners.resize(3);
    ASSERT_TRUE(FromJson(R"({"counts": {"new": 2}, "inners": [{"levels": [5]}]})", c).IsOk());
    EXPECT_EQ(c.counts, (std::unordered_map<std::string, int>{{"new", 2}}));
    ASSERT_EQ(c.inners.size(), 1u);
    EXPECT_EQ(c.inners[0].levels, std::vector<int>{5});
    EXPECT_EQ(c.maybe, 5);
}

TEST(Fields, LocatesReadErrorsByPathAndFillsWhatItCan) {
    Player p;
    ReadContext context;
    const Result r = FromJson(R"({"coins": "many", "name": "kept",
        "inner": {"levels": [1, 2, "three", 4], "weights": {"ok": 1, "bad key": true}, "nickname": 5},
        "levels": {"not": "an array"}, "speed": 2})",
                              p, context);
    ASSERT_FALSE(r.IsOk());
    EXPECT_EQ(r.Message(), "coins: expected an integer, found a string");
    // In declared field order, whatever the order of the text.
    ASSERT_EQ(context.Errors().size(), 5u);
    EXPECT_EQ(context.Errors()[1].Text(), "levels: expected an array, found an object");
    EXPECT_EQ(context.Errors()[2].Text(), "inner.levels[2]: expected an integer, found a string");
    EXPECT_EQ(context.Errors()[3].Text(), R"(inner.weights["bad key"]: expected a number, found a boolean)");
    EXPECT_EQ(context.Errors()[4].Text(), "inner.nickname: expected a string, found an integer");
    // Everything readable was read; each failing item keeps its default value and position.
    EXPECT_EQ(p.coins, 0);
    EXPECT_EQ(p.name, "kept");
    EXPECT_EQ(p.speed, 2.0f);
    EXPECT_EQ(p.inner.levels, (std::vector<int>{1, 2, 0, 4}));
    EXPECT_EQ(p.inner.weights.at("ok"), 1.0f);
    EXPECT_EQ(p.inner.weights.at("bad key"), 0.0f);
    EXPECT_FALSE(p.inner.nickname.has_value());
    EXPECT_TRUE(p.levels.empty());
}

TEST(Fields, RefusesAFixedArrayOfAnotherLength) {
    Containers c;
    const Result r = FromJson(R"({"triple": [1, 2]})", c);
    EXPECT_EQ(r.Message(), "triple: expected an array of 3 items, found 2");
    EXPECT_EQ(c.triple, (std::array<int, 3>{1, 2, 3}));
}

TEST(Fields, KeepsAParseErrorAndLeavesTheRecordUntouched) {
    Player p;
    p.coins = 4;
    const Result r = FromJson("{\"coins\": 5,\n \"name\" \"x\"}", p);
    EXPECT_EQ(r.Message(), "line 2, column 9: expected ':'");
    EXPECT_EQ(p.coins, 4);
}

TEST(Fields, CapsTheNumberOfKeptErrors) {
    std::string text = "[";
    for (int i = 0; i < 500; ++i) {
        text += i ? ",\"x\"" : "\"x\"";
    }
    text += "]";
    std::vector<int> v;
    ReadContext context;
    EXPECT_FALSE(FromJson(text, v, context).IsOk());
    EXPECT_EQ(context.ErrorCount(), 500u);
    EXPECT_EQ(context.Errors().size(), ReadContext::kMaxKeptErrors);
    EXPECT_EQ(v.size(), 500u);
}

TEST(Fields, BuildsTheSameDocumentAsTheText) {
    Player p;
    p.speed = 0.1f;
    p.inner.weights = {{"w", 0.3f}};
    const json::Value v = ToValue(p);
    EXPECT_TRUE(v.Find("speed")->IsSingle());
    EXPECT_EQ(json::Write(v), ToJson(p));
    EXPECT_EQ(json::Write(v, WriteOptions{.pretty = true}), ToJson(p, WriteOptions{.pretty = true}));
    Player back;
    ASSERT_TRUE(ReadValue(v, back).IsOk());
    EXPECT_EQ(back.speed, 0.1f);
}

// A type from another layer that joins through the traits alone.
struct Tag {
    std::string id;
};

} // namespace

template <>
struct JsonTraits<Tag> {
    static void Write(JsonWriter& w, const Tag& t) { w.Value("#" + t.id); }
    static bool Read(const json::Value& v, Tag& out, ReadContext& context) {
        if (!v.IsString() || v.AsString().empty() || v.AsString()[0] != '#') {
            context.Error("expected a tag such as \"#enemy\"");
            return false;
        }
        out.id = v.AsString().substr(1);
        return true;
    }
};

namespace {

struct Tagged {
    Tag main{"robot"};
    std::vector<Tag> more;
    ENG_FIELDS(main, more)
};

TEST(Fields, UsesJsonTraitsSpecialisedOutsideTheDataLayer) {
    Tagged t;
    t.more = {Tag{"a"}, Tag{"b"}};
    EXPECT_EQ(ToJson(t), R"({"main":"#robot","more":["#a","#b"]})");
    Tagged back;
    ASSERT_TRUE(FromJson(R"({"main":"#boss","more":["#x"]})", back).IsOk());
    EXPECT_EQ(back.main.id, "boss");
    ASSERT_EQ(back.more.size(), 1u);
    EXPECT_EQ(back.more[0].id, "x");
    EXPECT_EQ(FromJson(R"({"more":["#x", "y"]})", back).Message(), R"(more[1]: expected a tag such as "#enemy")");
}

TEST(StringListMap, ReadsObjectsOfStringArrays) {
    const auto r = ReadStringListMap(R"({"greeting": ["hello", "hi"], "empty": [], "farewell": ["bye"]})");
    ASSERT_TRUE(r.IsOk()) << r.Message();
    EXPECT_EQ(r->size(), 3u);
    EXPECT_EQ(r->at("greeting"), (std::vector<std::string>{"hello", "hi"}));
    EXPECT_TRUE(r->at("empty").empty());
    EXPECT_EQ(r->at("farewell"), std::vector<std::string>{"bye"});
}

TEST(StringListMap, NamesTheMemberThatIsNotAnArrayOfStrings) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"ok": ["a"], "greeting": "hello"})", "greeting: expected an array, found a string"},
        {R"({"greeting": ["a", 2]})", "greeting[1]: expected a string, found an integer"},
        {R"({"menu.title": [null]})", R"(["menu.title"][0]: expected a string, found null)"},
        {R"(["a", "b"])", "expected an object, found an array"},
        {R"({"a": ["x"])", "line 1, column 12: expected ',' or '}'"},
    };
    for (const auto& c : cases) {
        const auto r = ReadStringListMap(c.text);
        EXPECT_FALSE(r.IsOk()) << c.text;
        EXPECT_EQ(r.Message(), c.error) << c.text;
    }
}

} // namespace
} // namespace eng

namespace eng {
namespace {

struct FloatHolder {
    float value = 0.0f;
    ENG_FIELDS(value)
};

// Reading a float's shortest text through a double and then narrowing rounds twice; for these
// values that lands on the neighbouring float.
TEST(FieldsFloat, ValuesThatDoubleRoundingMissesReadBackBitIdentical) {
    for (float f : {7.038531e-26f, -7.038531e-26f}) {
        FloatHolder in{f};
        FloatHolder out;
        ASSERT_TRUE(FromJson(ToJson(in), out));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(out.value), std::bit_cast<std::uint32_t>(f)) << ToJson(in);
    }
}

} // namespace
} // namespace eng
