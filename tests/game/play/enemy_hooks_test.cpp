// The hooks through which enemies reach the robot and the level, as a built level installs them.

#include <vector>

#include <gtest/gtest.h>

#include "game/config/play_info.h"
#include "game/enemies/enemy_world.h"
#include "game/play/level_config.h"
#include "game/play/level_objects.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "game/play/weapons.h"
#include "tests/game/play/level_fixture.h"

namespace Orra {
namespace {

// Builds a level and keeps its robot, so that the tests call the hooks as the level set them, not
// hooks of their own.
class EnemyHooksTest : public testing::LevelTest {
protected:
    void SetUp() override {
        // Registered before the level is built. Each template carries a single component, which is
        // enough for the shot and key tests to find the created object by its type.
        content_.Template("Bullets/1_Bullet", R"({"type": "Bullet"})").Template("Prefabs/Key_2", R"({"type": "Key"})");
        Index();
        ResetGame();
        BuildFrames();
        robot_ = PlayInfo::PlayerObject().Get();
        ASSERT_NE(robot_, nullptr);
    }

    // Borrowed from the running level; the fixture does not own it.
    Player* robot_ = nullptr;
};

TEST_F(EnemyHooksTest, TheRobotIsTheTargetWithItsModeAsAFlagUntilItDies) {
    // The cast brings both sides to the same base pointer type, so the comparison is of the same
    // subobject's address.
    EXPECT_EQ(EnemyWorld::Robot(), static_cast<EnemyTarget*>(robot_));
    EXPECT_EQ(EnemyWorld::RobotObject(), &robot_->SceneObject());
    robot_->SetMode(PlayerMode::Killer);
    // Equality, not a bit test: the flags hold this mode alone, and switching to Cleaner below
    // must drop the Killer flag.
    EXPECT_EQ(EnemyWorld::Robot()->ModeFlags(), EnemyTarget::kKillerFlag);
    robot_->SetMode(PlayerMode::Cleaner);
    EXPECT_EQ(EnemyWorld::Robot()->ModeFlags(), EnemyTarget::kCleanerFlag);

    // Sent through the target interface that enemies use. The robot starts at 100, so a hit of 30
    // leaves 70.
    EnemyWorld::Robot()->TakeEnemyHit(30, robot_->Transform().Position() + eng::Vector3{1, 0, 0});
    EXPECT_EQ(robot_->HP(), 70) << "an enemy's attack is the robot's damage";

    // 100 is more than the 70 left, so this one hit kills.
    robot_->Damage(100, robot_->Transform().Position());
    ASSERT_TRUE(robot_->IsDead());
    EXPECT_EQ(EnemyWorld::Robot(), nullptr) << "a dead robot is no target";
    EXPECT_EQ(EnemyWorld::RobotObject(), nullptr);
}

TEST_F(EnemyHooksTest, TheLevelIsPlayedOnlyInThePlayingState) {
    // Playing is the one state in the table that expects true; a new state that halts the level
    // belongs here with false.
    const std::vector<std::pair<PlayingState, bool>> cases = {{PlayingState::Playing, true},
                                                              {PlayingState::End, false},
                                                              {PlayingState::Idle, false},
                                                              {PlayingState::Shop, false},
                                                              {PlayingState::BeforeIdle, false}};
    for (const auto& [state, playing] : cases) {
        SCOPED_TRACE(PlayingStateName(state));
        Playground::Instance().SetState(state);
        EXPECT_EQ(EnemyWorld::IsPlaying(), playing);
    }
}

TEST_F(EnemyHooksTest, AShotIsAnEnemyBulletUnderThePlaygroundLeavingTheMuzzle) {
    eng::SceneObject* muzzle = World().CreateObject("Muzzle");
    muzzle->Transform().SetPosition({2, 1, 3});
    // The hook is a callable that may be unset, so the test stops here before calling an empty
    // one.
    ASSERT_TRUE(EnemyWorld::shoot);
    EnemyWorld::shoot(0, *muzzle, {2, 1, 9}, 5, 12);

    const std::vector<Bullet*> bullets = World().FindObjectsOfType<Bullet>(true);
    ASSERT_EQ(bullets.size(), 1u);
    const Bullet& bullet = *bullets[0];
    EXPECT_EQ(bullet.Transform().Parent(), &Playground::Instance().Transform());
    // The position is compared exactly, while the direction below is computed and needs a
    // tolerance. Target minus muzzle is (0, 0, 6), so forward should be (0, 0, 1).
    EXPECT_EQ(bullet.Transform().Position(), (eng::Vector3{2, 1, 3}));
    EXPECT_NEAR(bullet.Transform().Forward().z, 1, 1e-5) << "toward the target";
    EXPECT_EQ(bullet.damageValue, 12);
    EXPECT_FALSE(bullet.ignorePlayer) << "it hurts the robot";
}

TEST_F(EnemyHooksTest, ADroppedKeyLiesInTheLevelAtATenthOfItsSize) {
    ASSERT_TRUE(EnemyWorld::spawnKey);
    EnemyWorld::spawnKey({3, 0, 4});

    const std::vector<Key*> keys = World().FindObjectsOfType<Key>(true);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->Transform().Parent(), &Playground::LevelConfig()->Transform());
    // Position is in world space although the key hangs under the level, so the drop point must
    // not be shifted by its parent.
    EXPECT_EQ(keys[0]->Transform().Position(), (eng::Vector3{3, 0, 4}));
    EXPECT_EQ(keys[0]->Transform().LocalScale(), (eng::Vector3{0.1f, 0.1f, 0.1f}));
}

} // namespace
} // namespace Orra
