#pragma once
// A whole game session for tests, played the way a person plays it: the packaged game scene with
// every module registered as the app does, the app's own back ends (headless display, Bullet physics,
// Recast/Detour navigation, the null audio device), the simulated native services on the manual
// clock, and frames of a delta the test chooses. Input goes through the engine's input queue, the
// path the window's event pump takes: pointer events reach the touch joystick through the UI event
// system, and the back key reaches the screens.
//
// Screen positions are pixels with the origin at the bottom left, as the input queue reads them.
// One harness at a time; it owns the process's statics (world, plug-in, storage folders) while it lives
// and resets them when it goes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/result.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace orra::app {
class Backends;
class InputRecorder;
class InputScriptPlayer;
} // namespace orra::app

namespace eng {
class RectTransform;
} // namespace eng

namespace Orra {
class Player;
class State_Main;
class ScreenJoystick;
} // namespace Orra

namespace Orra::testing {

struct PlayHarnessOptions {
    double frameSeconds = 1.0 / 60.0; // every frame advances game and real time by this much
    float fixedStepSeconds = 0.02f;   // the physics and FixedUpdate step
    std::uint64_t seed = 1;
    // After every frame, walk every scene object for a pose holding NaN or an infinity (see
    // FirstNonFinitePose); off for long runs that only want speed.
    bool checkPosesEveryFrame = true;
    // Draw every frame with the app's renderer (the SDL video driver decides where: "offscreen" needs
    // no display), so that Screenshot can take pictures; off, the display is the null one.
    bool render = false;
};

struct RobotPose {
    eng::Vector3 position;
    eng::Quaternion rotation;
};

struct LoggedLine {
    eng::LogLevel level;
    std::string text;
};

class PlayHarness {
public:
    explicit PlayHarness(PlayHarnessOptions options = {});
    ~PlayHarness();
    PlayHarness(const PlayHarness&) = delete;
    PlayHarness& operator=(const PlayHarness&) = delete;

    // Builds a packaged level ("Kitchen_1", or its path "Levels/CampaignLevels/Kitchen_1") and starts
    // playing it, the robot steered by the on-screen stick. This is the one place that knows how play
    // starts: today the playground is driven directly (play information, Clear, PreLoad, the delayed
    // Load, Playing), after the main menu opened as it does for a person. Throws std::runtime_error
    // for an unknown level, or when it is not built or has no robot within a few seconds.
    Player& StartLevel(const std::string& level);

    // The way a person starts: waits for the main menu and the level it prepares, then taps the menu's
    // START button and waits for the level to start (from the power-up level on, the power-up
    // selection is closed as the back key closes it, which starts the level as PLAY does). Throws
    // std::runtime_error when any of it does not happen within a few seconds of game time.
    Player& StartFromMenu();
    // Waits for the main menu and the level it prepares (the robot exists); throws after 10 s.
    State_Main& MenuReady();
    // A tap in the middle of a UI element of an overlay canvas: down in one frame, up in the next.
    void Tap(const eng::RectTransform& element);

    // The player closes the game and opens it again: the app's quit path (the world's quit hooks, the
    // preferences saved), every static reset, then a new session on the same data folder, so what the
    // game stored is read back as on a phone. The log and the analytics file carry on.
    void Restart();

    // Kills enemies with the blade, which takes an enemy on contact (the robot must be in Killer mode):
    // drives at the nearest living one, aimed at anew every half second as it walks its patrol or
    // chases, and backs off for another pass after touching one that still stands (an attacking melee
    // guard shrugs off its first three hits), until `count` more have died or 90 s of game time are
    // spent. True when that many died.
    bool KillEnemies(int count);

    // Frames of the configured delta.
    void Frames(int count);
    void Seconds(double seconds);
    double FrameSeconds() const { return options_.frameSeconds; }
    // Frames run since the harness started, numbered as the app numbers a run's frames (1 is the first).
    std::int64_t FramesRun() const { return framesRun_; }

    // From the next frame on, as `--input-script` and `--record-input` do: the script's inputs of each
    // frame are queued before it runs, and the recorder reads the input state each frame ran with.
    // Null stops either; both must outlive their use here.
    void Replay(orra::app::InputScriptPlayer* script) { script_ = script; }
    void Record(orra::app::InputRecorder* recorder) { recorder_ = recorder; }

    // Pointer input, queued for the next frame (the caller runs it).
    void Press(eng::Vector2 screen, int pointer = 0);
    void MoveTo(eng::Vector2 screen, int pointer = 0);
    void Release(eng::Vector2 screen, int pointer = 0);
    // A tap of the device's back key in the next frame.
    void BackKey();

    // The stick. Press is where a finger goes down on it (inside its touch area); a push is a
    // deflection in units of the stick's range, screen up being world +Z, and it holds until the next
    // push or the release. A push past the range (length > 1) is a finger dragged that far from the
    // press point: the stick then reads that length once, as a real finger's single fast drag does.
    eng::Vector2 StickPressPoint() const;
    float StickRangePixels() const;
    void PressStick();
    void PushStick(eng::Vector2 deflection);
    void ReleaseStick();

    // Closed-loop steering to `target` (world), as a player does with a thumb: the stick is pressed,
    // and every frame the finger is placed `strength` ranges from the press point toward the next
    // corner of the navigation path from the robot to the target (planned again every half second);
    // released on arrival, when the budget is spent or when the game switches the stick off during
    // the drive. True when the robot came within `radius` (horizontal distance) of the target within
    // `budgetSeconds` of game time.
    bool DriveTo(eng::Vector3 target, float radius = 0.5f, double budgetSeconds = 20, float strength = 0.9f);

    Player& Robot() const;
    RobotPose Pose() const;

    // Every scene object (both scenes, inactive ones too) whose local or world pose holds NaN or an
    // infinity, as "path/to/object: what"; empty when all are finite.
    std::vector<std::string> NonFinitePoses() const;
    // The first frame after which some pose was not finite, as "frame N: path/to/object: what" (the
    // first such object); empty while every frame so far ended with finite poses.
    const std::string& FirstNonFinitePose() const { return firstNonFinite_; }

    // The analytics calls the simulated plug-in wrote so far, one JSON line each.
    std::vector<std::string> AnalyticsLines() const;
    // Every log line written since the harness started (the plug-in's thread logs too).
    std::vector<LoggedLine> LogLines() const;
    // Log lines at warning or error level, as "warning: text".
    std::vector<std::string> Problems() const;

    const std::filesystem::path& DataDir() const { return dataDir_; }

    // A PNG of the last frame drawn, at `size` pixels (0 × 0: the surface's); needs `render`.
    eng::Result Screenshot(const std::filesystem::path& path, eng::Vector2Int size = {0, 0});

private:
    void Start();
    void TearDown();
    ScreenJoystick& Joystick() const;
    void ShowControls();
    void WaitForMainMenu();

    PlayHarnessOptions options_;
    std::filesystem::path root_;
    std::filesystem::path dataDir_;
    mutable std::mutex logMutex_;
    std::vector<LoggedLine> logLines_;
    eng::LogSinkToken logSink_;
    std::unique_ptr<orra::app::Backends> backends_;
    bool stickPressed_ = false;
    std::int64_t framesRun_ = 0;
    std::string firstNonFinite_;
    orra::app::InputScriptPlayer* script_ = nullptr;
    orra::app::InputRecorder* recorder_ = nullptr;
};

} // namespace Orra::testing
