// Events as the plug-in receives them: names, services, members, default parameters, unique
// events, currency sums and the events of cross promotion and rating.

#include <stdexcept>
#include <string>
#include <vector>

#include <limits>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "services/loader/loader.h"
#include "tests/services/analytics/analytics_fixture.h"

namespace Infrastructure::testing {
namespace {

using P = Analytics::Provider;
using Design = Analytics::Design;

TEST_F(AnalyticsTest, NewEventHandsTheServicesNameAndMembersToThePlugin) {
    StartAll();
    eng::LogCapture log;
    Design::NewEvent(P::Default, "x", false, {"a", 1, "b", "t"});
    const std::vector<SentEvent> sent = Plugin().Events("x");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].providers, "firebase");
    EXPECT_EQ(sent[0].json, R"({"a":1,"b":"t"})");
    EXPECT_TRUE(log.Contains(eng::LogLevel::Info, R"([Analytics] LogEvent firebase x {"a":1,"b":"t"})"));
}

TEST_F(AnalyticsTest, DefaultParametersFollowTheEventsOwnInOrderWithTheirTypes) {
    Analytics::OnDefaulParams = [] { return Analytics::Params{"mode", "campaign"}; };
    Analytics::SessionNumberSource = [] { return 4; };
    StartAll();
    RunFor(2.5);
    Analytics::Level::Start(P::Default, {"level", 3});
    Script().online = false;
    Analytics::Level::End(P::Default | P::Yandex, {"level", 3});

    const std::vector<SentEvent> start = Plugin().Events("level_start");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].json,
              R"({"level":3,"mode":"campaign","session_number":4,"session_time":2,"internet":"Online"})");
    const std::vector<SentEvent> end = Plugin().Events("level_end");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].providers, "firebase,yandex");
    EXPECT_EQ(Parsed(end[0].json).Find("internet")->AsString(), "Offline");
}

TEST_F(AnalyticsTest, WithoutAProfileOrCallbackTheDefaultsStillCarryTheirThreeMembers) {
    StartAll();
    Design::NewEvent(P::Default, "bare", true);
    const std::vector<SentEvent> sent = Plugin().Events("bare");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json, R"({"session_number":0,"session_time":0,"internet":"Online"})");
}

TEST_F(AnalyticsTest, AnOddParameterListSendsTheEventEmptyAndReportsTheErrorAfterIt) {
    StartAll();
    Design::NewEvent(P::Default, "x", false, {"a", 1, "b"});
    Design::NewEvent(P::Default, "y", true, {"a", 1, "b"});
    const std::vector<SentEvent> sent = Plugin().Events();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].name, "x");
    EXPECT_EQ(sent[0].json, "{}");
    EXPECT_EQ(sent[1].name, "orra_error");
    EXPECT_EQ(Parsed(sent[1].json).Find("description")->AsString(), "Params must contain pair of Key-Value!");
    EXPECT_EQ(sent[2].name, "y");
    EXPECT_EQ(Keys(sent[2].json), (std::vector<std::string>{"session_number", "session_time", "internet"}));
    EXPECT_EQ(sent[3].name, "orra_error");
}

TEST_F(AnalyticsTest, AFailingDefaultCallbackLeavesTheEventItsOwnPairsAndTheOtherDefaults) {
    Analytics::OnDefaulParams = []() -> Analytics::Params { throw std::runtime_error("defaults broke"); };
    StartAll();
    Design::NewEvent(P::Default, "x", true, {"a", 1});
    const std::vector<SentEvent> sent = Plugin().Events();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].name, "x");
    EXPECT_EQ(Keys(sent[0].json), (std::vector<std::string>{"a", "session_number", "session_time", "internet"}));
    EXPECT_EQ(sent[1].name, "orra_error");
    const eng::json::Value report = Parsed(sent[1].json);
    EXPECT_EQ(report.Find("type")->AsString(), "exception");
    EXPECT_NE(report.Find("description")->AsString().find("defaults broke"), std::string::npos);
}

TEST_F(AnalyticsTest, AUniqueEventIsSentOnlyTheFirstTime) {
    StartAll();
    Design::NewUniqueEvent(P::Default, "FTUE_start", false, {"step", 1});
    Design::NewUniqueEvent(P::Default, "FTUE_start", false, {"step", 2});
    Design::NewUniqueEvent(P::Default, "FTUE_next", false);
    ASSERT_EQ(Plugin().Events("FTUE_start").size(), 1u);
    EXPECT_EQ(Plugin().Events("FTUE_start")[0].json, R"({"step":1})");
    EXPECT_EQ(Plugin().Events("FTUE_next").size(), 1u);
}

TEST_F(AnalyticsTest, CurrencyEventsAreSummedPerItemCurrencyKindAndServicesOncePerSecond) {
    StartAll();
    Analytics::Resources::Earn("level_win", "coins", 5);
    Analytics::Resources::Earn("level_win", "coins", 7);
    Analytics::Resources::Spend("level_win", "coins", 3);
    Analytics::Resources::Earn("level_win", "coins", 1, P::Yandex);
    Analytics::Resources::Earn("level_win", "gems", 2);
    EXPECT_TRUE(Plugin().Events().empty()) << "nothing is sent before the flush";
    RunFor(1.05);

    const std::vector<SentEvent> earned = Plugin().Events("earn_virtual_currency");
    ASSERT_EQ(earned.size(), 3u);
    EXPECT_EQ(earned[0].providers, "firebase");
    const eng::json::Value first = Parsed(earned[0].json);
    EXPECT_EQ(Keys(earned[0].json), (std::vector<std::string>{"currency", "value", "item_category", "session_number",
                                                              "session_time", "internet"}));
    EXPECT_EQ(first.Find("currency")->AsString(), "coins");
    EXPECT_EQ(first.Find("value")->AsInt64(), 12);
    EXPECT_EQ(first.Find("item_category")->AsString(), "level_win");
    EXPECT_EQ(earned[1].providers, "yandex");
    EXPECT_EQ(Parsed(earned[1].json).Find("value")->AsInt64(), 1);
    EXPECT_EQ(Parsed(earned[2].json).Find("currency")->AsString(), "gems");
    const std::vector<SentEvent> spent = Plugin().Events("spend_virtual_currency");
    ASSERT_EQ(spent.size(), 1u);
    EXPECT_EQ(Parsed(spent[0].json).Find("value")->AsInt64(), 3);

    Analytics::Resources::Earn("level_win", "coins", 7);
    RunFor(1.05);
    const std::vector<SentEvent> later = Plugin().Events("earn_virtual_currency");
    ASSERT_EQ(later.size(), 4u) << "a new second starts a new event";
    EXPECT_EQ(Parsed(later[3].json).Find("value")->AsInt64(), 7);
    EXPECT_EQ(Analytics::Resources::PendingCount(), 0u);
}

TEST_F(AnalyticsTest, CurrencySumsWithinOneSecondStopAtTheIntegerLimit) {
    StartAll();
    const std::int32_t big = std::numeric_limits<std::int32_t>::max() - 10;
    Analytics::Resources::Earn("level_win", "coins", big);
    Analytics::Resources::Earn("level_win", "coins", big);
    RunFor(1.05);
    const std::vector<SentEvent> earned = Plugin().Events("earn_virtual_currency");
    ASSERT_EQ(earned.size(), 1u);
    EXPECT_EQ(Parsed(earned[0].json).Find("value")->AsInt64(), std::numeric_limits<std::int32_t>::max());
}

TEST_F(AnalyticsTest, CrossPromotionAndRatingEventsCarryTheirParameters) {
    StartAll();
    Analytics::Ad::Cross::Show("Robot Racer 2");
    Analytics::Ad::Cross::Clicked("Best \"Game\"", P::Yandex);
    Analytics::RateUs(4);

    const std::vector<SentEvent> shown = Plugin().Events("ad_cross_show");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(Keys(shown[0].json), (std::vector<std::string>{"id", "session_number", "session_time", "internet"}));
    EXPECT_EQ(Parsed(shown[0].json).Find("id")->AsString(), "robotracer2");
    const std::vector<SentEvent> clicked = Plugin().Events("ad_cross_click");
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0].providers, "yandex");
    EXPECT_EQ(Parsed(clicked[0].json).Find("id")->AsString(), "best\"game\"");
    const std::vector<SentEvent> rated = Plugin().Events("rate_us");
    ASSERT_EQ(rated.size(), 1u);
    EXPECT_EQ(rated[0].providers, "firebase,yandex");
    EXPECT_EQ(rated[0].json, R"({"rate_result":4})");
}

TEST_F(AnalyticsTest, UserPropertiesAndDefaultParametersGoStraightToThePlugin) {
    Analytics::SessionNumberSource = [] { return 2; };
    StartAll();
    eng::LogCapture log;
    Analytics::SetUserProperty("market", "google");
    Design::UpdateDefaultParams();

    const std::vector<PluginCall> properties = Plugin().Calls("setUserProperty");
    ASSERT_EQ(properties.size(), 1u);
    EXPECT_EQ(properties[0].args, (std::vector<std::string>{"market", "google"}));
    EXPECT_TRUE(log.Contains(eng::LogLevel::Info, "[Analytics] SetUserProperty market : google"));
    const std::vector<PluginCall> defaults = Plugin().Calls("updateDefaultParams");
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_EQ(defaults[0].args[0], R"({"session_number":2,"session_time":0,"internet":"Online"})");
}

TEST_F(AnalyticsTest, InitialisationRegistersTheLoaderStepsOnce) {
    StartAll();
    Analytics::Initialize();
    ASSERT_EQ(Loader::PreloadActions().size(), 1u);
    EXPECT_EQ(Loader::PreloadActions()[0].order, 10);
    ASSERT_EQ(Loader::PostloadActions().size(), 1u);
    EXPECT_EQ(Loader::PostloadActions()[0].order, 80);
}

} // namespace
} // namespace Infrastructure::testing
