#include "game/config/play_info.h"

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "game/config/physics_layer.h"
#include "platform/core/layers.h"
#include "platform/core/world.h"
#include "platform/testing/world_fixture.h"

namespace {

using Orra::PlayInfo;
using Orra::Stats;

class PlayInfoTest : public eng::testing::WorldTest {};

// --- Rates ---

struct DestructionCase {
    int explodable;
    int enemies;
    int exploded;
    float rate;
};

TEST(StatsRates, DestructionRateCountsOnlyFurnitureAndStaysWithinZeroToHundred) {
    const DestructionCase cases[] = {
        {12, 2, 5, 50},   // 5 of the 10 that are not enemies
        {12, 2, 0, 0},    // nothing destroyed yet
        {5, 2, 2, 66},    // 66.67 truncated
        {12, 2, 14, 100}, // more destroyed than counted: capped
        {12, 2, -1, 0},   // a counter that went below zero: clamped
        {3, 3, 0, 100},   // no furniture at all
        {1, 3, 0, 100},   // fewer markers than enemies
        {1, 3, 5, 100},
    };
    for (const DestructionCase& c : cases) {
        Stats stats;
        stats.explodableObjectCountAtStartLevel = c.explodable;
        stats.numberOfEnemyAtStartLevel = c.enemies;
        stats.explodedObjectCount = c.exploded;
        EXPECT_EQ(stats.DestructionRate(), c.rate) << c.explodable << "/" << c.enemies << "/" << c.exploded;
    }
}

struct CleanlinessCase {
    int atStart;
    int madeInPlay;
    int enemyBase;
    int pulled;
    float cleanliness;
};

TEST(StatsRates, CleanlinessIsTheVacuumedShareWithABonusCappedAtOne) {
    const CleanlinessCase cases[] = {
        {10, 0, 10, 4, 0.23f}, // 4 / 20 + 0.03
        {10, 0, 10, 0, 0},     // nothing vacuumed: no bonus either
        {10, 5, 5, 20, 1},     // 1.03 capped
        {10, 0, 10, 30, 1},    // more than expected
        {0, 0, 0, 1, 1},       // vacuumed although nothing was expected
    };
    for (const CleanlinessCase& c : cases) {
        Stats stats;
        stats.shreddedObjectAtStartLevel = c.atStart;
        stats.shreddedObjectCount = c.madeInPlay;
        stats.enemyDirtyBase = c.enemyBase;
        stats.pulledShreddedObjectCount = c.pulled;
        EXPECT_FLOAT_EQ(stats.LevelCleanliness(), c.cleanliness)
            << c.pulled << " of " << c.atStart << "+" << c.madeInPlay << "+" << c.enemyBase;
    }
}

// --- Reset ---

TEST_F(PlayInfoTest, ResetGivesFreshRecordsAndDropsEveryHookAndSlot) {
    PlayInfo::stats.remainEnemy = 3;
    PlayInfo::level.mode = Orra::Info::Level::Mode::Bonus;
    PlayInfo::level.name = "Level_04";
    PlayInfo::level.enemyVisionFactor = 0.5f;
    PlayInfo::player.hasGun = true;
    PlayInfo::earnedReward.coins = 40;
    int calls = 0;
    eng::Subscription endLevel = PlayInfo::OnEndLevel().Subscribe([&] { ++calls; });
    eng::Subscription enemyDied = PlayInfo::OnEnemyDied().Subscribe([&] { ++calls; });
    eng::Subscription cleanliness = PlayInfo::OnCleanlinessChanged().Subscribe([&] { ++calls; });
    PlayInfo::onLeave = [](std::function<void(bool)>) {};
    PlayInfo::onLosing = [](std::function<void(bool)>) {};
    PlayInfo::onLosed = [](std::function<void()>) {};
    PlayInfo::onWin = [](std::function<void()>) {};

    PlayInfo::Reset();

    EXPECT_EQ(PlayInfo::stats.remainEnemy, 0);
    EXPECT_TRUE(PlayInfo::level.IsCampaign());
    EXPECT_EQ(PlayInfo::level.name, "");
    EXPECT_EQ(PlayInfo::level.enemyVisionFactor, 1);
    EXPECT_FALSE(PlayInfo::player.hasGun);
    EXPECT_EQ(PlayInfo::earnedReward.coins, 0);
    PlayInfo::OnEndLevel().Invoke();
    PlayInfo::OnEnemyDied().Invoke();
    PlayInfo::OnCleanlinessChanged().Invoke();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(endLevel.Connected());
    EXPECT_FALSE(PlayInfo::onLeave || PlayInfo::onLosing || PlayInfo::onLosed || PlayInfo::onWin);

    // What subscribes after the reset (the robot, the elevator, the playing screen) stays.
    eng::Subscription later = PlayInfo::OnEndLevel().Subscribe([&] { ++calls; });
    PlayInfo::OnEndLevel().Invoke();
    EXPECT_EQ(calls, 1);
}

TEST_F(PlayInfoTest, ResettingTheStaticsResetsThePlayInformation) {
    PlayInfo::level.number = 9;
    PlayInfo::onWin = [](std::function<void()>) {};
    PlayInfo::OnEnemyDied().SubscribeForever([] {});

    eng::World::ResetStatics();

    EXPECT_EQ(PlayInfo::level.number, 0);
    EXPECT_FALSE(PlayInfo::onWin);
    EXPECT_TRUE(PlayInfo::OnEnemyDied().empty());
}

// --- Physics layers ---

TEST_F(PlayInfoTest, AGameLayerMissingFromTheLayerTableThrowsInsteadOfGivingAnEmptyMask) {
    EXPECT_EQ(Orra::PhysicsLayer::Default(), 0);
    EXPECT_THROW(Orra::PhysicsLayer::Obstacle(), std::logic_error);

    ASSERT_TRUE(eng::Layers::SetName(9, "Obstacle"));
    EXPECT_EQ(Orra::PhysicsLayer::Obstacle(), 9);
    EXPECT_EQ(Orra::PhysicsLayer::Mask(Orra::PhysicsLayer::Obstacle()), 1 << 9);
}

TEST_F(PlayInfoTest, LayerNumbersAreLookedUpOnceAndForgottenWithTheStatics) {
    ASSERT_TRUE(eng::Layers::SetName(10, "Enemy"));
    EXPECT_EQ(Orra::PhysicsLayer::Enemy(), 10);
    ASSERT_TRUE(eng::Layers::SetName(10, "Furniture"));
    ASSERT_TRUE(eng::Layers::SetName(11, "Enemy"));
    EXPECT_EQ(Orra::PhysicsLayer::Enemy(), 10) << "resolved on first use only";

    eng::World::ResetStatics(); // a rebuilt engine: the table is read again
    EXPECT_EQ(Orra::PhysicsLayer::Enemy(), 11);
}

} // namespace
