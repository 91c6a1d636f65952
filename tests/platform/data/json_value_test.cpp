#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/data/json_value.h"

namespace eng::json {
namespace {

TEST(JsonValue, KeepsMembersInInsertionOrderAndSetReplacesInPlace) {
    Value o = Value::Object();
    o.Set("b", 1);
    o.Set("a", 2);
    o.Set("c", 3);
    o.Set("a", "two");
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o.Members()[0].name, "b");
    EXPECT_EQ(o.Members()[1].name, "a");
    EXPECT_EQ(o.Members()[1].value.AsString(), "two");
    EXPECT_EQ(o.Members()[2].name, "c");
}

TEST(JsonValue, InsertRefusesADuplicateAndLeavesItsArgumentsIntact) {
    Value o = Value::Object();
    EXPECT_TRUE(o.Insert("k", Value(1)));
    std::string name = "k";
    Value value("kept");
    EXPECT_FALSE(o.Insert(std::move(name), std::move(value)));
    // The point of the test: a refused Insert must not have moved from its arguments.
    EXPECT_EQ(name, "k");                // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(value.AsString(), "kept"); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(o.Find("k")->AsInt64(), 1);
}

TEST(JsonValue, FindsEveryMemberOfABigObjectAlsoAfterCopyAndReplace) {
    // Crosses the size where a hash index takes over from the linear scan.
    Value o = Value::Object();
    for (int i = 0; i < 100; ++i) {
        o.Set("m" + std::to_string(i), i);
    }
    o.Set("m7", "seven");
    Value copy = o;
    Value moved = std::move(copy);
    for (const Value* v : {&o, &moved}) {
        for (int i = 0; i < 100; ++i) {
            const Value* m = v->Find("m" + std::to_string(i));
            ASSERT_NE(m, nullptr) << i;
            if (i == 7) {
                EXPECT_EQ(m->AsString(), "seven");
            } else {
                EXPECT_EQ(m->AsInt64(), i);
            }
        }
        EXPECT_EQ(v->Find("m100"), nullptr);
        EXPECT_EQ(v->Members()[99].name, "m99");
    }
    // The copy owns its index: growing it does not disturb the original.
    moved.Set("extra", true);
    EXPECT_EQ(o.Find("extra"), nullptr);
    EXPECT_TRUE(moved.Find("extra")->AsBool());
}

TEST(JsonValue, BuildsArraysAndNestedContainers) {
    Value root;
    root.Set("list", Value::Array()).Push(1);
    root.Find("list")->Push(Value::Object()).Set("x", 2.5);
    ASSERT_TRUE(root.IsObject());
    const Value& list = *root.Find("list");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].AsInt64(), 1);
    EXPECT_EQ(list[1].Find("x")->AsDouble(), 2.5);
    EXPECT_EQ(list.Items().size(), 2u);
}

TEST(JsonValue, GivesEmptyViewsAndNoMembersForScalars) {
    const Value number(3);
    EXPECT_EQ(number.size(), 0u);
    EXPECT_TRUE(number.Items().empty());
    EXPECT_TRUE(number.Members().empty());
    EXPECT_EQ(number.Find("x"), nullptr);
    EXPECT_EQ(number.AsString(), "");
    EXPECT_TRUE(number.AsBool(true));
}

TEST(JsonValue, StoresIntegersAboveInt64MaxAsUnsigned) {
    const Value big(std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(big.IsInteger());
    EXPECT_TRUE(big.IsUnsignedBig());
    EXPECT_EQ(big.AsUInt64(), std::numeric_limits<std::uint64_t>::max());
    std::int64_t i = 42;
    EXPECT_FALSE(big.TryGetInt64(i));
    EXPECT_EQ(i, 42);

    const Value small(std::uint64_t{5});
    EXPECT_FALSE(small.IsUnsignedBig());
    EXPECT_EQ(small.AsInt64(), 5);
    EXPECT_EQ(small, Value(5));
}

struct IntegerCase {
    Value value;
    bool int64Ok;
    std::int64_t asInt64;
    bool uint64Ok;
    std::uint64_t asUInt64;
};

TEST(JsonValue, ConvertsNumbersOnlyWhenTheyAreRepresentable) {
    const IntegerCase cases[] = {
        {Value(-1), true, -1, false, 0},
        {Value(std::numeric_limits<std::int64_t>::min()), true, std::numeric_limits<std::int64_t>::min(), false, 0},
        {Value(3.0), true, 3, true, 3},
        {Value(-0.0), true, 0, true, 0},
        {Value(3.5), false, 0, false, 0},
        {Value(9223372036854775808.0), false, 0, true, 9223372036854775808ull},
        {Value(-9223372036854775808.0), true, std::numeric_limits<std::int64_t>::min(), false, 0},
        {Value(18446744073709551616.0), false, 0, false, 0},
        {Value("3"), false, 0, false, 0},
        {Value(true), false, 0, false, 0},
    };
    for (const auto& c : cases) {
        std::int64_t i = 0;
        std::uint64_t u = 0;
        EXPECT_EQ(c.value.TryGetInt64(i), c.int64Ok) << c.value.AsDouble();
        EXPECT_EQ(c.value.TryGetUInt64(u), c.uint64Ok) << c.value.AsDouble();
        if (c.int64Ok) {
            EXPECT_EQ(i, c.asInt64);
        }
        if (c.uint64Ok) {
            EXPECT_EQ(u, c.asUInt64);
        }
    }
}

TEST(JsonValue, RemembersThatAFloatWasSingle) {
    EXPECT_TRUE(Value(0.1f).IsSingle());
    EXPECT_FALSE(Value(0.1).IsSingle());
    EXPECT_EQ(Value(0.1f).AsDouble(), static_cast<double>(0.1f));
    EXPECT_EQ(Value(7).AsDouble(), 7.0);
}

TEST(JsonValue, ComparesByTypeAndContent) {
    Value a = Value::Object();
    a.Set("x", 1);
    a.Set("y", Value::Array()).Push("s");
    Value b = a;
    EXPECT_EQ(a, b);
    b.Find("y")->Push(Value());
    EXPECT_NE(a, b);
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(), Value(false));
}

} // namespace
} // namespace eng::json
