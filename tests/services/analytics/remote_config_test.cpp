// The remote configuration: fetch retries on real time, typed lookups with defaults, the A/B user
// property and the bounded wait of postload step 80.

#include <clocale>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/time.h"
#include "services/loader/loader.h"
#include "tests/services/analytics/analytics_fixture.h"

namespace Infrastructure::testing {
namespace {

using RC = Analytics::RemoteConfig;

class RemoteConfigTest : public AnalyticsTest {
protected:
    // Runs the loader's whole sequence; returns the game time it took.
    double RunLoader(double maxSeconds = 20) {
        Loader::OnRuntimeInitialize();
        const double start = eng::Time::GetTime();
        for (int frame = 0; frame < maxSeconds * 50 && !Loader::LoadCompleted(); ++frame) {
            Step(1, 0.02);
        }
        EXPECT_TRUE(Loader::LoadCompleted());
        return eng::Time::GetTime() - start;
    }
    std::vector<double> FetchTimes() {
        std::vector<double> times;
        for (const PluginCall& c : Plugin().Calls("fetchRemoteConfig")) {
            times.push_back(c.realTime);
        }
        return times;
    }
};

TEST_F(RemoteConfigTest, TenFailuresMakeTenFetchesOneRealSecondApartThenFail) {
    for (int i = 0; i < 10; ++i) {
        Script().fetchAnswers.push_back(std::nullopt);
    }
    StartAll();
    eng::Time::SetTimeScale(0); // retries run on real time, also while the game is paused
    static_cast<void>(Analytics::PreloadFetch());
    RunFor(8.5, 0.02);
    EXPECT_EQ(RC::Status(), RC::State::Fetching) << "the state stays Fetching while retries remain";
    RunFor(5, 0.02);

    const std::vector<double> times = FetchTimes();
    ASSERT_EQ(times.size(), 10u);
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 1.0 - 1e-9);
        EXPECT_LE(times[i] - times[i - 1], 1.1) << "fetch " << i;
    }
    EXPECT_EQ(RC::Status(), RC::State::Failed);
    EXPECT_EQ(RC::Tries(), 10);
}

TEST_F(RemoteConfigTest, SuccessOnTheThirdTryIsReceivedAndStopsFetching) {
    Script().fetchAnswers = {std::nullopt, std::nullopt, std::string(R"({"no_coin":"1"})")};
    StartAll();
    eng::LogCapture log;
    static_cast<void>(Analytics::PreloadFetch());
    RunFor(10, 0.02);
    EXPECT_EQ(FetchTimes().size(), 3u);
    EXPECT_EQ(RC::Status(), RC::State::Received);
    EXPECT_TRUE(log.Contains("[Analytics] Remote config received :\n{\"no_coin\":\"1\"}"));
    EXPECT_TRUE(log.Contains("[Analytics] Failed to fetch remote config!"));
}

TEST_F(RemoteConfigTest, TypedLookupsAnswerTheDefaultForAnythingThatIsNotAValue) {
    Script().values = {{"abc", "abc"}, {"twelve", "12"},       {"padded", " 12 "}, {"fraction", "12.0"},
                       {"empty", ""},  {"null", std::nullopt}, {"tenth", "0.1"},   {"comma", "0,1"},
                       {"nan", "nan"}, {"name", "Robo"}};
    StartAll();
    struct IntCase {
        const char* key;
        int expected;
    };
    for (const IntCase& c : std::vector<IntCase>{
             {"abc", 5}, {"twelve", 12}, {"padded", 12}, {"fraction", 5}, {"empty", 5}, {"null", 5}, {"missing", 5}}) {
        EXPECT_EQ(RC::Get(c.key, 5), c.expected) << c.key;
    }
    EXPECT_EQ(Plugin().Calls("getRemoteConfigValue")[0].args, (std::vector<std::string>{"abc", "5"}));

    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // where it exists: a comma locale must not change parsing
    EXPECT_EQ(RC::Get("tenth", 0.5f), 0.1f);
    EXPECT_EQ(RC::Get("comma", 0.5f), 0.5f);
    EXPECT_EQ(RC::Get("nan", 0.5f), 0.5f);
    EXPECT_EQ(Plugin().Calls("getRemoteConfigValue").back().args[1], "0.5");
    std::setlocale(LC_ALL, previous.c_str());

    EXPECT_EQ(RC::Get("name", "none"), "Robo");
    EXPECT_EQ(RC::Get("empty", "none"), "") << "an empty answer is an answer";
    EXPECT_EQ(RC::Get("null", "none"), "none");
}

TEST_F(RemoteConfigTest, WithoutTheServiceEveryLookupAnswersItsDefault) {
    Script().remoteConfigPresent = false;
    StartAll();
    eng::LogCapture log;
    EXPECT_EQ(RC::Get("active_modes", "0,1"), "0,1");
    EXPECT_EQ(RC::Get("rateus_level", 7), 7);
    EXPECT_EQ(RC::Get("ad_banner_height", 0.075f), 0.075f);
    EXPECT_TRUE(log.Contains("[Analytics] GetRemoteConfigValue rateus_level : 7"));
    EXPECT_TRUE(Plugin().Calls("getRemoteConfigValue").empty());
}

TEST_F(RemoteConfigTest, TheAbTestPropertyIsSetOnlyWhenNameAndVariantAreBothGiven) {
    struct Case {
        std::optional<std::string> name;
        std::optional<std::string> variant;
        bool set;
    };
    StartAll();
    for (const Case& c : std::vector<Case>{
             {"onboarding", "B", true}, {"onboarding", "", false}, {"", "B", false}, {std::nullopt, "B", false}}) {
        Plugin().Clear();
        Script().values = {{"ab_test_name", c.name}, {"ab_test_variant", c.variant}};
        RC::OnReceived("{}");
        const std::vector<PluginCall> properties = Plugin().Calls("setUserProperty");
        if (c.set) {
            ASSERT_EQ(properties.size(), 1u);
            EXPECT_EQ(properties[0].args, (std::vector<std::string>{"onboarding_variant", "B"}));
        } else {
            EXPECT_TRUE(properties.empty()) << c.name.value_or("(null)") << "/" << c.variant.value_or("(null)");
        }
    }
    EXPECT_EQ(RC::Status(), RC::State::Received);
}

TEST_F(RemoteConfigTest, PostloadEightySetsTheFixedPropertiesAndWaitsThreeSecondsOfGameTimeAtMost) {
    StartAll(); // the fetch is never answered
    const double took = RunLoader();
    EXPECT_GE(took, 3.0 - 1e-6);
    EXPECT_LT(took, 3.2);
    ASSERT_EQ(FetchTimes().size(), 1u) << "preload 10 fetched";
    const std::vector<PluginCall> properties = Plugin().Calls("setUserProperty");
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[0].args, (std::vector<std::string>{"market", "google"}));
    EXPECT_EQ(properties[1].args, (std::vector<std::string>{"app_type", "standard"}));
    EXPECT_EQ(RC::Status(), RC::State::Fetching);
}

TEST_F(RemoteConfigTest, PostloadEightyEndsAsSoonAsTheConfigurationArrives) {
    StartAll();
    Loader::OnRuntimeInitialize();
    RunFor(2.0, 0.02);
    EXPECT_FALSE(Loader::LoadCompleted());
    // The plug-in answers from its own thread, two seconds in.
    std::thread answer([] { Nimbet::Proxy::ReceiveMessage("OnRemoteConfigFetched", R"({"default_mode":"0"})"); });
    answer.join();
    Step(3, 0.02);
    EXPECT_TRUE(Loader::LoadCompleted());
    EXPECT_EQ(RC::Status(), RC::State::Received);
}

TEST_F(RemoteConfigTest, PostloadEightyWaitsOnGameTimeNotRealTime) {
    StartAll();
    static_cast<void>(Analytics::PreloadFetch());
    eng::Task<> step = Analytics::PostloadUserProperties();
    eng::Time::SetTimeScale(0.5f);
    RunFor(5.5, 0.02);
    EXPECT_FALSE(step.IsDone()) << "2.75 s of game time";
    RunFor(0.6, 0.02);
    EXPECT_TRUE(step.IsDone());
}

} // namespace
} // namespace Infrastructure::testing
