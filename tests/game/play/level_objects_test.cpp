// The level pieces that report to the playground: the exit elevator, the dead zone and destructibles,
// and the counters they report to.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/config/config.h"
#include "game/config/physics_layer.h"
#include "game/config/play_info.h"
#include "game/play/level_objects.h"
#include "game/play/playground.h"
#include "platform/base/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/testing/world_fixture.h"

namespace Orra {
namespace {

// Runs the pieces of a level that report to the playground in a small test world, and checks the
// totals they leave in PlayInfo::stats. The elevator and destructibles need only a frame step,
// since they report from Start. The dead zone also needs a physics world, because it reacts to
// colliders leaving its trigger. The last test calls the Playground counters directly and listens
// to the hooks. The constructor names the physics layers before a test body asks for one.
class LevelObjectsTest : public eng::testing::WorldTest {
protected:
    LevelObjectsTest() { PhysicsLayer::NameLayers(); }
};

TEST_F(LevelObjectsTest, TheElevatorRegistersItselfAndDestructiblesCountThemselvesWhenTheyStart) {
    auto* elevator = World().CreateObject("Elevator")->AddComponent<Elevator>();
    World().CreateObject("Sofa")->AddComponent<ExplodableObject>();
    World().CreateObject("Vase")->AddComponent<ExplodableObject>();
    EXPECT_EQ(Playground::Elevator(), nullptr) << "not before Start";
    EXPECT_EQ(PlayInfo::stats.explodableObjectCountAtStartLevel, 0);

    Step();
    EXPECT_EQ(Playground::Elevator(), elevator);
    EXPECT_EQ(PlayInfo::stats.explodableObjectCountAtStartLevel, 2);
}

TEST_F(LevelObjectsTest, DirtLeavingTheDeadZoneStopsCountingAndNothingElseDoes) {
    eng::PhysicsSettings settings;
    // Without gravity a piece leaves the zone only when the test moves it.
    settings.gravity = eng::Vector3::Zero();
    eng::PhysicsWorld physics(World(), settings);
    eng::ColliderSettings trigger;
    trigger.isTrigger = true;
    eng::SceneObject* zone = World().CreateObject("Deadzone");
    // The zone is centred on the origin, where the pieces also start; the later moves to 10 and
    // -10 along X end well outside it.
    zone->AddComponent<eng::BoxCollider>(eng::BoxCollider::Settings{{4, 4, 4}}, trigger);
    zone->AddComponent<Deadzone>();
    auto piece = [&](const std::string& name, int layer) {
        eng::SceneObject* o = World().CreateObject(name);
        o->SetLayer(layer);
        o->AddComponent<eng::SphereCollider>(eng::SphereCollider::Settings{0.1f});
        eng::Rigidbody::SettingsType body;
        // Kinematic bodies go where their transform puts them, so the three spheres can share one
        // spot without pushing each other out of the zone.
        body.isKinematic = true;
        o->AddComponent<eng::Rigidbody>(body);
        return o;
    };
    eng::SceneObject* pushed = piece("Pushed", PhysicsLayer::Shredded());
    eng::SceneObject* vacuumed = piece("Vacuumed", PhysicsLayer::Shredded());
    eng::SceneObject* robot = piece("Robot", PhysicsLayer::Player());
    PlayInfo::stats.shreddedObjectCount = 5;
    std::vector<std::string> lines;
    // The sink writes into lines, so it is declared after it and is removed first when the test
    // ends.
    eng::LogSinkToken sink = eng::Log::AddSink([&](const eng::LogMessage& m) { lines.emplace_back(m.text); });
    // The pieces must be seen inside the trigger first; without an earlier overlap there is no
    // exit to report.
    Step(3, 0.02);

    pushed->Transform().SetPosition({10, 0, 0});
    robot->Transform().SetPosition({-10, 0, 0});
    World().Destroy(vacuumed); // taken inside the zone: removed without an exit
    Step(3, 0.02);

    // 5 - 1 = 4: Pushed is the one piece that is on the shredded layer and moves out. Counting the
    // robot or the vacuumed piece too would give 3, counting both 2.
    EXPECT_EQ(PlayInfo::stats.shreddedObjectCount, 4);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "DEADZONE"), 1);
}

TEST_F(LevelObjectsTest, CountersReachTheLevelStatsAndRaiseTheirHooks) {
    int cleanliness = 0, died = 0, ended = 0;
    // The handlers capture the counters above by reference, so the bag is declared after them and
    // lets go of the hooks before they disappear.
    eng::SubscriptionBag subscriptions;
    subscriptions += PlayInfo::OnCleanlinessChanged().Subscribe([&] { ++cleanliness; });
    subscriptions += PlayInfo::OnEnemyDied().Subscribe([&] { ++died; });
    subscriptions += PlayInfo::OnEndLevel().Subscribe([&] { ++ended; });
    PlayInfo::stats.remainEnemy = 3;

    Playground::AddPulledDirtyObject(2);
    Playground::AddShreddedObject(3);
    Playground::SubShreddedObject(1);
    Playground::AddExplodableObject(4);
    Playground::AddExplodedObject(2);
    Playground::Instance().DieEnemy();
    Playground::EndLevel();
    Playground::SetAutoMode(true);

    const Stats& s = PlayInfo::stats;
    EXPECT_EQ(s.pulledShreddedObjectCount, 2);
    // 3 added and 1 taken away leaves 2; the 2 pulled pieces go to their own counter and do not
    // change this one.
    EXPECT_EQ(s.shreddedObjectCount, 2);
    EXPECT_EQ(s.explodableObjectCountAtStartLevel, 4);
    EXPECT_EQ(s.explodedObjectCount, 2);
    EXPECT_EQ(s.remainEnemy, 2);
    // Several counters changed, yet the cleanliness hook fired once in all, as did the enemy and
    // end-of-level hooks.
    EXPECT_EQ((std::vector<int>{cleanliness, died, ended}), (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(Config::Gameplay().autoMode);
}

} // namespace
} // namespace Orra
