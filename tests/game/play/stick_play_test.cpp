// The robot played through the touch stick in a packaged campaign level: pointer events go through
// the input queue and the UI event system to the joystick, the robot moves on the physics step, and
// every scene node keeps a finite pose.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/input_script.h"
#include "framework/ui/game_manager.h"
#include "framework/ui/game_state.h"
#include "game/play/player.h"
#include "tests/game/play/play_harness.h"

namespace Orra::testing {
namespace {

// Kitchen_1 has two rooms joined by a 5 m opening in the wall at x = -0.5 (z from -2.5 to 2.5).
// The robot starts in the south-west corner of the west room, at (-7.5, -5); the inner faces of the
// west and south walls lie at x = -9 and z = -6.5.
constexpr const char* kLevel = "Kitchen_1";
constexpr float kWestWallFace = -9.0f;
constexpr float kSouthWallFace = -6.5f;
// The robot template's collider radius, and how far a hard push may squeeze it into a wall for a
// step before the contact pushes it back out (a few centimetres at four ranges).
constexpr float kRobotRadius = 0.4f;
constexpr float kMostSunk = 0.15f;

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) {
        out += "\n  " + l;
    }
    return out;
}

float Horizontal(eng::Vector3 a, eng::Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Degrees between the facings of two rotations.
float FacingChange(eng::Quaternion a, eng::Quaternion b) {
    const eng::Vector3 fa = a * eng::Vector3::Forward();
    const eng::Vector3 fb = b * eng::Vector3::Forward();
    const float cosine = std::clamp(fa.x * fb.x + fa.y * fb.y + fa.z * fb.z, -1.0f, 1.0f);
    return std::acos(cosine) * 180.0f / 3.14159265f;
}

TEST(StickPlay, TheRobotDrivesAroundTheWallIntoTheOtherRoom) {
    PlayHarness play;
    play.StartLevel(kLevel);
    const eng::Vector3 start = play.Pose().position;
    // Straight east the dividing wall is in the way: only the opening further north leads there.
    const eng::Vector3 target{3, 0, -4};
    ASSERT_TRUE(play.DriveTo(target, 0.5f, 15))
        << "stuck at (" << play.Pose().position.x << ", " << play.Pose().position.z << ")";
    const eng::Vector3 end = play.Pose().position;
    EXPECT_LT(Horizontal(end, target), 0.5f + 0.3f) << "released near the target";
    EXPECT_GT(end.x, 0) << "in the east room";
    EXPECT_GT(Horizontal(end, start), 8.0f);
    EXPECT_NEAR(end.y, start.y, 0.1f) << "stays on the floor";
    EXPECT_EQ(play.FirstNonFinitePose(), "");
    EXPECT_TRUE(play.Problems().empty()) << Joined(play.Problems());
}

TEST(StickPlay, PushedIntoWallsTheRobotNeitherPassesThroughNorJitters) {
    struct Case {
        const char* name;
        float degrees;  // push direction: 0 is world +X, 90 is +Z
        float strength; // stick deflection in ranges; past 1 is a finger dragged beyond the rim
        bool west;      // ends against the west wall
        bool south;     // ends against the south wall
        bool headOn;    // blocked in every direction it pushes, so it must come to rest
    };
    const Case cases[] = {
        {"west wall head on", 180, 1, true, false, true},
        {"west wall at 30 degrees", 150, 1, true, false, false},
        {"south wall head on", 270, 1, false, true, true},
        {"south wall at 20 degrees", 290, 1, false, true, false},
        {"into the corner", 225, 1, true, true, true},
        {"west wall, a drag four ranges long", 180, 4, true, false, true},
        {"corner, a drag four ranges long", 235, 4, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayHarness play;
        play.StartLevel(kLevel);
        const float radians = c.degrees * 3.14159265f / 180.0f;
        const eng::Vector2 push{std::cos(radians) * c.strength, std::sin(radians) * c.strength};
        play.PressStick();
        play.Frames(1);
        play.PushStick(push);
        float minX = play.Pose().position.x;
        float minZ = play.Pose().position.z;
        std::vector<RobotPose> last;
        // Two seconds of push: the robot crosses the 1.5 m to the walls in well under one.
        for (int frame = 0; frame < 120; ++frame) {
            play.Frames(1);
            const RobotPose pose = play.Pose();
            minX = std::min(minX, pose.position.x);
            minZ = std::min(minZ, pose.position.z);
            if (frame >= 90) {
                last.push_back(pose);
            }
        }
        EXPECT_GT(minX, kWestWallFace + kRobotRadius - kMostSunk) << "into or through the west wall";
        EXPECT_GT(minZ, kSouthWallFace + kRobotRadius - kMostSunk) << "into or through the south wall";
        const eng::Vector3 end = last.back().position;
        if (c.west) {
            EXPECT_LT(end.x, kWestWallFace + kRobotRadius + 0.02f) << "short of the west wall";
        }
        if (c.south) {
            EXPECT_LT(end.z, kSouthWallFace + kRobotRadius + 0.02f) << "short of the south wall";
        }
        // Resting against the wall: nothing moves toward or away from it from one frame to the next.
        float normalStep = 0;
        float step = 0;
        float turn = 0;
        for (std::size_t i = 1; i < last.size(); ++i) {
            const eng::Vector3 d = last[i].position - last[i - 1].position;
            normalStep = std::max({normalStep, c.west ? std::fabs(d.x) : 0.0f, c.south ? std::fabs(d.z) : 0.0f});
            step = std::max(step, std::hypot(d.x, d.z));
            turn = std::max(turn, FacingChange(last[i - 1].rotation, last[i].rotation));
        }
        EXPECT_LT(normalStep, 1e-3f) << "jitters against the wall";
        if (c.headOn) {
            EXPECT_LT(step, 1e-3f) << "does not settle";
        }
        EXPECT_LT(turn, 0.5f) << "degrees per frame: the contact must not twist the robot";
        play.ReleaseStick();
        play.Frames(1);
        EXPECT_EQ(play.FirstNonFinitePose(), "");
        EXPECT_TRUE(play.Problems().empty()) << Joined(play.Problems());
    }
}

TEST(StickPlay, ReleasingTheStickStopsTheRobotWithinAShortDistance) {
    PlayHarness play;
    play.StartLevel(kLevel);
    // North from the start, at full deflection, for 0.7 s: top speed, short of the table ahead.
    play.PressStick();
    play.Frames(1);
    play.PushStick({0, 1});
    play.Seconds(0.7);
    const eng::Vector3 moving = play.Pose().position;
    play.Frames(1);
    const float speed = Horizontal(play.Pose().position, moving) / static_cast<float>(play.FrameSeconds());
    EXPECT_GT(speed, 2.5f) << "m/s before the release";
    const eng::Vector3 released = play.Pose().position;
    play.ReleaseStick();
    play.Seconds(1);
    const eng::Vector3 stopped = play.Pose().position;
    EXPECT_LT(Horizontal(stopped, released), 1.0f) << "the coast after the release";
    play.Frames(1);
    EXPECT_LT(Horizontal(play.Pose().position, stopped), 1e-3f) << "at rest a second later";
    EXPECT_FLOAT_EQ(play.Robot().MovePower(), 0);
}

// The finger dragged out and back onto the point it pressed: a stick deflection of zero (to the
// rounding of the canvas arithmetic), which has no direction to turn the robot toward.
TEST(StickPlay, AFingerBackOnThePressPointLeavesTheRobotStanding) {
    PlayHarness play;
    play.StartLevel(kLevel);
    const eng::Vector3 start = play.Pose().position;
    play.PressStick();
    play.Frames(1);
    play.PushStick({0.8f, 0}); // past the drag threshold, so the stick follows the finger
    play.Frames(1);
    play.PushStick({0, 0});
    play.Seconds(1);
    EXPECT_EQ(play.FirstNonFinitePose(), "");
    EXPECT_FLOAT_EQ(play.Robot().MovePower(), 0);
    EXPECT_LT(Horizontal(play.Pose().position, start), 0.05f) << "one frame of push, then standing";
    play.ReleaseStick();
    play.Frames(1);
    EXPECT_EQ(play.FirstNonFinitePose(), "");
}

// The back key goes through the same queue as the pointer and reaches the screen on top while the
// level plays; the stick is not touched by it.
TEST(StickPlay, TheBackKeyReachesTheScreenOnTopDuringPlay) {
    PlayHarness play;
    play.StartLevel(kLevel);
    std::vector<std::string> tops;
    Torvik::GameManager::OnBackButton().SubscribeForever(
        [&tops](Torvik::GameState* top) { tops.push_back(top != nullptr ? top->SceneObject().Name() : "none"); });
    const eng::Vector3 start = play.Pose().position;
    play.BackKey();
    play.Frames(1);
    EXPECT_EQ(tops, std::vector<std::string>{"State_Main"});
    play.Frames(5);
    EXPECT_EQ(tops.size(), 1u) << "one press, one back action";
    EXPECT_LT(Horizontal(play.Pose().position, start), 1e-3f);
}

// A drive recorded as `--record-input` records it, written out and read back, replayed in a new
// session as `--input-script` feeds it: the robot ends in the same pose, bit for bit, and the game
// reported the same analytics.
TEST(StickPlay, ARecordedDriveReplaysToTheSamePose) {
    orra::app::InputRecorder recorder;
    RobotPose driven;
    std::int64_t frames = 0;
    std::vector<std::string> analytics;
    {
        PlayHarness play;
        play.Record(&recorder);
        play.StartLevel(kLevel);
        ASSERT_TRUE(play.DriveTo({-4, 0, -1}, 0.5f, 5));
        play.PushStick({-0.6f, 0.5f});
        play.Seconds(0.5);
        play.ReleaseStick();
        play.Seconds(0.5);
        driven = play.Pose();
        frames = play.FramesRun();
        analytics = play.AnalyticsLines();
    }
    ASSERT_GT(recorder.Script().inputs.size(), 30u) << "a press, a move for every frame of the drive, a release";
    auto script = orra::app::ParseInputScript(orra::app::WriteInputScript(recorder.Script()));
    ASSERT_TRUE(script) << script.Message();
    orra::app::InputScriptPlayer player(std::move(*script));

    PlayHarness play;
    play.Replay(&player);
    play.StartLevel(kLevel);
    ASSERT_LT(play.FramesRun(), frames);
    play.Frames(static_cast<int>(frames - play.FramesRun()));
    EXPECT_TRUE(player.Finished());
    const RobotPose replayed = play.Pose();
    EXPECT_EQ(replayed.position.x, driven.position.x);
    EXPECT_EQ(replayed.position.z, driven.position.z);
    EXPECT_EQ(replayed.rotation.y, driven.rotation.y);
    EXPECT_EQ(replayed.rotation.w, driven.rotation.w);
    EXPECT_EQ(play.AnalyticsLines(), analytics);
    EXPECT_FALSE(analytics.empty());
}

} // namespace
} // namespace Orra::testing
