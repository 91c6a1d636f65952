// Enemies as a level build uses them: the registry, placement at a station, the boss's stations and
// the navigation surface switched on a frame late.

#include <gtest/gtest.h>

#include "game/config/physics_layer.h"
#include "game/enemies/enemy.h"
#include "game/enemies/navigator.h"
#include "platform/navigation/nav_mesh_surface.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/collider.h"
#include "platform/testing/world_fixture.h"

namespace Orra {
namespace {

// Adds enemy and navigator components to bare objects in a test world, calls their setup by hand
// and checks the outcome either at once or after a frame. The layers are named before each test
// body runs, because the baking test sorts its boxes by layer. Step() matters to the order of
// checks: destroyed objects stay in memory until it runs, and the navigator needs two of them
// before its surface has a mesh.
class EnemiesTest : public eng::testing::WorldTest {
protected:
    EnemiesTest() { PhysicsLayer::NameLayers(); }
};

TEST_F(EnemiesTest, SetUpEnemiesJoinTheRegistryOnceAndLeaveItWhenDestroyed) {
    auto* placed = World().CreateObject("Placed")->AddComponent<MeleeEnemy>();
    auto* spawned = World().CreateObject("Spawned")->AddComponent<RangeEnemy>();
    placed->Setup();
    placed->Setup(); // again: still one entry
    spawned->Setup(1, SessionPoint::At(spawned->SceneObject(), nullptr), true, 3);

    // The comparison covers order too: entries stand in the order in which the enemies were first
    // set up.
    ASSERT_EQ(Enemy::AllAlive(), (std::vector<Enemy*>{placed, spawned}));
    EXPECT_EQ(placed->Health(), MortalObject::kMaxHealth);

    // Destroy only marks the object, so the registry has to leave the enemy out before the frame
    // that really removes it.
    World().Destroy(&placed->SceneObject());
    EXPECT_EQ(Enemy::AllAlive(), (std::vector<Enemy*>{spawned})) << "pending destruction is not alive";
    Step();
    EXPECT_EQ(Enemy::GetEnemiesByGroup(3), (std::vector<Enemy*>{spawned})) << "group lookups skip it too";
}

TEST_F(EnemiesTest, EveryHitCostsTheEnemyItsOwnDamageAndTheDeadEnemyReportsOnceAndGoesAtTheEndOfTheFrame) {
    auto* enemy = World().CreateObject("Enemy")->AddComponent<MeleeEnemy>();
    enemy->damageValue = 30;
    enemy->Setup();
    int deaths = 0;
    // The handler refers to locals of this test, so the subscription is held as a local beside
    // them. Deaths are reported from inside Damage, which is why the count can be checked without
    // a frame.
    eng::Subscription died = Enemy::OnAnyDied().Subscribe([&](Enemy& e) {
        EXPECT_EQ(&e, enemy);
        EXPECT_TRUE(e.isDead) << "marked dead before it reports";
        ++deaths;
    });
    struct Case {
        float value;
        float health;
    };
    // Whatever struck it (the robot's weapons pass -1), the enemy loses its own damageValue.
    const std::vector<Case> cases = {{-1, 70}, {20, 40}, {500, 10}, {-1, 0}, {-1, 0}};
    // Each hit takes 30 from 100: 70, 40, 10. The fourth would reach -20 but health stops at 0,
    // and the fifth finds the enemy already dead. No frame runs in the loop, so the pointer is
    // still good after the death.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        enemy->Damage(c.value, eng::Vector3::Zero());
        EXPECT_EQ(enemy->HP(), c.health);
    }
    EXPECT_EQ(deaths, 1) << "a hit on a dead enemy changes nothing";
    // A reference made after the death reports not alive although the object still exists; the
    // Step() below is what removes it from the world.
    const eng::Ref<Enemy> ref(enemy);
    EXPECT_FALSE(ref.Alive()) << "pending destruction";
    Step();
    EXPECT_EQ(World().FindObject("Enemy"), nullptr);
    EXPECT_TRUE(Enemy::AllAlive().empty());
}

TEST_F(EnemiesTest, ASpawnedEnemyStandsAtItsStationWithItsKeyAndGroup) {
    eng::SceneObject* marker = World().CreateObject("Marker");
    marker->Transform().SetPosition({3, 0, -2});
    marker->Transform().SetEulerAngles({0, 90, 0});
    auto* enemy = World().CreateObject("Enemy")->AddComponent<MeleeEnemy>();

    enemy->Setup(4, SessionPoint::At(*marker, nullptr), true, 2);
    // The marker goes before any frame runs, so everything checked below must have been taken from
    // it during Setup.
    World().Destroy(marker);
    Step();

    EXPECT_EQ(enemy->Transform().Position(), (eng::Vector3{3, 0, -2}));
    EXPECT_NEAR(enemy->Transform().EulerAngles().y, 90, 1e-3);
    EXPECT_EQ(enemy->TemplateId(), 4);
    EXPECT_TRUE(enemy->hasKey);
    EXPECT_EQ(enemy->GroupId(), 2);
    EXPECT_FALSE(enemy->Station().spline);
    EXPECT_EQ(enemy->Station().position, (eng::Vector3{3, 0, -2})) << "the pose outlives the marker";
}

TEST_F(EnemiesTest, TheBossStartsAtItsFirstStationAndKeepsThemAll) {
    eng::SceneObject* a = World().CreateObject("A");
    eng::SceneObject* b = World().CreateObject("B");
    a->Transform().SetPosition({1, 0, 1});
    b->Transform().SetPosition({-5, 0, 4});
    auto* boss = World().CreateObject("Boss")->AddComponent<BossFight>();

    // The boss takes its whole list of stations, and Setup itself moves it to the first one: the
    // position is checked without a frame.
    boss->Setup(0, {SessionPoint::At(*a, nullptr), SessionPoint::At(*b, nullptr)});

    EXPECT_EQ(boss->Transform().Position(), (eng::Vector3{1, 0, 1}));
    // Stops on a wrong size, since the next line reads the second entry.
    ASSERT_EQ(boss->primaryPoints.size(), 2u);
    EXPECT_EQ(boss->primaryPoints[1].root.Get(), b);
    EXPECT_TRUE(Enemy::AllAlive().empty()) << "a boss keeps out of the registry and its group alerts";
}

TEST_F(EnemiesTest, TheNavigatorEnablesAndBakesItsSurfaceOneFrameAfterItStarts) {
    // Built on the fixture's world and local to the test, so it is gone before that world is.
    eng::NavigationSystem navigation(World());
    eng::SceneObject* level = World().CreateObject("Level");
    eng::SceneObject* floor = World().CreateObject("Floor", &level->Transform());
    // The box is 0.2 m high and centred at -0.1, which puts its upper face, the ground to walk on,
    // at y = 0.
    floor->Transform().SetPosition({0, -0.1f, 0});
    floor->AddComponent<eng::BoxCollider>(eng::BoxCollider::Settings{{10, 0.2f, 10}});
    eng::SceneObject* holder = World().CreateObject("Navigation", &level->Transform());
    auto* surface = holder->AddComponent<eng::NavMeshSurface>();
    // Switched off beforehand, so that finding it enabled later can only be the navigator's doing.
    surface->SetEnabled(false);
    auto* navigator = holder->AddComponent<Navigator>();
    navigator->surface = surface;

    Step(); // Start runs, the routine waits for the next frame
    EXPECT_FALSE(surface->Enabled());
    EXPECT_EQ(surface->NavMesh(), nullptr);
    Step();
    EXPECT_TRUE(surface->Enabled());
    ASSERT_NE(surface->NavMesh(), nullptr) << "baked from the level's colliders";
    EXPECT_EQ(navigation.NavMesh(), surface->NavMesh());
}

// The level is baked with the robot, the enemies and the dirt standing on it; their colliders must not
// cut holes into the floor, or pursuers cannot path to where the robot started.
TEST_F(EnemiesTest, TheNavigatorBakesTheFloorUnderWhatMovesButNotUnderWhatStays) {
    eng::NavigationSystem navigation(World());
    eng::SceneObject* level = World().CreateObject("Level");
    eng::SceneObject* floor = World().CreateObject("Floor", &level->Transform());
    floor->Transform().SetPosition({0, -0.1f, 0});
    floor->AddComponent<eng::BoxCollider>(eng::BoxCollider::Settings{{20, 0.2f, 20}});
    // Four things that move or get picked up and one that stays. They stand far enough apart on
    // the 20 m floor that a hole under one cannot reach the point probed under another.
    const struct {
        const char* name;
        int layer;
        eng::Vector3 position;
    } kStanding[] = {
        {"Robot", PhysicsLayer::Player(), {-4, 0.5f, 0}},    {"Guard", PhysicsLayer::Enemy(), {4, 0.5f, 0}},
        {"Dirt", PhysicsLayer::Shredded(), {0, 0.5f, 4}},    {"Coin", PhysicsLayer::Money(), {0, 0.5f, -4}},
        {"Cabinet", PhysicsLayer::Obstacle(), {6, 0.5f, 6}},
    };
    for (const auto& standing : kStanding) {
        eng::SceneObject* o = World().CreateObject(standing.name, &level->Transform());
        o->SetLayer(standing.layer);
        o->Transform().SetPosition(standing.position);
        // Each box is 1 m high and centred at 0.5, so it rests on the floor and covers 1 m to
        // every side of its position.
        o->AddComponent<eng::BoxCollider>(eng::BoxCollider::Settings{{2, 1, 2}});
    }
    eng::SceneObject* holder = World().CreateObject("Navigation", &level->Transform());
    auto* surface = holder->AddComponent<eng::NavMeshSurface>();
    surface->SetEnabled(false);
    holder->AddComponent<Navigator>()->surface = surface;
    // The first frame runs Start, the second enables and bakes the surface; after only one there
    // would be no mesh to sample.
    Step();
    Step();
    ASSERT_NE(surface->NavMesh(), nullptr);

    for (const auto& standing : kStanding) {
        eng::NavMeshHit hit;
        // Probes the ground at the middle of each box. The search radius of 0.2 m is well short of
        // the box's edge, 1 m away, and of its top at y = 1, so a hole under the cabinet cannot be
        // hidden by walkable ground next to it or above it.
        const eng::Vector3 ground{standing.position.x, 0, standing.position.z};
        const bool onFloor = surface->NavMesh()->SamplePosition(ground, 0.2f, hit);
        EXPECT_EQ(onFloor, standing.layer != PhysicsLayer::Obstacle()) << standing.name;
    }
}

} // namespace
} // namespace Orra
