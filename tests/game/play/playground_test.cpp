// The playground builds a level from its template, keeps the level's state and applies power-ups.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "game/enemies/enemy.h"
#include "game/play/level_config.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "game/play/screen_joystick.h"
#include "game/play/spawn_points.h"
#include "platform/base/log.h"
#include "tests/game/play/level_fixture.h"

namespace Orra {
namespace {

using testing::LevelTest;

// Compares each axis within 0.1 mm, which absorbs the rounding of chained parent transforms and
// rotations.
void ExpectNear(eng::Vector3 actual, eng::Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Log lines of one level while it lives.
class LogLines {
public:
    // The sink keeps a pointer to this object, so it must stay where it was built and not be
    // copied or moved. Only messages of exactly the given level are kept, not more severe ones,
    // and their text is copied into strings of its own.
    explicit LogLines(eng::LogLevel level)
        : token_(eng::Log::AddSink([this, level](const eng::LogMessage& m) {
              if (m.level == level) {
                  lines_.emplace_back(m.text);
              }
          })) {}
    // Matches part of a line, so tests can look for the telling words without fixing the whole
    // wording.
    bool Contains(std::string_view text) const {
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    // The order of the two members matters: the list exists before the sink is registered and, as
    // members are destroyed in reverse, it outlives the token.
    std::vector<std::string> lines_;
    eng::LogSinkToken token_;
};

class PlaygroundTest : public LevelTest {};

TEST_F(PlaygroundTest, ABuiltLevelCountsItsEnemiesAndDirtAndDropsItsSpawnPoints) {
    // The usual order in this suite: the content is indexed so that levels can be found, the reset
    // names the level and schedules its build, and the frames carry the clock past the delay.
    // Checks on the built level make sense only after the third call.
    Index();
    ResetGame();
    BuildFrames();

    LevelConfig* level = Playground::LevelConfig();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(PlayInfo::level.name, "Fixture_1");
    EXPECT_EQ(PlayInfo::stats.numberOfEnemyAtStartLevel, 3) << "two spawns and the boss";
    EXPECT_EQ(PlayInfo::stats.enemyDirtyBase, 15);
    EXPECT_EQ(PlayInfo::stats.shreddedObjectAtStartLevel, 2) << "the inactive piece does not count";
    EXPECT_EQ(PlayInfo::stats.remainEnemy, 3);
    EXPECT_EQ(Playground::State(), PlayingState::BeforeIdle);
    // The registry and the count differ on purpose: the count of 3 includes the boss and the
    // registry does not, so code that needs every enemy cannot rely on the registry alone.
    EXPECT_EQ(Enemy::AllAlive().size(), 2u) << "the two spawned ones; the boss is not in the registry";
    EXPECT_EQ(World().FindObjectsOfType<Enemy>(true).size(), 3u);
    EXPECT_TRUE(World().FindObjectsOfType<PlayerSpawnPoint>(true).empty());
    EXPECT_TRUE(World().FindObjectsOfType<EnemySpawnPoint>(true).empty());
    EXPECT_TRUE(World().FindObjectsOfType<BossFightSpawnPoint>(true).empty());

    // The robot stands on its marker (Markers at (1, 0, 2), the marker 3 m south of it, facing +X),
    // a child of the playground rather than of the level.
    Player* robot = PlayInfo::PlayerObject().Get();
    ASSERT_NE(robot, nullptr);
    ExpectNear(robot->Transform().Position(), {1, 0, -1});
    EXPECT_NEAR(robot->Transform().EulerAngles().y, 90, 1e-3);
    // As a child of the level the robot would share the lifetime of the level copy.
    EXPECT_EQ(robot->Transform().Parent(), &Playground::Instance().Transform());
    EXPECT_EQ(robot->Health(), 100);
}

TEST_F(PlaygroundTest, APatrolPathMovesIntoTheLevelWithItsPointsWhereTheyWere) {
    Index();
    ResetGame();
    BuildFrames();

    LevelConfig* level = Playground::LevelConfig();
    ASSERT_NE(level, nullptr);
    eng::SceneObject* path = level->SceneObject().FindChild("Path");
    ASSERT_NE(path, nullptr) << "one path, under the level copy";
    auto* spline = path->GetComponent<Torvik::Spline>();
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->parts, 4) << "the authored settings move along";
    // The guard stood at (5, 0, 2) turned by 180°: its local points (1,0,0), (2,0,1), (3,0,-1).
    const std::vector<Torvik::SplinePoint*> points = spline->Points();
    ASSERT_EQ(points.size(), 3u);
    // Turning by 180° flips the signs of x and z. The local point (1, 0, 0) becomes (-1, 0, 0),
    // and added to (5, 0, 2) gives (4, 0, 2). In the same way (2, 0, 1) lands on (3, 0, 1) and (3,
    // 0, -1) on (2, 0, 3).
    ExpectNear(points[0]->Transform().Position(), {4, 0, 2});
    ExpectNear(points[1]->Transform().Position(), {3, 0, 1});
    ExpectNear(points[2]->Transform().Position(), {2, 0, 3});
    ExpectNear(path->Transform().Position(), {5, 0, 2});

    std::vector<Enemy*> enemies = Enemy::AllAlive();
    ASSERT_EQ(enemies.size(), 2u);
    // The guard refers to the very path found under the level, not to a second copy of it, and it
    // comes first in the registry with the sniper after it.
    EXPECT_EQ(enemies[0]->Station().spline.Get(), spline);
    EXPECT_TRUE(enemies[0]->hasKey);
    ExpectNear(enemies[0]->Transform().Position(), {5, 0, 2});
    EXPECT_FALSE(enemies[1]->Station().spline) << "the sniper has no path";
    EXPECT_EQ(enemies[1]->GroupId(), 2);

    auto* boss = World().FindObjectOfType<BossFight>();
    ASSERT_NE(boss, nullptr);
    ASSERT_EQ(boss->primaryPoints.size(), 2u);
    ExpectNear(boss->Transform().Position(), {6, 0, 6});
    // The boss keeps references to these station objects after its spawn point has been dropped,
    // so they must not be destroyed along with it.
    EXPECT_TRUE(boss->primaryPoints[1].root.Alive()) << "stations outlive the spawn points";
}

TEST_F(PlaygroundTest, CreateSplineOnAnObjectWithoutASplineCreatesNothing) {
    Index();
    ResetGame();
    BuildFrames();
    // A bare child of the level without a spline, so the call has nothing to take over.
    eng::SceneObject* marker = World().CreateObject("Marker", &Playground::LevelConfig()->Transform());
    EXPECT_EQ(Playground::CreateSpline(*marker), nullptr);
    // The only path found by searching the level must be the one the whole world knows, so no
    // stray path was left outside the level.
    EXPECT_EQ(Playground::LevelConfig()->SceneObject().FindChild("Path", true), World().FindObject("Path"));
    int paths = 0;
    // Counts by name over the whole world, as the lookups above return a single object each and
    // would not reveal a second path.
    World().VisitObjects(true, [&](eng::SceneObject& o) {
        paths += o.Name() == "Path" ? 1 : 0;
        return true;
    });
    EXPECT_EQ(paths, 1) << "only the guard's";
}

TEST_F(PlaygroundTest, TheLevelIsNamedAtOnceAndBuiltOnlyAfterTheDelay) {
    Index();
    ResetGame();
    EXPECT_EQ(PlayInfo::level.name, "Fixture_1") << "named from the resource list before the build";
    EXPECT_EQ(Playground::LevelConfig(), nullptr);
    // Between the reset and the build the name is already valid while the level pointer is null,
    // so callers in this window must check the pointer.
    EXPECT_TRUE(Playground::Instance().LoadPending());
    BuildFrames();
    EXPECT_NE(Playground::LevelConfig(), nullptr);
    EXPECT_FALSE(Playground::Instance().LoadPending());
}

TEST_F(PlaygroundTest, ClearCancelsABuildStillWaiting) {
    Index();
    ResetGame();
    // Clears before any frame has run, so the build is still waiting and no level exists yet.
    Playground::Instance().Clear();
    EXPECT_FALSE(Playground::Instance().LoadPending());
    // The frames run well past the delay, to show that the build was really dropped and not just
    // reported as no longer pending.
    BuildFrames();

    EXPECT_EQ(Playground::LevelConfig(), nullptr);
    EXPECT_TRUE(World().FindObjectsOfType<Player>(true).empty());
    EXPECT_TRUE(Enemy::AllAlive().empty());
}

TEST_F(PlaygroundTest, TwoResetsWithinTheDelayBuildOneLevel) {
    Index();
    ResetGame();
    // The second reset comes while the first build is still waiting and must replace it. Two
    // builds would give two levels, two robots and four registered enemies.
    ResetGame();
    BuildFrames();

    EXPECT_EQ(World().FindObjectsOfType<LevelConfig>(true).size(), 1u);
    EXPECT_EQ(World().FindObjectsOfType<Player>(true).size(), 1u);
    EXPECT_EQ(Enemy::AllAlive().size(), 2u) << "one level's two spawned enemies";
    EXPECT_EQ(PlayInfo::stats.shreddedObjectAtStartLevel, 2);
}

TEST_F(PlaygroundTest, ALevelBuiltInTheFrameThePreviousOneIsClearedDoesNotCountItsLeftovers) {
    Index();
    ResetGame();
    BuildFrames();
    Config::StaticData().levelDelayLoad = 0; // Load runs inside PreLoad, beside the dying level

    // The old level is cleared and the new one built within this call, before a frame has removed
    // the old objects. A plain search of the world would count both levels and give four pieces of
    // dirt and six enemies.
    ResetGame();
    ASSERT_NE(Playground::LevelConfig(), nullptr);
    EXPECT_EQ(PlayInfo::stats.shreddedObjectAtStartLevel, 2);
    EXPECT_EQ(PlayInfo::stats.numberOfEnemyAtStartLevel, 3);
    EXPECT_EQ(Enemy::AllAlive().size(), 2u) << "none of the level being cleared";
    // One frame is enough for the cleared level to be gone, which leaves the new one.
    Step();
    EXPECT_EQ(World().FindObjectsOfType<LevelConfig>(true).size(), 1u);
}

TEST_F(PlaygroundTest, ADamagedCampaignCounterPlaysTheFirstLevelInsteadOfFailing) {
    // Adds a second campaign level, so that counter 2 has a level of its own and cannot be
    // confused with the fallback.
    content_.Write("Levels/CampaignLevels/Second_2.json",
                   testing::FixtureLevel("Second_2", R"({"type": "LevelConfig"})"));
    Index();
    // The counter starts at 1 while the index into the files starts at 0. Counter 2 gives index 1,
    // and 0 and -5 would give -1 and -6, so they are raised to the first level.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "Fixture_1"}, {-5, "Fixture_1"}, {1, "Fixture_1"}, {2, "Second_2"}};
    for (const auto& [counter, name] : cases) {
        SCOPED_TRACE(counter);
        Profile::SetCampaignLevel(counter);
        ResetGame();
        BuildFrames();
        ASSERT_NE(Playground::LevelConfig(), nullptr);
        EXPECT_EQ(Playground::LevelConfig()->SceneObject().Name(), name);
    }
    // The factory itself still refuses the index the counter would have given.
    EXPECT_THROW(Factory::FileAt(Factory::CAMPAIGN_LEVEL_PATH, -1), FactoryError);
}

TEST_F(PlaygroundTest, PlayingWithoutARobotOnlyLogsAnError) {
    Index();
    LogLines errors(eng::LogLevel::Error);
    Playground& playground = Playground::Instance();
    // No reset has run, so there is no level and no robot. Idle is set explicitly, so that the
    // unchanged state below can be told from a fresh one.
    playground.SetState(PlayingState::Idle);

    // Must return before it changes anything: entering Playing would switch the joystick on with
    // nobody to steer.
    playground.Play();

    EXPECT_EQ(Playground::State(), PlayingState::Idle);
    EXPECT_FALSE(ScreenJoystick::IsActive());
    EXPECT_TRUE(errors.Contains("without a robot"));
}

TEST_F(PlaygroundTest, IdleKeepsPlayingAndTheShopAndOnlyPlayingSwitchesTheJoystickOn) {
    Index();
    ResetGame();
    BuildFrames();
    Playground& playground = Playground::Instance();

    struct Case {
        PlayingState from;
        PlayingState afterIdle;
    };
    // Idle changes only BeforeIdle and End. A running game and an open shop stay as they are, so a
    // late call to Idle cannot interrupt either.
    const std::vector<Case> cases = {{PlayingState::BeforeIdle, PlayingState::Idle},
                                     {PlayingState::Idle, PlayingState::Idle},
                                     {PlayingState::Playing, PlayingState::Playing},
                                     {PlayingState::End, PlayingState::Idle},
                                     {PlayingState::Shop, PlayingState::Shop}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PlayingStateName(c.from)));
        // Without this a joystick that was never switched on would pass the checks for the other
        // states.
        playground.SetState(PlayingState::Playing); // the joystick is on before each switch
        playground.SetState(c.from);
        EXPECT_EQ(ScreenJoystick::IsActive(), c.from == PlayingState::Playing);
        playground.Idle();
        EXPECT_EQ(Playground::State(), c.afterIdle);
        EXPECT_EQ(ScreenJoystick::IsActive(), c.afterIdle == PlayingState::Playing);
    }
    // The last state was Shop, yet the robot still counts as playing: leaving Playing does not
    // take that back.
    EXPECT_TRUE(PlayInfo::PlayerObject()->Playing());
}

TEST_F(PlaygroundTest, EachPowerUpHasItsEffectAndIsListedInActivationOrderWithOneFirstTimeEvent) {
    Index();
    ResetGame();
    BuildFrames();
    Player* robot = PlayInfo::PlayerObject().Get();
    ASSERT_NE(robot, nullptr);

    struct Case {
        PowerUpType type;
        float value;
        std::function<bool()> applied;
    };
    // All entries act on one robot in this order, so they build on each other. Heal goes from 50
    // to 80, then 120 is cut to 100. Blindness 30 takes 30 % off a vision factor of 1 and leaves
    // 0.7. Speed must come before Rage, which then holds the multiplier at 2 against the last
    // entry. Laser and Money are checked only through the list of active power-ups.
    const std::vector<Case> cases = {
        {PowerUpType::ExtraLife, 0, [] { return PlayInfo::player.revivePowerUp; }},
        {PowerUpType::Heal, 30, [robot] { return robot->Health() == 80; }},  // from 50
        {PowerUpType::Heal, 40, [robot] { return robot->Health() == 100; }}, // capped
        {PowerUpType::Gun, 0, [] { return PlayInfo::player.hasGun; }},
        {PowerUpType::Laser, 0, [] { return true; }},
        {PowerUpType::Speed, 1.5f, [robot] { return robot->SpeedMultiplier() == 1.5f && !robot->RageActive(); }},
        {PowerUpType::Money, 50, [] { return true; }},
        {PowerUpType::Blindness, 30, [] { return std::abs(PlayInfo::level.enemyVisionFactor - 0.7f) < 1e-6f; }},
        {PowerUpType::FrontCamera, 0, [] { return PlayInfo::player.frontCamera; }},
        {PowerUpType::Rage, 2, [robot] { return robot->RageActive() && robot->SpeedMultiplier() == 2; }},
        // Speed no longer changes the multiplier once rage is on.
        {PowerUpType::Speed, 3, [robot] { return robot->SpeedMultiplier() == 2; }},
    };
    // Lowered first, since healing a robot at full health would show nothing.
    robot->SetHP(50);
    std::vector<PowerUpType> order;
    for (const Case& c : cases) {
        SCOPED_TRACE(PowerUpTypeName(c.type));
        Playground::ActivePowerUp(PowerUpConfig{c.type, PowerUpTypeName(c.type), c.value, 100});
        order.push_back(c.type);
        EXPECT_TRUE(c.applied());
    }
    // The list records activations, not distinct types: Heal and Speed appear twice, and the last
    // Speed is listed although it had no effect.
    EXPECT_EQ(Playground::GetActivePowerUps(), order);
    // One entry for eleven activations, so the event belongs to the first power-up of any type and
    // not to the first of each.
    EXPECT_EQ(Events("FTUE_first_power_up").size(), 1u);
    EXPECT_TRUE(Profile::FirstTime().firstPower_up);
}

TEST_F(PlaygroundTest, ABonusLevelStartsWithItsPowerUpsAndSkipsOnesWithoutADefinition) {
    // The level asks for types 6, 5 and 2, and each gets a definition file. Money stands in the
    // middle, so that skipping it also shows whether the settings after it are still handled.
    content_
        .Write("Levels/BonusLevels/Bonus_1.json",
               testing::FixtureLevel("Bonus_1", R"({"type": "BonusLevelConfig", "fields": {"time": 45,
                     "powerUps": [{"type": 6}, {"type": 5}, {"type": 2, "claimWithAd": true}]}})"))
        .Write("PowerUps/Rage_6.json", R"({"type": 6, "powerUpName": "Rage", "value": 2})")
        .Write("PowerUps/Gun_2.json", R"({"type": 2, "powerUpName": "Gun"})")
        .Write("PowerUps/Money_5.json", R"({"type": 5, "powerUpName": "Money", "value": 200})");
    Index();
    // Set before the reset, because the power-up settings are resolved while the level is built.
    Config::Gameplay().rcNoCoin = true; // the Money card has no definition now
    LogLines warnings(eng::LogLevel::Warning);

    ResetGame(Info::Level::Mode::Bonus);
    BuildFrames();

    // The cast gives null for a plain LevelConfig, so the check below also proves that the type
    // named in the level file was used.
    auto* level = dynamic_cast<BonusLevelConfig*>(Playground::LevelConfig());
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->time, 45);
    // The order of the level's settings is kept with Money left out. Gun applies even though its
    // setting asks for an ad.
    EXPECT_EQ(Playground::GetActivePowerUps(), (std::vector<PowerUpType>{PowerUpType::Rage, PowerUpType::Gun}));
    EXPECT_TRUE(PlayInfo::PlayerObject()->RageActive());
    EXPECT_TRUE(PlayInfo::player.hasGun);
    EXPECT_TRUE(warnings.Contains("Money")) << "the skipped setting is named";
    // The build went on past the skipped setting.
    EXPECT_EQ(PlayInfo::stats.remainEnemy, 3);
    // The state comes after the power-ups in this check for a reason: a build that broke off at
    // Money would not have got the level ready to start.
    EXPECT_EQ(Playground::State(), PlayingState::BeforeIdle);

    // Clearing forgets them.
    Playground::Instance().Clear();
    EXPECT_TRUE(Playground::GetActivePowerUps().empty());
    // The reference to the robot is empty right after the call, without a frame in between, so
    // nobody can reach the old robot through it.
    EXPECT_FALSE(PlayInfo::PlayerObject());
    EXPECT_EQ(Playground::LevelConfig(), nullptr);
}

TEST_F(PlaygroundTest, ACampaignLevelDoesNotApplyItsPowerUpSettings) {
    // Writes the first campaign level anew, this time with a power-up setting, so a reset in
    // campaign mode picks it up.
    content_
        .Write("Levels/CampaignLevels/Fixture_1.json",
               testing::FixtureLevel("Fixture_1", R"({"type": "LevelConfig", "fields": {"powerUps": [{"type": 2}]}})"))
        .Write("PowerUps/Gun_2.json", R"({"type": 2, "powerUpName": "Gun"})");
    Index();
    ResetGame();
    BuildFrames();

    ASSERT_NE(Playground::LevelConfig(), nullptr);
    // The setting is read and its definition is found, so the empty list below comes from the
    // campaign mode and not from a setting that failed to load.
    ASSERT_EQ(Playground::LevelConfig()->powerUps.size(), 1u);
    EXPECT_EQ(Playground::LevelConfig()->powerUps[0].GetConfig()->powerUpName, "Gun");
    EXPECT_TRUE(Playground::GetActivePowerUps().empty());
    EXPECT_FALSE(PlayInfo::player.hasGun);
}

} // namespace
} // namespace Orra
