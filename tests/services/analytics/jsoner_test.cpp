// Event JSON: members, escaping, numbers and service names, without the plug-in.

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/data/json_reader.h"
#include "services/analytics/analytics.h"

namespace Infrastructure {
namespace {

using Json = Analytics::Jsoner;
using P = Analytics::Provider;

TEST(Jsoner, BuildsMembersOfEverySupportedTypeInOrderAndSkipsTheRest) {
    struct Case {
        const char* what;
        Analytics::Params params;
        const char* json;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, "{}"},
        {"int", {"a", 1}, R"({"a":1})"},
        {"negative int", {"a", -42}, R"({"a":-42})"},
        {"long", {"big", std::int64_t{9000000000}}, R"({"big":9000000000})"},
        {"float", {"f", 1.5f}, R"({"f":1.5})"},
        {"text", {"b", "t"}, R"({"b":"t"})"},
        {"int then text", {"a", 1, "b", "t"}, R"({"a":1,"b":"t"})"},
        {"none value skipped", {"a", nullptr, "b", 2}, R"({"b":2})"},
        {"double skipped", {"d", 2.5, "b", 2}, R"({"b":2})"},
        {"bool skipped", {"flag", true, "b", 2}, R"({"b":2})"},
        {"unsigned skipped", {"u", 3u, "b", 2}, R"({"b":2})"},
        {"non-text key skipped", {7, "x", "b", 2}, R"({"b":2})"},
    };
    for (const Case& c : cases) {
        Json json;
        json.AddParams(c.params);
        EXPECT_EQ(json.GetJsonAndClear(), c.json) << c.what;
    }
}

TEST(Jsoner, AnOddListLogsTheErrorAndAddsNothing) {
    eng::LogCapture log;
    Json json;
    json.AddParams({"a", 1, "b"});
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "Params must contain pair of Key-Value!"));
    EXPECT_EQ(json.GetJsonAndClear(), "{}");
}

TEST(Jsoner, GetJsonAndClearEmptiesTheMemberList) {
    Json json;
    json.Add("a", 1).Add("b", "x");
    EXPECT_EQ(json.GetJsonAndClear(), R"({"a":1,"b":"x"})");
    EXPECT_TRUE(json.empty());
    EXPECT_EQ(json.GetJsonAndClear(), "{}");
}

TEST(Jsoner, EscapesQuotesBackslashesAndControlCharactersInKeysAndValues) {
    struct Case {
        std::string key;
        std::string value;
        std::string json;
    };
    const std::vector<Case> cases = {
        {"name", R"(Best "Game")", R"({"name":"Best \"Game\""})"},
        {"path", R"(C:\temp\v.mp4)", R"({"path":"C:\\temp\\v.mp4"})"},
        {"description", "line one\nline two\r\tend", R"({"description":"line one\nline two\r\tend"})"},
        {"bell", std::string("a\x07z\x1f", 4), R"({"bell":"a\u0007z\u001f"})"},
        {R"(k"ey)", "v", R"({"k\"ey":"v"})"},
        {"broken", "a\xC3", "{\"broken\":\"a\xEF\xBF\xBD\"}"},
    };
    for (const Case& c : cases) {
        Json json;
        json.Add(c.key, c.value);
        const std::string text = json.GetJsonAndClear();
        EXPECT_EQ(text, c.json);
        EXPECT_TRUE(eng::json::Parse(text)) << text;
    }
}

TEST(Jsoner, AnInjectedQuoteStaysInsideItsValue) {
    // A promotion name chosen by the remote side tries to add a member of its own.
    Json json;
    json.Add("id", R"(x","reward":"999)").Add("session_number", 3);
    const std::string text = json.GetJsonAndClear();
    auto doc = eng::json::Parse(text);
    ASSERT_TRUE(doc) << text;
    ASSERT_EQ(doc->size(), 2u);
    EXPECT_EQ(doc->Find("id")->AsString(), R"(x","reward":"999)");
    EXPECT_EQ(doc->Find("reward"), nullptr);
}

TEST(Jsoner, PlainTextComesOutByteForByteAsItWentIn) {
    // What reached the plug-in before escaping existed must not change: ASCII, UTF-8, punctuation.
    const std::vector<std::string> plain = {
        "", "campaign", "Level 12 - Boss!", "Ünïcødé ✓ 日本語 🤖", "a/b?c=d&e#f", "{}[]:,'", "\x7f"};
    for (const std::string& value : plain) {
        Json json;
        json.Add("k", value);
        EXPECT_EQ(json.GetJsonAndClear(), "{\"k\":\"" + value + "\"}");
    }
}

TEST(Jsoner, FloatsAreShortestTextIndependentOfTheLocale) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    struct Case {
        float value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {3.0f, "3"},     {0.1f, "0.1"},         {-2.25f, "-2.25"},     {1234567.0f, "1234567"},
        {1e7f, "1e+07"}, {0.0001f, "0.0001"},   {0.00001f, "0.00001"}, {1e-6f, "1e-06"},
        {0.0f, "0"},     {123.456f, "123.456"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Json::FormatNumber(c.value), c.text);
        Json json;
        json.Add("f", c.value);
        EXPECT_EQ(json.GetJsonAndClear(), std::string(R"({"f":)") + c.text + "}");
    }
    std::setlocale(LC_ALL, previous.c_str());
    if (!comma) {
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed; checked in the C locale only";
    }
}

TEST(Jsoner, NonFiniteFloatsBecomeStringsSoTheJsonStaysValid) {
    Json json;
    json.Add("nan", std::numeric_limits<float>::quiet_NaN())
        .Add("up", std::numeric_limits<float>::infinity())
        .Add("down", -std::numeric_limits<float>::infinity());
    const std::string text = json.GetJsonAndClear();
    EXPECT_EQ(text, R"({"nan":"NaN","up":"Infinity","down":"-Infinity"})");
    EXPECT_TRUE(eng::json::Parse(text));
}

TEST(AnalyticsProvider, NamesEachServiceOnceInAFixedOrder) {
    struct Case {
        P providers;
        const char* names;
    };
    const std::vector<Case> cases = {
        {P::Default, "firebase"},
        {P::Firebase, "firebase"},
        {P::Default | P::Firebase, "firebase"},
        {P::Default | P::Yandex, "firebase,yandex"},
        {P::Tenjin | P::Yandex, "yandex,tenjin"},
        {P::Default | P::Firebase | P::Yandex | P::Appsflyer | P::Tenjin, "firebase,yandex,appsflyer,tenjin"},
        {P::None, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Analytics::ProviderNames(c.providers), c.names) << static_cast<int>(c.providers);
    }
}

TEST(AnalyticsCrash, SplitsTheStackAtLineFeedsDroppingEmptyLines) {
    EXPECT_EQ(Analytics::Crash::SplitStack("at a\n\nat b\n"), (std::vector<std::string>{"at a", "at b"}));
    EXPECT_EQ(Analytics::Crash::SplitStack(""), std::vector<std::string>{});
    EXPECT_EQ(Analytics::Crash::SplitStack("\n\n"), std::vector<std::string>{});
    EXPECT_EQ(Analytics::Crash::SplitStack("only"), std::vector<std::string>{"only"});
}

} // namespace
} // namespace Infrastructure
