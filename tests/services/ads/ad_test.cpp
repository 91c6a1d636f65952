/*
 * Drives the advertisement code from the game's side and from the plug-in's side and checks what
 * each of them sees. A test calls Ad to show something, reads the request from the recording
 * plug-in, sends the close answer back through the bridge, and then looks at the callback, the
 * time scale and the popup. Time scale, popup and the hooks set on Ad are shared state outside the
 * test object, so the order of setting, showing and closing matters. The banner tests let a keeper
 * component run over simulated frames instead, and the backdrop test checks plain arithmetic
 * without a world.
 */
#include "services/ads/ad.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ui/game_manager.h"
#include "framework/ui/popup_confirm.h"
#include "platform/base/log.h"
#include "platform/core/time.h"
#include "platform/testing/recording_plugin.h"
#include "platform/ui/text.h"
#include "services/analytics/config.h"
#include "services/bridge/proxy.h"
#include "services/loader/loader.h"
#include "tests/framework/ui/ui_fixture.h"

namespace Infrastructure {
namespace {

using eng::LogCapture;
using eng::LogLevel;
using Place = Ad::Place;
using Type = Ad::Type;

// One valid place for each kind of full-screen advertisement. The type and name come back in the
// recorded text, as in "Ad.show(interstitial,level_end)", so renaming one means changing the
// expected strings too.
const Place kInterstitial(Type::Interstitial, "level_end");
const Place kRewarded(Type::Rewarded, "revive");

// Builds the plug-in's close answer. Both flags are JSON strings, not booleans: Closed("true",
// "false") gives {"displayed":"true","reward_earned":"false"}.
std::string Closed(const std::string& displayed, const std::string& rewardEarned) {
    return R"({"displayed":")" + displayed + R"(","reward_earned":")" + rewardEarned + R"("})";
}

// A screen manager with the authored confirmation popup, and the recording plug-in behind the
// bridge. The plug-in's answers are sent from a worker thread, as the device's plug-in sends them,
// and reach the ad code on the next frame through the bridge's queue.
class AdTest : public ui_test::UiTest {
protected:
    // The recording plug-in is installed in the initialiser, ahead of Proxy::Initialize in the
    // body, so it is already in place when the bridge starts.
    AdTest() : plugin_(eng::testing::RecordingPlugin::Install()) {
        CopyFromRepository("States/Popup_Confirm.json");
        CopyFromRepository("Configs/UiShowHideConfig.json");
        Torvik::GameManager::OpenState<ui_test::State_A>(true);
        Nimbet::Proxy::Initialize();
        Step();
    }
    // Tests leave the scale at other values, 0.5 for one, and it is global, so it is put back for
    // whichever test runs next.
    ~AdTest() override { eng::Time::SetTimeScale(1); }

    // Sends OnAdClosed from another thread, then runs the frame that hands it to the main thread.
    void CloseFromPlugin(const std::string& json) {
        // The join comes before the step, so the answer has been sent by the time the frame runs
        // and the test does not depend on thread timing.
        std::thread worker([this, json] { EXPECT_TRUE(plugin_.Send("OnAdClosed", json)); });
        worker.join();
        Step();
    }
    // The plug-in records other calls as well, so only show and hide on "Ad" are kept, in the
    // order they were made.
    std::vector<std::string> Shows() {
        std::vector<std::string> out;
        for (const eng::testing::RecordedCall& call : plugin_.Calls()) {
            if (call.object == "Ad" && (call.method == "show" || call.method == "hide")) {
                out.push_back(call.Text());
            }
        }
        return out;
    }
    // The text of the open confirmation popup, or none.
    static std::optional<std::string> NoAdPopupText() {
        // The cast gives null both when no popup is open and when the open one is of another
        // class, so either case reads as no text.
        auto* popup = dynamic_cast<Torvik::Popup_Confirm*>(Torvik::GameManager::CurrentPopup());
        if (popup == nullptr) {
            return std::nullopt;
        }
        return popup->descLabel->GetText();
    }

    // A reference to what Install returned; the fixture does not own it.
    eng::testing::RecordingPlugin& plugin_;
};

// Runs each row through the same cycle of show, wait, close, late second close. A rewarded
// callback reports whether the reward was earned, while an interstitial's callback has no
// argument, so its rows expect true simply to mean that it was called.
TEST_F(AdTest, TheCloseAnswerDecidesTheCallbackThePopupAndRestoresTheScaleInForceBefore) {
    const struct Case {
        const char* name;
        Type type;
        std::string answer;
        bool result;    // rewarded: what the callback receives
        bool noAdPopup; // the "no AD" popup opened
    } cases[] = {
        {"rewarded, earned", Type::Rewarded, Closed("true", "true"), true, false},
        {"rewarded, displayed but not earned", Type::Rewarded, Closed("true", "false"), false, true},
        {"rewarded, not displayed: nothing cached to fall back on", Type::Rewarded, Closed("false", "true"), false,
         true},
        {"rewarded, an answer that does not parse", Type::Rewarded, "{displayed", false, true},
        {"interstitial, displayed", Type::Interstitial, Closed("true", "false"), true, false},
        {"interstitial, not displayed", Type::Interstitial, Closed("false", "false"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through all the rows, so calls from the row before would otherwise
        // show up in Shows().
        plugin_.ClearCalls();
        // Deliberately not 1: code that restored a fixed 1 in place of the saved scale would fail.
        eng::Time::SetTimeScale(0.5f); // slow motion when the advertisement opens
        std::vector<bool> results;
        if (c.type == Type::Rewarded) {
            Ad::ShowRewarded(kRewarded, [&](bool rewarded) { results.push_back(rewarded); });
            EXPECT_EQ(Shows(), std::vector<std::string>{"Ad.show(rewarded,revive)"});
        } else {
            Ad::ShowInterstitial(kInterstitial, [&] { results.push_back(true); });
            EXPECT_EQ(Shows(), std::vector<std::string>{"Ad.show(interstitial,level_end)"});
        }
        EXPECT_TRUE(Ad::Showing());
        EXPECT_EQ(eng::Time::TimeScale(), 0.0f) << "game time stands still while it is open";
        Step(3);
        EXPECT_TRUE(results.empty()) << "nothing is answered before the plug-in closes it";

        CloseFromPlugin(c.answer);
        // Comparing the whole list checks the value and also that there was exactly one call.
        EXPECT_EQ(results, std::vector<bool>{c.result});
        EXPECT_EQ(eng::Time::TimeScale(), 0.5f);
        EXPECT_FALSE(Ad::Showing());
        EXPECT_EQ(NoAdPopupText(), c.noAdPopup ? std::optional<std::string>(Ad::kNoAdText) : std::nullopt);
        CloseFromPlugin(Closed("true", "true"));
        EXPECT_EQ(results.size(), 1u) << "a late second answer calls nobody";
        // Closes a popup this row may have opened; left open, it would be read as the next row's
        // result.
        Torvik::GameManager::ClosePopup(true);
        Step();
    }
}

// A refused request still gets its callback, at once, so its caller is not left waiting: the
// interstitial's is simply run and the rewarded one receives false.
TEST_F(AdTest, ASecondShowWhileOneIsOpenIsRefusedAndTheFirstScaleIsRestored) {
    eng::Time::SetTimeScale(1);
    std::vector<std::string> calls;
    Ad::ShowInterstitial(kInterstitial, [&] { calls.push_back("first"); });
    ASSERT_EQ(eng::Time::TimeScale(), 0.0f);
    // The mid-level check, say, asks for another one while time is frozen.
    Ad::ShowInterstitial(kInterstitial, [&] { calls.push_back("second"); });
    Ad::ShowRewarded(kRewarded, [&](bool rewarded) { calls.push_back(rewarded ? "third: yes" : "third: no"); });
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "third: no"})) << "refused at once";
    EXPECT_EQ(Shows().size(), 1u) << "the plug-in is asked once";
    EXPECT_EQ(eng::Time::TimeScale(), 0.0f);

    CloseFromPlugin(Closed("true", "false"));
    EXPECT_EQ(calls.back(), "first") << "the open one keeps its callback";
    EXPECT_EQ(calls.size(), 3u);
    // Had a refused request saved the scale, it would have saved the frozen 0 and the game would
    // stay stopped after closing.
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f) << "not the 0 in force when the refused one asked";
}

// Covers two kinds of refusal that end differently. A place of the wrong type logs an error and
// drops the callback; a refusal by the hook answers false and opens the popup. In neither case is
// the time scale left frozen.
TEST_F(AdTest, RefusedPlacesNeverReachThePlugin) {
    LogCapture log;
    int called = 0;
    Ad::ShowRewarded(kInterstitial, [&](bool) { ++called; });
    Ad::ShowInterstitial(kRewarded, [&] { ++called; });
    // A banner is no interstitial either, which makes the third of the errors counted below.
    Ad::ShowInterstitial(Place::Banner(), [&] { ++called; });
    EXPECT_EQ(called, 0) << "a place of the wrong type is an authoring error: no callback";
    EXPECT_EQ(log.Count(LogLevel::Error), 3u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Type mismatch on Ad.ShowRewarded("));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Type mismatch on Ad.ShowInterstitial("));

    // Lets every place through except the one named "revive", which is the rewarded place used
    // next.
    Ad::SetCanShow([](const Place& place) { return place.name != "revive"; });
    std::vector<bool> results;
    Ad::ShowRewarded(kRewarded, [&](bool rewarded) { results.push_back(rewarded); });
    EXPECT_EQ(results, std::vector<bool>{false}) << "the application's hook refuses with an answer";
    EXPECT_EQ(NoAdPopupText(), std::optional<std::string>(Ad::kNoAdText));
    EXPECT_TRUE(Shows().empty());
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f);
}

TEST_F(AdTest, TheFallbackIsAskedWhenNothingWasDisplayedAndTimeStaysFrozenUntilItAnswers) {
    // Holds the completion function that the fallback is handed, so the test decides when the
    // fallback finishes.
    std::function<void(bool, bool)> answer;
    int displays = 0;
    // The first function says whether the fallback is ready, the second starts it. Here starting
    // only counts the call and keeps the completion function, like a video that is still playing.
    Ad::SetFallback({[] { return true; },
                     [&](std::function<void(bool, bool)> done) {
                         ++displays;
                         answer = std::move(done);
                     }});
    EXPECT_TRUE(Ad::IsLoaded(Type::Rewarded)) << "the network is not ready, the fallback is";
    std::vector<bool> results;
    Ad::ShowRewarded(kRewarded, [&](bool rewarded) { results.push_back(rewarded); });
    // Not displayed, with a fallback ready: the request stays open, where without a fallback it
    // would have ended with false and the popup.
    CloseFromPlugin(Closed("false", "false"));
    ASSERT_EQ(displays, 1);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(eng::Time::TimeScale(), 0.0f) << "the fallback's video plays at time scale 0";
    answer(true, true);
    // A second completion with the opposite result must change nothing; the list below still holds
    // the single true.
    answer(true, false);
    EXPECT_EQ(results, std::vector<bool>{true}) << "watched to the end earns the reward, once";
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f);
    EXPECT_EQ(NoAdPopupText(), std::nullopt);
}

TEST_F(AdTest, TheBannerKeeperFollowsTheSwitchWithinATenthOfASecond) {
    eng::SceneObject* keeper = World().CreateObject("Ad.BannerKeeper");
    // Added by hand, so the keeper can be tested without running the loader that normally creates
    // it.
    keeper->AddComponent<Ad::BannerKeeper>();
    Step();
    EXPECT_TRUE(Shows().empty()) << "banners are off until loading completes";

    Ad::SetBanner(true);
    // One checking period plus a small margin, so the keeper has looked at the switch at least
    // once.
    RunFor(Ad::kBannerPeriodSeconds + 0.02);
    EXPECT_TRUE(Ad::BannerVisibility());
    RunFor(0.5);
    EXPECT_EQ(Shows(), std::vector<std::string>{"Ad.show(banner,main_banner)"}) << "asked once, by the keeper's name";

    Ad::SetBanner(false);
    RunFor(Ad::kBannerPeriodSeconds + 0.02);
    EXPECT_FALSE(Ad::BannerVisibility()) << "hidden within 0.1 s of real time";
    EXPECT_EQ(Shows().back(), "Ad.hide(banner)");

    Ad::SetBanner(true);
    // Set before another frame runs, so the keeper never sees the switch on without the refusing
    // hook.
    Ad::SetCanShow([](const Place& place) { return place.type != Type::Banner; });
    eng::Time::SetTimeScale(0); // an advertisement or the pause: the keeper counts real time
    RunFor(0.5);
    EXPECT_FALSE(Ad::BannerVisibility()) << "the application's hook keeps it hidden";
    // Clearing the hook is enough: the switch is still on, so the keeper shows the banner at its
    // next check, even with the time scale at 0.
    Ad::SetCanShow(nullptr);
    RunFor(Ad::kBannerPeriodSeconds + 0.02);
    EXPECT_TRUE(Ad::BannerVisibility());
    // Show, hide and show again; the half second under the refusing hook added no request.
    EXPECT_EQ(Shows().size(), 3u);
}

TEST_F(AdTest, LoadCompletionReadsTheRemoteBannerHeightClampedAndStartsTheKeeper) {
    // Set before Initialize and the loader run, so the value is there whenever the configuration
    // is read. It is text, as remote values arrive, and lies above the allowed maximum of 1.
    plugin_.SetAnswer("RemoteConfig.getRemoteConfigValue", std::optional<std::string>("3.5"));
    LogCapture log;
    Ad::Initialize();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Ad] Initialized "));
    Ad::SetBanner(true);
    Loader::OnRuntimeInitialize();
    // Bounded at 600 steps of 0.02 s, 12 simulated seconds, so a load that never completes fails
    // at the assertion below instead of hanging.
    for (int i = 0; i < 600 && !Loader::LoadCompleted(); ++i) {
        Step(1, 0.02);
    }
    ASSERT_TRUE(Loader::LoadCompleted());
    EXPECT_EQ(Config::AdPlaces().bannerHeight, 1.0f) << "a remote height above 1 is clamped";
    eng::SceneObject* keeper = World().FindObject("Ad.BannerKeeper");
    ASSERT_NE(keeper, nullptr);
    EXPECT_NE(keeper->GetComponent<Ad::BannerKeeper>(), nullptr);
    // The banner is first expected after the scene change, so a keeper destroyed with the old
    // scene would leave the list empty.
    World().ChangeScene("Next");
    RunFor(Ad::kBannerPeriodSeconds + 0.02);
    EXPECT_EQ(Shows(), std::vector<std::string>{"Ad.show(banner,main_banner)"}) << "the keeper outlives the scene";
}

// Needs no fixture, because the strip depends only on the three arguments. The fraction is limited
// to 0 to 1 before it is multiplied by the height, and the result is rounded to whole pixels.
TEST(AdBackdrop, CoversTheBottomStripOfTheScreenWithTheHeightClamped) {
    // NaN compares false with everything, so a pair of plain range checks would let it through; it
    // has a row of its own that expects height 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int width, height;
        float fraction;
        Ad::Strip strip;
    } cases[] = {
        {1920, 1080, 0.075f, {0, 0, 1920, 81}},  // 81 px up from the bottom edge (y up)
        {1080, 1920, 0.075f, {0, 0, 1080, 144}}, // portrait
        {540, 960, 0.0755f, {0, 0, 540, 72}},    // 72.48 rounds to 72
        {720, 1280, 0.0f, {0, 0, 720, 0}},       // no banner height
        {720, 1280, 1.5f, {0, 0, 720, 1280}},    // a remote value above 1 takes the whole screen
        {720, 1280, -0.2f, {0, 0, 720, 0}},      // below 0
        {720, 1280, nan, {0, 0, 720, 0}},        // not a number
    };
    for (const auto& c : cases) {
        // The rows have no names, so size and fraction identify the failing one.
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.fraction));
        EXPECT_EQ(Ad::BackdropStrip(c.width, c.height, c.fraction), c.strip);
    }
}

} // namespace
} // namespace Infrastructure
