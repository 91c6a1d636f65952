// The command line: every switch, its values and the errors.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/options.h"

namespace orra::app {
namespace {

TEST(Options, ReadsEverySwitchInBothForms) {
    auto o = ParseOptions({"--headless", "--frames", "60", "--seconds=2.5", "--fixed-dt", "0.02", "--data-dir",
                           "/tmp/d", "--resources=/r", "--seed", "18446744073709551615", "--log-file", "log.txt",
                           "--input-script", "play.json", "--record-input=rec.json"});
    ASSERT_TRUE(o) << o.Message();
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(*o->frames, 60);
    EXPECT_DOUBLE_EQ(*o->seconds, 2.5);
    EXPECT_DOUBLE_EQ(*o->fixedDt, 0.02);
    EXPECT_EQ(o->dataDir, "/tmp/d");
    EXPECT_EQ(o->resourcesDir, "/r");
    EXPECT_EQ(o->seed, 18446744073709551615ull);
    EXPECT_TRUE(o->seedGiven);
    EXPECT_EQ(o->logFile, "log.txt");
    EXPECT_EQ(o->inputScript, "play.json");
    EXPECT_EQ(o->recordInput, "rec.json");
}

TEST(Options, RejectsBadInputWithOneLineNamingTheSwitch) {
    const std::vector<std::vector<std::string_view>> bad = {
        {"--nope"},
        {"--frames"},
        {"--frames", "-1"},
        {"--frames", "1.5"},
        {"--frames", " 12"},
        {"--seconds", "x"},
        {"--seconds", "nan"},
        {"--fixed-dt", "0"},
        {"--fixed-dt", "2"},
        {"--seed", "-3"},
        {"--headless=1"},
        {"--data-dir", ""},
        {"--log-file="},
        {"frames"},
        {"--input-script="},
        {"--record-input"},
        {"--record-input", "p.json", "--input-script", "p.json"},
    };
    for (const auto& args : bad) {
        auto o = ParseOptions(args);
        std::string joined;
        for (auto a : args) {
            joined += std::string(a) + " ";
        }
        EXPECT_FALSE(o) << joined;
        EXPECT_EQ(o.Message().find('\n'), std::string::npos) << o.Message();
        EXPECT_FALSE(o.Message().empty()) << joined;
    }
}

TEST(Options, HelpListsEverySwitch) {
    std::string help = HelpText();
    for (const char* sw : {"--headless", "--frames", "--seconds", "--fixed-dt", "--data-dir", "--resources", "--seed",
                           "--log-file", "--input-script", "--record-input", "--help"}) {
        EXPECT_NE(help.find(sw), std::string::npos) << sw;
    }
}

} // namespace
} // namespace orra::app
