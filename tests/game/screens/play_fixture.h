#pragma once
// A headless play with a UI system: the playground's small fixture levels (two campaign templates, a bonus one with a
// short countdown, a challenge one), the build's screen templates and string files (loaded), and helpers that find the
// open screens, press their buttons and read the analytics events sent.

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/ui/game_manager.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "game/screens/mode_logic.h"
#include "game/screens/play_screens.h"
#include "game/screens/state_main.h"
#include "game/screens/state_playing.h"
#include "platform/base/log.h"
#include "platform/core/time.h"
#include "platform/testing/recording_plugin.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"
#include "tests/game/play/level_fixture.h"
#include "tests/game/screens/phone_screen.h"
#include "text/local_kit.h"

namespace Orra::testing {

// Log lines containing a text, while the counter lives.
class LogCounter {
public:
    LogCounter() : token_(eng::Log::AddSink([this](const eng::LogMessage& m) { lines_.emplace_back(m.text); })) {}
    int Count(std::string_view text) const {
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                              [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

private:
    std::vector<std::string> lines_;
    eng::LogSinkToken token_;
};

// The members of a flat JSON object in order, each value as written ("\"x\"" or a number).
inline std::vector<std::pair<std::string, std::string>> Members(const std::string& json) {
    static const std::regex kMember(R"re("([^"]*)":("[^"]*"|[^,}]*))re");
    std::vector<std::pair<std::string, std::string>> out;
    for (std::sregex_iterator it(json.begin(), json.end(), kMember), end; it != end; ++it) {
        out.emplace_back((*it)[1], (*it)[2]);
    }
    return out;
}

class PlayTest : public LevelTest {
protected:
    static constexpr int kBonusSeconds = 2;

    PlayTest() {
        content_.Write("Levels/CampaignLevels/Fixture_2.json", FixtureLevel("Fixture_2", R"({"type": "LevelConfig"})"))
            .Write("Levels/BonusLevels/Bonus_1.json",
                   FixtureLevel("Bonus_1", R"({"type": "BonusLevelConfig", "fields": {"time": )" +
                                               std::to_string(kBonusSeconds) + "}}"))
            .Write("Levels/ChallengeLevels/Challenge_1.json",
                   FixtureLevel("Challenge_1", R"({"type": "LevelConfig"})"));
        for (const char* folder : {"States", Torvik::LocalKit::kFolder.data()}) {
            const std::filesystem::path copy = content_.Root() / folder;
            std::filesystem::create_directories(copy);
            for (const auto& entry : std::filesystem::directory_iterator(eng::Resources::Root() / folder)) {
                std::filesystem::copy_file(entry.path(), copy / entry.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
            }
        }
        Index();
        Torvik::LocalKit::OnRuntimeInitialize(); // the app's first start-up phase
    }
    ~PlayTest() override {
        eng::Time::SetTimeScale(1);
        // The screens go before the UI system does.
        World().ChangeScene("Empty");
        Step();
    }

    // ResetGame of the mode, then the frames of the delayed build.
    template <class Logic>
    void Prepare() {
        Logic::ResetGame();
        BuildFrames();
    }
    // Prepares and starts a level of the mode; the playing screen's set-up runs on the next frame.
    template <class Logic>
    State_Playing* Play() {
        Prepare<Logic>();
        EXPECT_TRUE(Logic::StartGame());
        Step();
        return Playing();
    }

    // The way a person starts: the main menu opens, prepares its level, and START is pressed once
    // the level is built.
    State_Playing* StartFromMenu() {
        Torvik::GameManager::OpenState<State_Main>(true);
        Step();
        BuildFrames();
        State_Main* menu = Current<State_Main>();
        EXPECT_NE(menu, nullptr);
        if (menu == nullptr) {
            return nullptr;
        }
        Click(menu->startButton);
        Step();
        return Playing();
    }

    // The screens on a phone-shaped overlay canvas, laid out as the app lays it out, so that pointer
    // taps reach their buttons.
    void PhoneCanvas() { UsePhoneCanvas(World()); }
    // A pointer press and release in the middle of the element, as a finger taps it.
    void Tap(const eng::Component* element) {
        TapCentre(element, [this] { Step(); });
    }

    void ClearEvents() { Plugin().Clear(); }

    // The last advertisement the plug-in was asked to show ("rewarded campaign_losing"), or "none".
    std::string LastAdShown() {
        const std::vector<eng::testing::RecordedCall> shows = Recorder().Calls("show");
        return shows.empty() ? "none" : shows.back().args.at(0) + " " + shows.back().args.at(1);
    }
    // The plug-in closes the open advertisement, answering from a thread of its own as on a device;
    // the answer reaches the game on the next frame.
    void CloseAd(bool displayed, bool rewardEarned) {
        const std::string json = std::string(R"({"displayed":")") + (displayed ? "true" : "false") +
                                 R"(","reward_earned":")" + (rewardEarned ? "true" : "false") + "\"}";
        std::thread plugin([json] { EXPECT_TRUE(Recorder().Send("OnAdClosed", json)); });
        plugin.join();
        Step();
    }
    static eng::testing::RecordingPlugin& Recorder() {
        return dynamic_cast<eng::testing::RecordingPlugin&>(eng::NativePlugin::Current());
    }

    static State_Playing* Playing() { return dynamic_cast<State_Playing*>(Torvik::GameManager::CurrentState()); }
    template <class T>
    static T* Current() {
        return dynamic_cast<T*>(Torvik::GameManager::CurrentState());
    }
    template <class T>
    static T* Popup() {
        return dynamic_cast<T*>(Torvik::GameManager::CurrentPopup());
    }
    static Player* Robot() { return PlayInfo::PlayerObject().Get(); }
    // What the manager does with the device's back key.
    static void BackKey() {
        if (Torvik::GameState* popup = Torvik::GameManager::CurrentPopup()) {
            popup->Back();
        } else if (Torvik::GameState* state = Torvik::GameManager::CurrentState()) {
            state->Back();
        }
    }
    static void Click(const eng::Ref<eng::Button>& button) {
        ASSERT_NE(button.Get(), nullptr);
        button.Get()->OnClick().Invoke();
    }
    // Kills the robot the way a hit does.
    static void Kill() {
        ASSERT_NE(Robot(), nullptr);
        Robot()->Damage(1000, Robot()->Transform().Position());
    }
    // Every enemy dead, then the robot in the exit elevator.
    static void ReachExit() {
        PlayInfo::stats.remainEnemy = 0;
        Playground::EndLevel();
    }

    eng::UiSystem ui_{World()};
};

} // namespace Orra::testing
