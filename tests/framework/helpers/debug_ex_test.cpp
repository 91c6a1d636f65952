#include "framework/helpers/debug_ex.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Torvik::DebugEx::GetStringDebug;
constexpr int kAll = Torvik::DebugEx::Field | Torvik::DebugEx::Property;

struct Inner {
    int level = 3;
    std::string name = "robot";
    ENG_FIELDS(level, name)
};
struct Outer {
    Inner inner;
    std::vector<int> ids{1, 2};
    ENG_FIELDS(inner, ids)
};

TEST(DebugEx, DumpsPlainValuesInBrackets) {
    EXPECT_EQ(GetStringDebug(nullptr), "[null]");
    EXPECT_EQ(GetStringDebug(std::optional<int>()), "[null]");
    EXPECT_EQ(GetStringDebug(42), "[42]");
    EXPECT_EQ(GetStringDebug(1.5f), "[1.5]");
    EXPECT_EQ(GetStringDebug(std::string("hi")), "[hi]");
    EXPECT_EQ(GetStringDebug(true), "[True]");
}

TEST(DebugEx, DumpsCollectionsAndMapsWithoutUsingALevel) {
    EXPECT_EQ(GetStringDebug(std::vector<int>{1, 2, 3}), "{[1] [2] [3]}");
    EXPECT_EQ(GetStringDebug(std::vector<int>{}), "{}");
    const std::map<std::string, std::string> headers{{"Accept", "*/*"}, {"X", "1"}};
    EXPECT_EQ(GetStringDebug(headers, kAll, 6), "{{Key[Accept] Value[*/*]} {Key[X] Value[1]}}");
    const std::map<std::string, std::vector<int>> nested{{"a", {1}}};
    EXPECT_EQ(GetStringDebug(nested, kAll, 6), "{{Key[a] Value{[1]}}}");
}

TEST(DebugEx, StopsAtTheDepthLimitOfRecords) {
    const Outer o;
    EXPECT_EQ(GetStringDebug(o, kAll, 0), "{}");
    EXPECT_EQ(GetStringDebug(o, kAll, 1), "{inner{} ids{[1] [2]}}");
    EXPECT_EQ(GetStringDebug(o, kAll, 2), "{inner{level[3] name[robot]} ids{[1] [2]}}");
    EXPECT_EQ(GetStringDebug(o, Torvik::DebugEx::Property, 2), "{}");
}

TEST(DebugEx, PrefixesLongRecordsWithALineFeed) {
    Inner i;
    i.name = std::string(120, 'x');
    const std::string dump = GetStringDebug(i, kAll, 1);
    EXPECT_EQ(dump.front(), '\n');
    EXPECT_EQ(dump.substr(1, 11), "{level[3] n");
}

} // namespace
