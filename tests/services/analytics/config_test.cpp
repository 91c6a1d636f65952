// The infrastructure configuration asset and the persistent debug-mode switch.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/config/app_info.h"
#include "platform/storage/preferences.h"
#include "platform/testing/world_fixture.h"
#include "services/analytics/config.h"

namespace Infrastructure {
namespace {

class InfrastructureConfigTest : public eng::testing::WorldTest {
protected:
    // Records what debug mode switched.
    void InstallHooks() {
        DebugModeHooks& h = Config::Hooks();
        h.setConsoleEnabled = [this](bool on) { console.push_back(on); };
        h.setBanner = [this](bool shown) { banner.push_back(shown); };
        h.setConsoleDisplayInfo = [this](std::function<std::string(const std::string&)> f) {
            displayInfo = std::move(f);
        };
        h.consoleDeviceIdText = [] { return std::string("ABCD EF01"); };
    }
    std::vector<bool> console;
    std::vector<bool> banner;
    std::function<std::string(const std::string&)> displayInfo;
};

TEST_F(InfrastructureConfigTest, ThePackagedAssetLoadsUnderItsOwnName) {
    Config& config = Config::Instance();
    EXPECT_EQ(config.Name(), "InfrastructureConfig");
    EXPECT_EQ(Config::Version, "19.6.2");
    EXPECT_EQ(config.version, 1);
    EXPECT_EQ(Config::Update().mode, Model::Update::Mode::Null);
    EXPECT_FLOAT_EQ(Config::AdPlaces().bannerHeight, 0.075f);
    ASSERT_FALSE(Config::Notifications().items.empty());
    for (const Model::Notifications::Item& item : Config::Notifications().items) {
        EXPECT_GT(item.delaySeconds, 0);
        for (const std::string& text : item.texts) {
            EXPECT_NE(text.find('|'), std::string::npos) << "a title, a bar and a message: " << text;
        }
    }
}

TEST_F(InfrastructureConfigTest, DebugModeOnShowsTheConsoleHidesTheBannerAndSurvivesARestart) {
    InstallHooks();
    EXPECT_FALSE(Config::DebugMode());
    Config::SetDebugMode(true);
    EXPECT_EQ(console, std::vector<bool>{true});
    EXPECT_EQ(banner, std::vector<bool>{false});
    EXPECT_EQ(eng::Preferences::Current().GetInt("FoundationConfigs.DebugMode", -1), 1);

    eng::Preferences::ResetForTests(); // a new run reads the stored file
    EXPECT_TRUE(Config::DebugMode());

    Config::SetDebugMode(false);
    EXPECT_EQ(console, (std::vector<bool>{true, false}));
    EXPECT_EQ(banner, std::vector<bool>{false}) << "switching off leaves the banner alone";
    EXPECT_EQ(eng::Preferences::Current().GetInt("FoundationConfigs.DebugMode", -1), 0);
}

TEST_F(InfrastructureConfigTest, LoadingTheAssetReappliesAStoredDebugModeAndGivesTheConsoleItsInfo) {
    eng::Preferences::Current().SetInt("FoundationConfigs.DebugMode", 3); // any value above 0 is on
    InstallHooks();
    Config::Instance();
    EXPECT_EQ(console, std::vector<bool>{true});
    EXPECT_EQ(banner, std::vector<bool>{false});
    ASSERT_TRUE(displayInfo);
    EXPECT_EQ(displayInfo("ignored"), "Ver: " + Torvik::AppInfo::Current().version + "\nId: ABCD EF01");
}

TEST_F(InfrastructureConfigTest, WithDebugModeOffLoadingTheAssetSwitchesNothing) {
    InstallHooks();
    Config::Instance();
    EXPECT_TRUE(console.empty());
    EXPECT_TRUE(banner.empty());
}

} // namespace
} // namespace Infrastructure
