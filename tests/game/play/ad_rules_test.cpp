// The game's rules for advertisements: the places chosen by the level's mode, the end-of-level
// interval, and the mid-level interstitial's clock, on the recording plug-in whose close answers
// come from a worker thread.
#include "game/play/ad_rules.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "framework/ui/game_manager.h"
#include "framework/ui/popup_confirm.h"
#include "game/config/play_info.h"
#include "game/play/player.h"
#include "game/play/screen_joystick.h"
#include "game/screens/result_screens.h"
#include "platform/core/time.h"
#include "platform/native/simulated_plugin.h"
#include "platform/testing/recording_plugin.h"
#include "platform/ui/button.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/rect_transform.h"
#include "services/ads/ad.h"
#include "services/profile/profile.h"
#include "tests/game/config/profile_fixture.h"
#include "tests/game/play/play_harness.h"
#include "widgets/ui_juicy_button.h"

namespace Orra::testing {
namespace {

using Mode = Info::Level::Mode;

// Reads what the rules asked of the recording plug-in and plays the plug-in's part when an
// advertisement closes. The mode, the configuration and the time scale are shared state, so each
// test sets what it relies on.
class AdRulesTest : public ProfileWorldTest {
protected:
    // The cast to a reference throws std::bad_cast if another plug-in is current, so a wrong setup
    // fails here and not in a later check. The calls made while the profile world was set up are
    // then cleared.
    AdRulesTest() : recorder_(dynamic_cast<eng::testing::RecordingPlugin&>(eng::NativePlugin::Current())) {
        recorder_.ClearCalls();
        PlayInfo::level.mode = Mode::Campaign;
    }
    // An open advertisement or a test's own pause sets the global time scale to 0; restoring it
    // here keeps a test that failed half-way from freezing the next one.
    ~AdRulesTest() override { eng::Time::SetTimeScale(1); }

    // Each entry is the kind and the place, as in "rewarded campaign_skip". at() throws when a
    // call carries fewer than two arguments, so a malformed call fails the test.
    std::vector<std::string> Shows() const {
        std::vector<std::string> out;
        for (const eng::testing::RecordedCall& call : recorder_.Calls("show")) {
            out.push_back(call.args.at(0) + " " + call.args.at(1));
        }
        return out;
    }
    void CloseFromPlugin(const std::string& json) {
        // Joining before Step() makes sure the answer has been sent when the frame runs, so
        // callers can check its effects as soon as this returns.
        std::thread worker([this, json] { EXPECT_TRUE(recorder_.Send("OnAdClosed", json)); });
        worker.join();
        Step();
    }

    eng::testing::RecordingPlugin& recorder_;
};

TEST_F(AdRulesTest, RewardedPlacesFollowTheLevelsModeAndABonusLevelHasNoSkip) {
    using Show = void (*)(Ad::RewardedCallback);
    const struct {
        const char* name;
        Show show;
        const char* campaign;
        const char* bonus; // empty: the mode has no place
        const char* challenge;
    } operations[] = {
        {"losing", &Ad::ShowLevelLosing, "campaign_losing", "bonus_losing", "challenge_losing"},
        {"skip", &Ad::ShowLevelSkip, "campaign_skip", "", "challenge_skip"},
        {"win claim", &Ad::ShowWinClaim, "campaign_win_claim", "bonus_win_claim", "challenge_win_claim"},
        {"lose claim", &Ad::ShowLoseClaim, "campaign_lose_claim", "bonus_lose_claim", "challenge_lose_claim"},
    };
    // Four operations in three modes, twelve passes, each with its own cleared record and an
    // advertisement that is closed before the next one.
    for (const auto& op : operations) {
        for (const Mode mode : {Mode::Campaign, Mode::Bonus, Mode::Challenging}) {
            const std::string expected =
                mode == Mode::Campaign ? op.campaign : (mode == Mode::Bonus ? op.bonus : op.challenge);
            SCOPED_TRACE(std::string(op.name) + " in " + std::string(Info::Level::ModeName(mode)));
            recorder_.ClearCalls();
            PlayInfo::level.mode = mode;
            std::vector<bool> results;
            // Collects every answer instead of keeping the last, so a callback that runs twice
            // fails the comparison with a single value.
            op.show([&](bool rewarded) { results.push_back(rewarded); });
            // Nothing was opened here, so there is nothing to close: the callback has already run
            // with false and time was not frozen.
            if (expected.empty()) {
                EXPECT_EQ(results, std::vector<bool>{false}) << "answered at once";
                EXPECT_TRUE(Shows().empty()) << "without asking the plug-in";
                EXPECT_EQ(eng::Time::TimeScale(), 1.0f);
                continue;
            }
            EXPECT_EQ(Shows(), std::vector<std::string>{"rewarded " + expected});
            CloseFromPlugin(R"({"displayed":"true","reward_earned":"true"})");
            EXPECT_EQ(results, std::vector<bool>{true});
        }
    }
}

TEST_F(AdRulesTest, TheEndOfLevelInterstitialShowsOnMultiplesOfItsIntervalAboveTheMinimumLevel) {
    const struct {
        int level, interval, minLevel;
        bool shows;
    } cases[] = {
        {12, 3, 10, true},  {13, 3, 10, false}, // not a multiple
        {9, 3, 10, false},                      // a multiple, below the minimum
        {10, 5, 10, false},                     // a multiple, at the minimum
        {12, 0, 10, false},                     // no interval yet: never, and no division by zero
    };
    // Both conditions have to hold: level 12 with interval 3 and minimum 10 shows, since 12 is a
    // multiple of 3 and greater than 10, while level 10 with interval 5 does not, since 10 is not
    // greater than 10.
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", every " + std::to_string(c.interval) + " above " +
                     std::to_string(c.minLevel));
        recorder_.ClearCalls();
        Infrastructure::Profile::SetLevel(c.level);
        Config::Gameplay().rcEndGameInterstitialInterval = c.interval;
        Config::Gameplay().rcInterstitialMinLevel = c.minLevel;
        Ad::ShowLevelEnd();
        EXPECT_EQ(Shows(),
                  c.shows ? std::vector<std::string>{"interstitial campaign_end"} : std::vector<std::string>{});
        // Closes the advertisement of a row that showed one, so the next row starts with none
        // open. It is sent in the other rows too, where nothing is waiting for it.
        CloseFromPlugin(R"({"displayed":"true","reward_earned":"false"})");
    }
    const struct {
        Mode mode;
        const char* place;
    } modes[] = {{Mode::Bonus, "interstitial bonus_end"}, {Mode::Challenging, "interstitial challenge_end"}};
    // The last row above left the interval at 0. These are the numbers of the first row, which
    // shows in the campaign, so what differs below is the mode and its place.
    Infrastructure::Profile::SetLevel(12);
    Config::Gameplay().rcEndGameInterstitialInterval = 3;
    Config::Gameplay().rcInterstitialMinLevel = 10;
    for (const auto& m : modes) {
        recorder_.ClearCalls();
        PlayInfo::level.mode = m.mode;
        Ad::ShowLevelEnd();
        EXPECT_EQ(Shows(), std::vector<std::string>{m.place});
        CloseFromPlugin(R"({"displayed":"true","reward_earned":"false"})");
    }
}

// A level above the minimum, an interstitial every 10 s, the fixed step 0.02 s at 60 frames a second.
class AdLogicTest : public AdRulesTest {
protected:
    static constexpr int kInterval = 10;

    AdLogicTest() {
        Config::Gameplay().rcMidGameInterstitialInterval = kInterval;
        Config::Gameplay().rcInterstitialMinLevel = 5;
        // One above the minimum of 5, because a level equal to the minimum does not qualify.
        Infrastructure::Profile::SetLevel(6);
    }
    static float Timer() { return AdLogic::Instance().timer; }
    // Frames until just past the interval on the fixed step.
    static int FramesToShow() {
        // With the fixed step of 0.02 s this is 10 / 0.02 = 500 frames, plus one to get past the
        // interval.
        return static_cast<int>(static_cast<float>(kInterval) / eng::Time::FixedDeltaTime()) + 1;
    }
};

TEST_F(AdLogicTest, CountsTheFixedStepOncePerFrameAndOnlyWhileChecking) {
    ASSERT_FLOAT_EQ(eng::Time::FixedDeltaTime(), 0.02f);
    Step(10);
    EXPECT_EQ(Timer(), 0.0f) << "off until the playing state starts it";
    AdLogic::StartChecking();
    Step(30, 1.0 / 60.0);
    EXPECT_NEAR(Timer(), 30 * 0.02f, 1e-4f) << "by the fixed step, not by the frame time (0.5 s)";
    // A frame of 1/20 s spans two and a half fixed steps, yet each frame adds one step: the 30
    // frames last 1.5 s and the timer gains 0.6 s, from 0.6 to 1.2.
    Step(30, 1.0 / 20.0);
    EXPECT_NEAR(Timer(), 60 * 0.02f, 1e-4f) << "slower frames count the same";
    eng::Time::SetTimeScale(0); // the pause popup
    Step(30);
    EXPECT_NEAR(Timer(), 60 * 0.02f, 1e-4f) << "a pause neither counts nor loses the count";
    eng::Time::SetTimeScale(1);
    // Stopping also clears the timer, so a later start counts from zero and does not resume.
    AdLogic::StopChecking();
    EXPECT_EQ(Timer(), 0.0f);
    Step(30);
    EXPECT_EQ(Timer(), 0.0f);
}

TEST_F(AdLogicTest, TheMinimumLevelHoldsBackTheInterstitial) {
    Infrastructure::Profile::SetLevel(5);
    AdLogic::StartChecking();
    // 1002 frames take the timer to about 20 s, twice the interval, without a show and without a
    // reset.
    Step(FramesToShow() * 2);
    EXPECT_TRUE(Shows().empty()) << "level 5 with minimum 5";
    EXPECT_GT(Timer(), static_cast<float>(kInterval)) << "the timer still counts";
    Infrastructure::Profile::SetLevel(6);
    // The timer is already past the interval, so a single frame is enough once the level
    // qualifies.
    Step();
    EXPECT_EQ(Shows().size(), 1u);
}

TEST_F(AdLogicTest, ShowsOncePerIntervalFreezesTimeAndReleasesTheStickOnClose) {
    ScreenJoystick::SetIsActive(true);
    ScreenJoystick& stick = ScreenJoystick::Instance();
    // Stands for a finger holding the stick when the advertisement opens; its release would go
    // unseen by the game.
    stick.PointerDown(eng::PointerEventData{});
    ASSERT_EQ(stick.CurrentState(), JoystickState::Down);
    PlayInfo::level.mode = Mode::Bonus; // the mid-level place is the campaign's in every mode

    AdLogic::StartChecking();
    // 499 frames, about 9.98 s and just short of the interval; the two frames after the check
    // carry the timer past it.
    Step(FramesToShow() - 2);
    EXPECT_TRUE(Shows().empty());
    Step(2);
    EXPECT_EQ(Shows(), std::vector<std::string>{"interstitial campaign_mid"});
    EXPECT_EQ(Timer(), 0.0f) << "reset on the show";
    EXPECT_EQ(eng::Time::TimeScale(), 0.0f);

    // Longer than an interval while it is open: no count, no second show over the first.
    Step(FramesToShow() * 2 + 7);
    EXPECT_EQ(Shows().size(), 1u);
    EXPECT_EQ(Timer(), 0.0f);
    EXPECT_EQ(stick.CurrentState(), JoystickState::Down);

    CloseFromPlugin(R"({"displayed":"true","reward_earned":"false"})");
    EXPECT_EQ(stick.CurrentState(), JoystickState::Up) << "the finger that held it is gone";
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f);
    Step(FramesToShow());
    EXPECT_EQ(Shows().size(), 2u) << "the next interval counts from the close";
    // An advertisement that closes without having been displayed has to give the time back as
    // well.
    CloseFromPlugin(R"({"displayed":"false","reward_earned":"false"})");
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f);
    // The stick is a shared instance, so it is switched off again for the tests that follow.
    ScreenJoystick::SetIsActive(false);
}

// A whole play on the simulated plug-in, headless (its advertisements close by themselves after
// their time): the robot dies, REVIVE is tapped on the second-chance popup, and the simulation file
// decides whether the rewarded advertisement fills.
class RevivePlay : public ::testing::TestWithParam<bool> {
protected:
    RevivePlay() {
        // One file per process: ctest runs the cases side by side.
        file_ =
            std::filesystem::temp_directory_path() / ("orra_revive_simulation_" + std::to_string(::getpid()) + ".json");
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before the plug-in is pointed at it.
        std::ofstream(file_, std::ios::trunc)
            << R"({"ads": {"rewarded": {"fill": )" << (GetParam() ? "true" : "false") << R"(, "showSeconds": 5}}})";
        eng::SimulatedPlugin::SetBehaviourFile(file_);
        // Made last, so that the play starts with the behaviour file already chosen.
        play_ = std::make_unique<PlayHarness>();
    }
    ~RevivePlay() override {
        // The play goes first because it may still use the plug-in; then the plug-in lets go of
        // the file, and the file is removed last.
        play_.reset();
        eng::SimulatedPlugin::SetBehaviourFile({});
        std::error_code ignored;
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not end the run from inside a destructor.
        std::filesystem::remove(file_, ignored);
    }
    // Taps `button` once its screen has been read (a second), as a person does.
    void TapAfterReading(const eng::Ref<eng::Button>& button) {
        // The reference is looked up after this second, not before, so a popup that closed
        // meanwhile is reported and not dereferenced.
        play_->Seconds(1);
        ASSERT_NE(button.Get(), nullptr);
        play_->Tap(*button.Get()->SceneObject().GetComponent<eng::RectTransform>());
    }
    template <class T>
    static T* Top() {
        // Gives null both when no popup is open and when the top one is of another type, so a
        // single check covers presence and kind.
        return dynamic_cast<T*>(Torvik::GameManager::CurrentPopup());
    }
    // Counts the log lines that contain the text; a line that holds it twice counts once.
    int LogCount(const std::string& text) const {
        int n = 0;
        for (const LoggedLine& line : play_->LogLines()) {
            n += line.text.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    std::filesystem::path file_;
    std::unique_ptr<PlayHarness> play_;
};

TEST_P(RevivePlay, TheRewardedAdvertisementDecidesTheSecondChanceOnce) {
    const bool fills = GetParam();
    Player* robot = &play_->StartFromMenu();
    robot->Damage(200, robot->Transform().Position()); // stand-in enemies do not attack yet
    play_->Frames(2);
    Popup_Prelose* prelose = Top<Popup_Prelose>();
    ASSERT_NE(prelose, nullptr);
    TapAfterReading(prelose->adButton->button);
    play_->Frames(2);
    EXPECT_EQ(LogCount("showing rewarded campaign_losing"), fills ? 1 : 0);
    // Well inside the 5 s of the advertisement, so a revival granted on opening and not on closing
    // would show here.
    play_->Seconds(2);
    EXPECT_TRUE(robot->IsDead()) << "nothing is granted while the advertisement shows";

    // With the 2 s above this makes 6 s, so a filled advertisement has closed by itself and its
    // answer has arrived.
    play_->Seconds(4); // past the advertisement's 5 s
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f);
    if (fills) {
        EXPECT_FALSE(robot->IsDead());
        EXPECT_EQ(LogCount("Player has been Revived"), 1);
        EXPECT_EQ(Top<Popup_Prelose>(), nullptr);
        return;
    }
    EXPECT_TRUE(robot->IsDead());
    auto* noAd = Top<Torvik::Popup_Confirm>();
    ASSERT_NE(noAd, nullptr) << "the player learns there was nothing to watch";
    TapAfterReading(noAd->okButton);
    play_->Frames(2);
    // Looked up again because the confirmation lay on top of it; finding it here shows that the
    // confirmation closed and the second chance survived.
    prelose = Top<Popup_Prelose>();
    ASSERT_NE(prelose, nullptr) << "the second chance stays until the player gives up";
    TapAfterReading(prelose->nothankButton);
    play_->Seconds(2);
    EXPECT_NE(dynamic_cast<State_Lose*>(Torvik::GameManager::CurrentState()), nullptr);
    EXPECT_EQ(LogCount("Player has been Revived"), 0);
}

// Bool() runs the play with false and with true, and the lambda turns the value into a readable
// test name.
INSTANTIATE_TEST_SUITE_P(Fill, RevivePlay, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Filled" : "NotFilled";
});

} // namespace
} // namespace Orra::testing
