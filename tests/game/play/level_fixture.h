#pragma once
// The small content the playground tests build levels from: a robot, a melee and a ranged enemy, a
// boss, and one level (as a campaign and as a bonus template) with a player spawn, two enemy spawns
// (the first with a three-point path), a boss spawn with two stations, two active dirt pieces and an
// inactive one.

#include <string>

#include "app/modules.h"
#include "game/config/play_info.h"
#include "game/play/playground.h"
#include "platform/resources/component_registry.h"
#include "tests/game/config/profile_fixture.h"
#include "tests/game/content_fixture.h"

namespace Orra::testing {

// The level's children; `root` is the level root's component (LevelConfig or BonusLevelConfig).
inline std::string FixtureLevel(const std::string& name, const std::string& root) {
    return R"({"format": 1, "root": {"id": 1, "name": ")" + name + R"(", "components": [)" + root + R"(],
  "children": [
    {"id": 2, "name": "Dirt", "children": [
      {"id": 3, "name": "D1", "layer": "Shredded"},
      {"id": 4, "name": "D2", "layer": "Shredded"},
      {"id": 5, "name": "D3", "layer": "Shredded", "active": false}]},
    {"id": 10, "name": "Markers", "transform": {"position": [1, 0, 2]}, "children": [
      {"id": 11, "name": "PlayerSpawn", "transform": {"position": [0, 0, -3], "rotation": [0, 90, 0]},
       "components": [{"type": "PlayerSpawnPoint"}]},
      {"id": 12, "name": "Guard", "transform": {"position": [4, 0, 0], "rotation": [0, 180, 0]},
       "components": [{"type": "EnemySpawnPoint", "fields": {"enemyId": 0, "groupId": 1, "hasKey": true}},
                      {"type": "Spline", "fields": {"parts": 4}}],
       "children": [
         {"id": 13, "name": "P1", "transform": {"position": [1, 0, 0]}, "components": [{"type": "SplinePoint"}]},
         {"id": 14, "name": "P2", "transform": {"position": [2, 0, 1]}, "components": [{"type": "SplinePoint"}]},
         {"id": 15, "name": "P3", "transform": {"position": [3, 0, -1]}, "components": [{"type": "SplinePoint"}]}]},
      {"id": 16, "name": "Sniper", "transform": {"position": [-4, 0, 0]},
       "components": [{"type": "EnemySpawnPoint", "fields": {"enemyId": 1, "groupId": 2}}]},
      {"id": 17, "name": "BossSpawn", "components": [
        {"type": "BossFightSpawnPoint", "fields": {"bossFightId": 0, "points": [{"ref": 21}, {"ref": 22}]}}]}]},
    {"id": 20, "name": "BossStations", "children": [
      {"id": 21, "name": "S1", "transform": {"position": [6, 0, 6]}},
      {"id": 22, "name": "S2", "transform": {"position": [-6, 0, 6]}}]}]}})";
}

class LevelTest : public ProfileWorldTest {
protected:
    LevelTest() : content_(Headless().DataDir() / "content") {
        orra::app::RegisterModules(eng::ComponentRegistry::Global());
        content_.Template("Player/Robot_0", R"({"type": "Player"})", R"(, "layer": "Player")")
            .Template("Enemies/1_Melee", R"({"type": "MeleeEnemy"})")
            .Template("Enemies/2_Ranged", R"({"type": "RangeEnemy"})")
            .Template("BossFights/1_Boss", R"({"type": "BossFight"})")
            .Write("Levels/CampaignLevels/Fixture_1.json", FixtureLevel("Fixture_1", R"({"type": "LevelConfig"})"));
    }

    // Lists the content; call after the last file was written.
    void Index() { content_.Index(); }
    // What the mode logic does to prepare a level.
    void ResetGame(Info::Level::Mode mode = Info::Level::Mode::Campaign) {
        PlayInfo::Reset();
        PlayInfo::level.mode = mode;
        Playground::Instance().Clear();
        Playground::Instance().PreLoad();
    }
    // Enough frames for the delayed build.
    void BuildFrames() { Step(3); }

    ContentFixture content_;
};

} // namespace Orra::testing
