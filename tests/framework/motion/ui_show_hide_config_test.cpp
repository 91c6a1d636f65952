#include "framework/motion/ui_show_hide_config.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "motion_fixture.h"
#include "platform/base/log.h"

namespace motion_test {
namespace {

using Torvik::UiShowHideConfig;

TEST_F(MotionTest, PresetsWithoutAnIdAreNumberedAfterTheLargestAndLookupTakesTheFirstMatch) {
    WriteResource("Configs/UiShowHideConfig.json", R"({"configs":[
        {"name":"a"}, {"name":"b","id":5}, {"name":"c","id":-1}, {"name":"d","id":5}, {"name":"e","id":0}]})");

    std::vector<int> ids;
    for (const UiShowHideConfig::State& s : UiShowHideConfig::Instance().configs) {
        ids.push_back(s.id);
    }
    EXPECT_EQ(ids, (std::vector<int>{6, 5, 7, 5, 8}));

    const UiShowHideConfig::State fallback;
    EXPECT_EQ(UiShowHideConfig::GetStateById(5)->name, "b");
    EXPECT_EQ(UiShowHideConfig::GetStateById(7)->name, "c");
    EXPECT_EQ(UiShowHideConfig::GetStateById(42, &fallback), &fallback);
    EXPECT_EQ(UiShowHideConfig::GetStateById(0, &fallback), &fallback);
    EXPECT_EQ(UiShowHideConfig::GetStateById(-1), nullptr);
}

// The packaged presets: readable, reachable by distinct ids, and every motion begins exactly at its
// start pose and comes to rest exactly at its destination.
TEST_F(MotionTest, ShippedPresetsReadCleanlyAndEveryCurveRunsFromZeroToOne) {
    eng::Resources::SetRoot(RepositoryResources());
    std::vector<std::string> errors;
    eng::LogSinkToken sink = eng::Log::AddSink([&](const eng::LogMessage& m) {
        if (m.level == eng::LogLevel::Error) {
            errors.emplace_back(m.text);
        }
    });
    const std::vector<UiShowHideConfig::State>& presets = UiShowHideConfig::Instance().configs;
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_FALSE(presets.empty());

    std::set<int> ids;
    for (const UiShowHideConfig::State& s : presets) {
        SCOPED_TRACE(s.name);
        EXPECT_GT(s.id, 0);
        EXPECT_TRUE(ids.insert(s.id).second) << "duplicate id " << s.id;
        EXPECT_FALSE(s.name.empty());
        EXPECT_NEAR(s.curve.Evaluate(0), 0.0f, 1e-6f);
        EXPECT_NEAR(s.curve.Evaluate(1), 1.0f, 1e-6f);
    }
}

} // namespace
} // namespace motion_test
