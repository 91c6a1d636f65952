// Every shipped level builds for play the way the playground builds it: the level copy named after
// its template, the robot at the player spawn, every enemy and the boss created, the markers gone,
// the exit registered, and nothing warned about on the way.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/modules.h"
#include "framework/http/resource_files.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "game/enemies/enemy.h"
#include "game/play/level_config.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "game/play/spawn_points.h"
#include "platform/base/log.h"
#include "platform/resources/resources.h"
#include "tests/game/config/profile_fixture.h"

namespace Orra {
namespace {

// Setup sits in the constructor, so it is done before a test body runs. Only EXPECT can be used
// here: gtest's ASSERT macros return from the function, which a constructor does not allow, so a
// failed Configure is recorded and the test still goes on.
class ShippedLevels : public testing::ProfileWorldTest {
protected:
    ShippedLevels() {
        orra::app::RegisterModules(eng::ComponentRegistry::Global());
        EXPECT_TRUE(eng::Resources::Configure());
    }
};

// Walks the folder of each mode, builds its levels one after another on the same Playground, and
// compares the scene that results with the counters PlayInfo kept.
TEST_F(ShippedLevels, EveryLevelOfEveryModeBuildsCompletely) {
    struct Mode {
        Info::Level::Mode mode;
        const char* folder;
        // A floor, not an exact count: new levels can be added freely, but an empty or misplaced
        // folder fails.
        std::size_t atLeast;
    };
    for (const Mode& m : {Mode{Info::Level::Mode::Campaign, "Levels/CampaignLevels", 5},
                          Mode{Info::Level::Mode::Bonus, "Levels/BonusLevels", 1},
                          Mode{Info::Level::Mode::Challenging, "Levels/ChallengeLevels", 2}}) {
        const auto files = Torvik::ResourceFiles::FindAll(m.folder, false);
        EXPECT_GE(files.size(), m.atLeast) << m.folder;
        // Only the first bonus level is ever played.
        const std::size_t played = m.mode == Info::Level::Mode::Bonus ? 1 : files.size();
        // The index doubles as the level number, so the order FindAll returns must be the order of
        // play; the name checks below fail otherwise.
        for (std::size_t i = 0; i < played; ++i) {
            const std::string& name = files[i].name;
            SCOPED_TRACE(files[i].path);
            if (m.mode == Info::Level::Mode::Campaign) {
                // Campaign levels count from 1 and challenge levels from 0: the file at index 0 is
                // campaign level 1 but challenge level 0.
                Profile::SetCampaignLevel(static_cast<int>(i) + 1);
            } else if (m.mode == Info::Level::Mode::Challenging) {
                Profile::SetCurrentChallengeLevel(static_cast<int>(i));
            }
            // Opened before the build and renewed for each level, so an entry is reported under
            // the level that caused it.
            eng::LogCapture log;
            PlayInfo::Reset();
            // Set after Reset, so nothing Reset does to the level data can undo it.
            PlayInfo::level.mode = m.mode;
            Playground& playground = Playground::Instance();
            // The instance is shared by all the iterations, so the previous level has to go before
            // the next is loaded.
            playground.Clear();
            playground.PreLoad();
            Step(4);

            LevelConfig* level = Playground::LevelConfig();
            // A null level ends the whole test, leaving later levels unchecked, because the lines
            // below dereference it.
            ASSERT_NE(level, nullptr);
            EXPECT_EQ(level->SceneObject().Name(), name);
            EXPECT_EQ(PlayInfo::level.name, name);
            EXPECT_NE(PlayInfo::PlayerObject().Get(), nullptr);
            EXPECT_EQ(Playground::State(), PlayingState::BeforeIdle);
            EXPECT_NE(Playground::Elevator(), nullptr);
            EXPECT_TRUE(level->SceneObject().GetComponentsInChildren<PlayerSpawnPoint>(true).empty());
            EXPECT_TRUE(level->SceneObject().GetComponentsInChildren<EnemySpawnPoint>(true).empty());
            EXPECT_TRUE(level->SceneObject().GetComponentsInChildren<BossFightSpawnPoint>(true).empty());

            const int enemies = static_cast<int>(level->SceneObject().GetComponentsInChildren<Enemy>().size());
            EXPECT_EQ(enemies, PlayInfo::stats.numberOfEnemyAtStartLevel);
            EXPECT_EQ(PlayInfo::stats.remainEnemy, PlayInfo::stats.numberOfEnemyAtStartLevel);
            // The starting dirt is 5 per enemy: a level with 4 enemies must begin at 20.
            EXPECT_EQ(PlayInfo::stats.enemyDirtyBase, 5 * enemies);
            EXPECT_GT(PlayInfo::stats.shreddedObjectAtStartLevel, 0);
            if (m.mode != Info::Level::Mode::Bonus) {
                EXPECT_GT(enemies, 0);
            }
            for (const auto& entry : log.Entries()) {
                EXPECT_EQ(entry.level, eng::LogLevel::Info) << entry.text;
            }
        }
    }
}

} // namespace
} // namespace Orra
