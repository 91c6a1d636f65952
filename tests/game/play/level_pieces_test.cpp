// Level pieces without the robot: break sounds through a real level reset, and the decoration layout
// tool's count, placement and fixed random sequence.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/config/play_info.h"
#include "game/play/level_config.h"
#include "game/play/level_objects.h"
#include "game/play/playground.h"
#include "game/screens/mode_logic.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "tests/game/play/level_fixture.h"

namespace Orra {
namespace {

// Counts break sounds in the log while a level is played and reset, then checks how
// RoadDecoratives spaces copies along a path. The sound test goes through CampaignLogic::ResetGame
// and then BuildFrames, because a level appears only some frames after the reset. The layout tests
// call Layout on a made-up straight path and need no world. The last test runs Create on a real
// spline and looks at the objects it leaves under the holder.
class BreakSoundTest : public testing::LevelTest {
protected:
    BreakSoundTest() {
        // This has the same path as the level written by the LevelTest constructor, so it replaces
        // that file and must come before Index. VaseA has two materials, VaseB one, and Mute sets
        // none.
        content_.Write("Levels/CampaignLevels/Fixture_1.json", R"({"format": 1, "root": {"id": 1, "name": "Fixture_1",
  "components": [{"type": "LevelConfig"}],
  "children": [
    {"id": 2, "name": "PlayerSpawn", "components": [{"type": "PlayerSpawnPoint"}]},
    {"id": 3, "name": "VaseA", "components": [{"type": "ExplodableObject"},
      {"type": "ObjectSoundType", "fields": {"materialTypes": [4, 0]}}]},
    {"id": 4, "name": "VaseB", "components": [{"type": "ExplodableObject"},
      {"type": "ObjectSoundType", "fields": {"materialTypes": [4]}}]},
    {"id": 5, "name": "Mute", "components": [{"type": "ObjectSoundType"}]}]}})");
        Index();
    }
    // Looks the child up afresh in the current level, since a reset destroys the objects of the
    // old one. Gives null when no level is built or the name is not found.
    eng::SceneObject* LevelChild(const std::string& name) {
        LevelConfig* level = Playground::LevelConfig();
        eng::Transform* child = level != nullptr ? level->Transform().Find(name) : nullptr;
        return child != nullptr ? &child->SceneObject() : nullptr;
    }
    // The count runs from the start of the test and is never cleared, so later checks expect the
    // earlier breaks to be included.
    int Breaks() const {
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                              [](const std::string& l) { return l.starts_with("[ObjectSoundType]"); }));
    }

    std::vector<std::string> lines_;
    // Declared after lines_ because members are destroyed in reverse order: the sink stops before
    // the vector it writes to is gone.
    eng::LogSinkToken sink_ = eng::Log::AddSink([this](const eng::LogMessage& m) { lines_.emplace_back(m.text); });
};

TEST_F(BreakSoundTest, BreaksSoundDuringPlayButALevelResetDestroysTheOldLevelSilently) {
    CampaignLogic::ResetGame();
    BuildFrames();
    ASSERT_NE(LevelChild("VaseA"), nullptr);
    World().Destroy(LevelChild("VaseA"));
    World().Destroy(LevelChild("Mute"));
    Step();
    // Two objects were destroyed but one sound is expected: Mute has no material to sound.
    ASSERT_EQ(Breaks(), 1);
    EXPECT_NE(std::find(lines_.begin(), lines_.end(), "[ObjectSoundType] VaseA breaks: Glass"), lines_.end())
        << "the first material's sound";

    CampaignLogic::ResetGame(); // destroys the old level, VaseB still standing in it
    BuildFrames();
    EXPECT_EQ(Breaks(), 1) << "nothing breaks audibly while a level is cleaned";

    ASSERT_NE(LevelChild("VaseB"), nullptr);
    LevelChild("VaseB")->SetActive(false); // hidden by a shatter
    Step();
    World().Destroy(LevelChild("VaseB"));
    Step();
    // VaseA's 1 plus 1 for the new VaseB. It was both hidden and destroyed, so a sound for each
    // would have made 3.
    EXPECT_EQ(Breaks(), 2) << "the next level's breaks sound again, once each";
}

// A straight path along +Z from the origin, `length` long, up = +Y.
RoadDecoratives::Path Straight(float length) {
    // A path is a length and a function from a distance to a point with its directions. Here the
    // distance is simply Z, which makes expected positions easy to work out.
    return {length, [](float d) {
                return RoadDecoratives::PathPoint{{0, 0, d}, eng::Vector3::Forward(), eng::Vector3::Up()};
            }};
}

TEST(RoadDecorativesTest, TheCountRoundsHalvesToEvenAndMarginsAndChanceAreClamped) {
    struct Case {
        const char* name;
        float length, interval;
        eng::Vector2 margin;
        int chance;
        std::vector<float> distances;
    };
    // The margins come off the length, the rest is divided by the interval and rounded to a count,
    // and copies start after the first margin. With margins of 3 on a length of 10, 4 / 2 gives
    // two copies, at 3 and 5. Rounding halves up would turn 10 / 4 = 2.5 into three copies instead
    // of two. No copy lands on the far end: 6 / 2 gives 0, 2 and 4. The last interval would ask
    // for 2000 copies and gives none.
    const std::vector<Case> cases = {
        {"2.5 copies: 2", 10, 4, {0, 0}, 100, {0, 4}},
        {"3.5 copies: 4", 14, 4, {0, 0}, 100, {0, 4, 8, 12}},
        {"margins", 10, 2, {3, 3}, 100, {3, 5}},
        {"margins past the end", 10, 2, {20, 0}, 100, {}},
        {"no chance", 10, 2, {0, 0}, 0, {}},
        {"a chance over 100", 6, 2, {0, 0}, 150, {0, 2, 4}},
        {"an interval too small", 10, 0.005f, {0, 0}, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Layout works on a tool that belongs to no scene object; fields not set here keep their
        // defaults.
        RoadDecoratives tool;
        tool.distanceInterval = c.interval;
        tool.margin = c.margin;
        tool.randomChance = c.chance;
        std::vector<float> distances;
        for (const RoadDecoratives::Placement& p : tool.Layout(Straight(c.length))) {
            distances.push_back(p.distance);
        }
        EXPECT_EQ(distances, c.distances);
    }
}

TEST(RoadDecorativesTest, TheSameSeedGivesTheSameLayoutOnEveryCompiler) {
    // Reference values of the generator, worked out independently of this code base.
    DecorationRandom seven(7);
    std::vector<int> draws;
    draws.reserve(8);
    for (int i = 0; i < 8; ++i) {
        draws.push_back(seven.Range(0, 100));
    }
    EXPECT_EQ(draws, (std::vector<int>{9, 6, 45, 25, 60, 75, 44, 26}));
    DecorationRandom negative(-3);
    // Moves the generator on first, so the values below depend on how its state advances and not
    // only on how the seed is taken in.
    for (int i = 0; i < 4; ++i) {
        negative.Range(0, 100);
    }
    EXPECT_EQ(negative.Range(90, -90), 12) << "reversed bounds are swapped";
    EXPECT_EQ(negative.Range(5, 5), 5) << "an empty range draws nothing";
    EXPECT_EQ(negative.Range(-10, 10), -8);

    RoadDecoratives tool;
    tool.distanceInterval = 2;
    tool.margin = {1, 1};
    tool.randomSeed = 42;
    tool.randomChance = 50;
    tool.randomRotationFrom = {0, -30, 0};
    tool.randomRotationTo = {0, 30, 0};
    tool.offset = {1, 0.5f};
    const std::vector<RoadDecoratives::Placement> layout = tool.Layout(Straight(20));
    struct Expected {
        float distance;
        int yaw;
    };
    // The usable length is 20 - 2 = 18, so there are nine places, at 1, 3 and so on up to 17. The
    // 50 percent chance keeps these four. The yaws are whole degrees between -30 and 30, and a
    // changed number or order of draws would shift them.
    const std::vector<Expected> expected = {{1, 16}, {7, 25}, {13, 24}, {17, 3}};
    // The loop below indexes expected by the layout's size, so a mismatch has to stop the test
    // here.
    ASSERT_EQ(layout.size(), expected.size());
    for (std::size_t i = 0; i < layout.size(); ++i) {
        EXPECT_EQ(layout[i].distance, expected[i].distance);
        EXPECT_EQ(layout[i].extraDegrees.y, expected[i].yaw);
        EXPECT_EQ(layout[i].extraDegrees.x, 0);
        // Sideways along forward × up (here -X), and up by offset.y.
        EXPECT_NEAR(layout[i].position.x, -1, 1e-5f);
        EXPECT_NEAR(layout[i].position.y, 0.5f, 1e-5f);
    }
    // The same tool is run again: each Layout has to restart from the seed, not carry on where the
    // last one stopped.
    const std::vector<RoadDecoratives::Placement> again = tool.Layout(Straight(20));
    ASSERT_EQ(again.size(), layout.size());
    for (std::size_t i = 0; i < layout.size(); ++i) {
        EXPECT_EQ(again[i].distance, layout[i].distance);
        EXPECT_EQ(again[i].extraDegrees.y, layout[i].extraDegrees.y);
    }
}

class RoadDecorativesSceneTest : public testing::LevelTest {};

TEST_F(RoadDecorativesSceneTest, CreateLinesTheSplineAndReplacesWhatAnEarlierRunMade) {
    content_.Template("Props/Post", "");
    Index();
    eng::SceneObject* road = World().CreateObject("Road");
    auto* spline = road->AddComponent<Torvik::Spline>();
    // The second corner is repeated to give a piece of path with no length and so no direction of
    // its own.
    const std::vector<eng::Vector3> corners = {{0, 0, 0}, {0, 0, 4}, {0, 0, 4}, {3, 0, 4}};
    for (const eng::Vector3& at : corners) {
        eng::SceneObject* point = World().CreateObject("Point", &road->Transform());
        point->Transform().SetPosition(at);
        point->AddComponent<Torvik::SplinePoint>();
    }
    eng::SceneObject* holder = World().CreateObject("Decorations");
    auto* tool = holder->AddComponent<RoadDecoratives>();
    tool->spline = spline;
    tool->prefab = "Props/Post";
    tool->distanceInterval = 1;
    // The upper bound is not drawn, so this range gives 10 degrees whatever the seed, which the
    // facing check below relies on.
    tool->randomRotationFrom = {0, 10, 0};
    tool->randomRotationTo = {0, 11, 0};
    // 4 along +Z, 0 for the repeat and 3 along +X make 7.
    EXPECT_EQ(RoadDecoratives::PathOf(*spline).length, 7) << "the repeated corner adds nothing";

    tool->Create();
    tool->Create();
    Step();
    std::vector<eng::Vector3> at;
    for (const auto& child : holder->Children()) {
        at.push_back(child->Transform().Position());
    }
    // A length of 7 at interval 1 puts copies at 0 to 6. Two runs that added up would leave 14.
    ASSERT_EQ(at.size(), 7u) << "the first run's copies are gone";
    // Copy 5 is 5 along the path: 4 up to the corner, then 1 along +X, which is (1, 0, 4).
    EXPECT_NEAR(at[5].x, 1, 1e-4f) << "around the corner, along +X";
    EXPECT_NEAR(at[5].z, 4, 1e-4f);
    // Copy 1 is still on the first stretch, where the path faces +Z, so a yaw of 10 degrees turns
    // it to about (0.17, 0, 0.98).
    const eng::Vector3 facing = holder->Children()[1]->Transform().Forward();
    EXPECT_NEAR(facing.x, std::sin(10 * 3.14159265f / 180), 1e-4f) << "along the path, plus the drawn yaw";
    EXPECT_NEAR(facing.z, std::cos(10 * 3.14159265f / 180), 1e-4f);
}

} // namespace
} // namespace Orra
