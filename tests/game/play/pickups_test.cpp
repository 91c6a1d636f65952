// What the robot picks up and what it meets, with the shipped robot in a headless physics world:
// the vacuum counting dirt on entry and putting it away (a shatter's pieces kept in their pool), its
// routine dying with it; coins locked for their delay and counted once; keys locked for two seconds;
// a door opened by a key, once; the dead zone forgetting dirt only; a destructible bursting once with
// its sound and its coins; a burst enemy's pieces taken by the vacuum; dirt counted once whatever
// becomes of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/modules.h"
#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/config/physics_layer.h"
#include "game/config/play_info.h"
#include "game/enemies/enemy.h"
#include "game/play/crackable.h"
#include "game/play/explode_system.h"
#include "game/play/human_crack_system.h"
#include "game/play/level_objects.h"
#include "game/play/money.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "game/play/vacuum.h"
#include "game/play/weapons.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"
#include "tests/game/play/weightless_fixture.h"

namespace Orra {
namespace {

constexpr double kDt = 0.02; // one fixed step per frame

// Where the shipped robot's vacuum trigger is when the robot stands at the origin facing +Z.
const eng::Vector3 kInVacuum{0, 0.15f, 0.55f};

// Rounds up, so the simulated time is never shorter than the time asked for: 0.05 s is two and a
// half steps and becomes 3, that is 0.06 s. Tests that must stop short of an event subtract steps
// from the result, and those that must be past it add a few.
int Steps(double seconds) {
    return static_cast<int>(std::ceil(seconds / kDt));
}

// Starts each test with the robot standing at the origin and the playground in play. The helpers
// add what it meets, and a test advances the world itself with Step, so nothing happens between
// two Step calls except what the test does directly.
class PickupsTest : public testing::WeightlessTest {
protected:
    // The collector settings are copied in the initialiser list, before a test body can change
    // them. Component types are registered before the factory builds the robot, and the robot is
    // published in PlayInfo before the playground starts playing. The closing step means a test
    // body starts from a robot that has already been through one frame.
    PickupsTest() : collector_(Config::StaticData().moneyCollector) {
        orra::app::RegisterModules(eng::ComponentRegistry::Global());
        robot_ = Factory::Players::Create<Player>(0, &Playground::Instance().Transform());
        robot_->Setup(0, eng::Vector3::Zero(), eng::Quaternion::Identity());
        PlayInfo::PlayerObject() = robot_;
        Playground::Instance().Play();
        Step(1, kDt);
    }
    // The configuration is static and outlives the fixture. Without this the spawn radius of 0.3
    // that the coin test sets would carry over into whichever test runs next.
    ~PickupsTest() override { Config::StaticData().moneyCollector = collector_; }

    // A dirt-sized dynamic box.
    eng::SceneObject* Piece(const std::string& name, eng::Vector3 at, int layer, eng::Transform* parent = nullptr) {
        // Layer and position are set before the collider and the body are added, so neither starts
        // out at the origin, where the robot stands. The pointer returned is a plain one: a test
        // that lets the vacuum take the piece needs an eng::Ref to ask later whether it still
        // exists.
        eng::SceneObject* o = World().CreateObject(name, parent);
        o->SetLayer(layer);
        o->Transform().SetPosition(at);
        o->AddComponent<eng::BoxCollider>(eng::BoxCollider::Settings{{0.2f, 0.1f, 0.2f}}, eng::ColliderSettings{});
        eng::Rigidbody::SettingsType body;
        body.mass = 0.1f;
        o->AddComponent<eng::Rigidbody>(body);
        return o;
    }
    // An object holding pieces the way a shatter's pool does.
    eng::SceneObject* Pool() {
        eng::SceneObject* pool = World().CreateObject("Crate (pieces)", &Playground::Instance().Transform());
        // The tag marks the object as a pool, whatever its name. A piece parented here is expected
        // to be deactivated by the vacuum, where the same piece without such a parent is
        // destroyed.
        pool->SetTag(std::string(ExplodeSystem::kPoolTag));
        return pool;
    }
    // The level's dead zone: a trigger box of `size` about the origin.
    void DeadZone(eng::Vector3 size) {
        eng::ColliderSettings trigger;
        trigger.isTrigger = true;
        eng::SceneObject* zone = World().CreateObject("Deadzone");
        zone->AddComponent<eng::BoxCollider>(eng::BoxCollider::Settings{size}, trigger);
        zone->AddComponent<Deadzone>();
    }
    // Counts lines that contain the text anywhere, so a line holding it twice still counts as one.
    int Lines(const std::vector<std::string>& lines, const std::string& text) {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

    // The settings as they stood before the test, put back by the destructor.
    Model::MoneyCollector collector_;
    Player* robot_ = nullptr;
};

TEST_F(PickupsTest, TheVacuumCountsDirtTheMomentItEntersThenShrinksItAndPutsItAway) {
    // What becomes of the piece once the vacuum's routine has ended. Only Destroyed leaves the
    // reference dead; the other two are told apart by whether the object is still active.
    enum class End { Destroyed, Deactivated, Untouched };
    struct Case {
        const char* name;
        int layer;
        bool fragment;
        End end;
    };
    const std::vector<Case> cases = {
        {"a dirt piece", PhysicsLayer::Shredded(), false, End::Destroyed},
        {"a fracture piece, kept for its pool", PhysicsLayer::Shredded(), true, End::Deactivated},
        {"an object on another layer", PhysicsLayer::Default(), false, End::Untouched},
    };
    const float duration = Config::StaticData().vacuum.duration;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayInfo::stats = {};
        // The piece starts inside the trigger, so the very next step is its entry. The three cases
        // differ in layer and parent alone, which ties the different endings to those two things.
        eng::SceneObject* piece = Piece("Dirt", kInVacuum, c.layer, c.fragment ? &Pool()->Transform() : nullptr);
        const eng::Ref<eng::SceneObject> ref(piece);
        const eng::Vector3 scale = piece->Transform().LocalScale();
        Step(1, kDt);
        const int taken = c.end == End::Untouched ? 0 : 1;
        EXPECT_EQ(PlayInfo::stats.pulledShreddedObjectCount, taken) << "counted on entry";

        // Half of the shrink time catches the routine midway: the piece must be smaller than it
        // was but not yet at zero, and must still exist in all three cases.
        Step(Steps(duration / 2), kDt);
        ASSERT_TRUE(ref.Alive());
        if (taken == 1) {
            EXPECT_LT(piece->Transform().LocalScale().x, scale.x);
            EXPECT_GT(piece->Transform().LocalScale().x, 0) << "still under way";
        }
        // The second half, with two steps to spare for rounding and for the final destroy or
        // deactivation to show.
        Step(Steps(duration / 2) + 2, kDt);
        EXPECT_EQ(PlayInfo::stats.pulledShreddedObjectCount, taken) << "and only once";
        EXPECT_EQ(ref.Alive(), c.end != End::Destroyed);
        if (ref.Alive()) {
            EXPECT_EQ(piece->ActiveSelf(), c.end == End::Untouched);
            // A survivor is removed, and a step run, so that it cannot lie in the trigger when the
            // next case puts its own piece in the same place.
            World().Destroy(piece);
            Step(1, kDt);
        }
    }
    // Two of the three cases are taken and the stats are cleared before each, yet the event is
    // expected once: clearing the stats does not arm it again.
    EXPECT_EQ(Events("FTUE_first_clean").size(), 1u);
}

TEST_F(PickupsTest, AShattersPiecesLieInAPoolUnderThePlaygroundAndTheVacuumPutsThemAway) {
    eng::SceneObject* crate = Box("Crate", {0, 0.3f, 3}, {0.5f, 0.5f, 0.5f}, PhysicsLayer::Obstacle());
    ASSERT_NE(Player::GetExplodeSystem()->Explode(crate, {}), nullptr);
    std::vector<eng::Ref<eng::SceneObject>> pieces;
    // The search covers every body in the world, so the layer picks out the pieces.
    for (eng::Rigidbody* body : World().FindObjectsOfType<eng::Rigidbody>()) {
        if (body->SceneObject().Layer() == PhysicsLayer::Shredded()) {
            pieces.emplace_back(&body->SceneObject());
        }
    }
    ASSERT_EQ(pieces.size(), 5u);
    for (const eng::Ref<eng::SceneObject>& piece : pieces) {
        EXPECT_TRUE(ExplodeSystem::IsFragment(*piece));
        // The level's clean-up destroys the playground's children, the pools with them.
        EXPECT_EQ(piece->Transform().Parent()->Parent(), &Playground::Instance().Transform());
    }
    // The burst object itself is not in a pool; only what came out of it is.
    EXPECT_FALSE(ExplodeSystem::IsFragment(*crate));

    // One piece of the five is moved, which is why the count below is 1. Its velocity is cleared
    // because nothing slows a piece down in a weightless world, and any speed left from the
    // shatter could carry it out of the trigger before it is taken.
    pieces.front()->Transform().SetPosition(kInVacuum);
    pieces.front()->GetComponent<eng::Rigidbody>()->SetVelocity(eng::Vector3::Zero());
    Step(Steps(Config::StaticData().vacuum.duration) + 3, kDt);
    EXPECT_EQ(PlayInfo::stats.pulledShreddedObjectCount, 1);
    ASSERT_TRUE(pieces.front().Alive());
    EXPECT_FALSE(pieces.front()->ActiveSelf()) << "put away, not destroyed";
}

TEST_F(PickupsTest, PuttingTheVacuumAwayLeavesAPieceUnderWayCountedAndHalfShrunk) {
    // Gravity is what gives this test its point: a piece whose collider is off and whose body
    // still fell would sink through the floor once the routine that moved it had stopped.
    physics_->SetGravity({0, -9.81f, 0});
    Box("Floor", {0, -0.1f, 0}, {20, 0.2f, 20}, PhysicsLayer::Default());
    const eng::Ref<eng::SceneObject> piece(Piece("Dirt", kInVacuum, PhysicsLayer::Shredded()));
    const float duration = Config::StaticData().vacuum.duration;
    // One step for the entry, then a third of the shrink time, so the mode changes while the piece
    // is plainly under way.
    Step(1 + Steps(duration / 3), kDt);
    robot_->SetMode(PlayerMode::Killer);
    // The height is read right after the switch and compared two full durations later, long enough
    // for a falling body to have left this spot.
    const eng::Vector3 left = piece->Transform().Position();
    Step(Steps(duration * 2), kDt);
    ASSERT_TRUE(piece.Alive()) << "the routine died with the vacuum";
    EXPECT_TRUE(piece->ActiveSelf());
    EXPECT_NEAR(piece->Transform().Position().y, left.y, 1e-4f) << "stays where it was left, never falls through";
    const float scale = piece->Transform().LocalScale().x;
    EXPECT_GT(scale, 0);
    // The upper bound proves that shrinking had begun; a piece at its full scale of 1 would fail
    // here.
    EXPECT_LT(scale, 0.99f);

    robot_->SetMode(PlayerMode::Cleaner);
    Step(Steps(duration * 2), kDt);
    EXPECT_EQ(PlayInfo::stats.pulledShreddedObjectCount, 1) << "its collider is off: never taken twice";
    // An exact comparison on purpose: with the vacuum back for two more durations nobody may touch
    // the scale again, not even by a rounding error.
    EXPECT_EQ(piece->Transform().LocalScale().x, scale);
}

TEST_F(PickupsTest, ACoinIsLeftAloneForItsDelayThenCountedOnceWhileItStaysInTheCollector) {
    Config::StaticData().moneyCollector.spawnRadius = 0.3f; // the coins land well inside the collector
    physics_->SetGravity({0, -9.81f, 0});
    Box("Floor", {0, -0.1f, 0}, {20, 0.2f, 20}, PhysicsLayer::Default());
    eng::SceneObject* crate = World().CreateObject("Crate");
    // Close in front of the robot, so with the small spawn radius set above the coins come down
    // around the collector and the delay alone keeps them from being taken.
    crate->Transform().SetPosition({0, 0, 0.9f});
    crate->AddComponent<MoneySpawner>()->count = 4;
    MoneySpawner::Spawner(crate);
    std::vector<eng::Ref<Money>> coins;
    for (Money* coin : World().FindObjectsOfType<Money>()) {
        coins.emplace_back(coin);
    }
    ASSERT_EQ(coins.size(), 4u);

    const float delay = Config::StaticData().moneyCollector.collectDelay;
    // Three steps short of the delay. The five steps further down end two steps past it, so the
    // moment of collection is boxed in to within five steps, or 0.1 s.
    Step(Steps(delay) - 3, kDt);
    EXPECT_EQ(PlayInfo::stats.grabbedCoins, 0) << "not before " << delay << " s";
    for (const eng::Ref<Money>& coin : coins) {
        ASSERT_TRUE(coin.Alive());
        // Neither in flight to the robot nor open to collection yet, although the coins already
        // lie within reach.
        EXPECT_FALSE(coin->isMoving);
        EXPECT_FALSE(coin->Collectable());
        // Landed where the throw ended; the flight's last speed would have carried it through.
        EXPECT_GT(coin->Transform().Position().y, -0.05f);
        // The upper bound rejects a coin still hanging in the air from its throw.
        EXPECT_LT(coin->Transform().Position().y, 0.4f);
    }
    Step(5, kDt);
    EXPECT_EQ(PlayInfo::stats.grabbedCoins, 4) << "counted the moment the flight starts";
    // The coins stay inside the collector's volume while they fly: each step sends them again.
    for (int i = 0; i < Steps(Config::StaticData().moneyCollector.collectDuration) - 5; ++i) {
        Step(1, kDt);
        EXPECT_EQ(PlayInfo::stats.grabbedCoins, 4);
    }
    Step(10, kDt);
    EXPECT_TRUE(World().FindObjectsOfType<Money>().empty()) << "collected coins are gone";
    EXPECT_EQ(PlayInfo::stats.grabbedCoins, 4);
}

TEST_F(PickupsTest, OnlyASpawnerMakesCoinsAndNoneWhileCoinsAreOff) {
    struct Case {
        const char* name;
        bool spawner;
        bool noCoin;
        std::size_t coins;
    };
    // The last two cases reach zero coins by different ways: a spawner held back by the setting,
    // and an object without a spawner while coins are allowed. The final case also leaves rcNoCoin
    // false.
    const std::vector<Case> cases = {
        {"a spawner", true, false, 3}, {"coins off", true, true, 0}, {"no spawner", false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config::Gameplay().rcNoCoin = c.noCoin;
        eng::SceneObject* source = World().CreateObject("Source");
        if (c.spawner) {
            source->AddComponent<MoneySpawner>()->count = 3;
        }
        MoneySpawner::Spawner(source);
        EXPECT_EQ(World().FindObjectsOfType<Money>().size(), c.coins);
        for (Money* coin : World().FindObjectsOfType<Money>()) {
            // The coins of this case are removed and a step is run, since the check counts the
            // coins of the whole world and the next case must start from none.
            World().Destroy(&coin->SceneObject());
        }
        Step(1, kDt);
    }
    // A null source must simply return; there is nothing to compare afterwards. The cast gives the
    // null the type of an object pointer.
    MoneySpawner::Spawner(static_cast<const eng::SceneObject*>(nullptr));
}

TEST_F(PickupsTest, ADroppedKeyIsLockedForTwoSecondsEvenUnderTheRobotThenFollowsIt) {
    physics_->SetGravity({0, -9.81f, 0});
    Box("Floor", {0, -0.1f, 0}, {20, 0.2f, 20}, PhysicsLayer::Default());
    std::vector<bool> icon;
    // Records every call in order, so the checks below can tell both the value shown and that it
    // was set just once.
    KeyIcon::setVisible = [&](bool visible) { icon.push_back(visible); };
    Key* key = Factory::Assets::CreateKey<Key>(0, &Playground::Instance().Transform());
    // On the floor right where the vacuum trigger is, so the robot touches the key during the
    // whole lock and never has to enter it again.
    key->Setup({0, 0.05f, 0.55f}, 0.1f);
    ASSERT_NE(key->border.Get(), nullptr);

    Step(Steps(Key::kLockSeconds) - 3, kDt);
    // Read the field by what is checked, not by its name: it is true while the key is locked and
    // again once it has been taken, the two times when it must not be picked up.
    EXPECT_TRUE(key->collectable) << "locked";
    EXPECT_TRUE(icon.empty());
    EXPECT_TRUE(Events("FTUE_get_key").empty());
    EXPECT_TRUE(key->border->ActiveSelf());
    EXPECT_NEAR(key->Transform().LocalScale().x, 1, 1e-4f) << "grown to full size in a second";

    // Ends three steps past the lock. The robot has not moved, so the key must be taken by a
    // contact that began before it was unlocked.
    Step(6, kDt);
    EXPECT_EQ(icon, std::vector<bool>{true}) << "taken once unlocked, by the robot standing there";
    EXPECT_EQ(Events("FTUE_get_key").size(), 1u);
    EXPECT_FALSE(key->border->ActiveSelf());
    EXPECT_TRUE(key->collectable) << "taken keys are not taken again";
    // With its body gone physics no longer moves the key, and following the robot is left to the
    // key itself.
    EXPECT_EQ(key->SceneObject().GetComponent<eng::Rigidbody>(), nullptr);

    // The robot jumps 3 m sideways, and the key has three seconds to catch up. The offset from the
    // robot is checked rather than a place in the world: centred on it, at the carried height and
    // the carried scale.
    robot_->Transform().SetPosition({3, 0, 0});
    Step(Steps(3), kDt);
    const eng::Vector3 carried = key->Transform().Position() - robot_->Transform().Position();
    EXPECT_NEAR(carried.x, 0, 0.05f);
    EXPECT_NEAR(carried.y, Key::kCarriedHeight, 0.05f);
    EXPECT_NEAR(carried.z, 0, 0.05f);
    EXPECT_NEAR(key->Transform().LocalScale().x, Key::kCarriedScale, 1e-4f);
    EXPECT_EQ(icon.size(), 1u);
}

TEST_F(PickupsTest, ADoorOpensOnlyWithAKeyAndOnlyOnce) {
    std::vector<bool> icon;
    KeyIcon::setVisible = [&](bool visible) { icon.push_back(visible); };
    eng::ResultOf<eng::SceneObject*> made =
        eng::Resources::TryInstantiate("Props/Door", &Playground::Instance().Transform());
    ASSERT_TRUE(made) << made.Message();
    eng::SceneObject* object = *made;
    object->Transform().SetPosition({0, 0, 5});
    Door* door = object->GetComponent<Door>();
    ASSERT_NE(door, nullptr);
    int entered = 0, completed = 0;
    door->onPlayerEnter.AddListener([&] { ++entered; });
    door->onOpenCompleted.AddListener([&] { ++completed; });
    // The angle the leaf turned about its up axis, degrees (negative: the way it opens).
    auto leafAngle = [&] {
        // Turns the forward axis by the leaf's local rotation and reads its heading: forward still
        // along +Z gives 0, along +X gives 90, along -X gives -90. Being local, the angle does not
        // depend on how the door itself stands.
        const eng::Vector3 f = door->body->Transform().LocalRotation() * eng::Vector3::Forward();
        return std::atan2(f.x, f.z) * 180 / 3.14159265f;
    };
    auto newKey = [&](float x) {
        Key* key = Factory::Assets::CreateKey<Key>(0, &Playground::Instance().Transform());
        // Parked 10 m behind the origin and 5 m to either side, out of reach of both the robot and
        // the door until a test line moves them.
        key->Transform().SetPosition({x, 0, -10});
        return eng::Ref<Key>(key);
    };
    const eng::Ref<Key> first = newKey(-5);
    const eng::Ref<Key> second = newKey(5);
    // Both keys sit out their lock here, so a door that stays shut later cannot be explained by a
    // key that is still locked.
    Step(Steps(Key::kLockSeconds) + 2, kDt);

    robot_->Transform().SetPosition({0, 0, 4.2f});
    Step(Steps(1), kDt);
    // At least once rather than exactly once: the number of entries is not what this test is
    // about, only that the robot did reach the door.
    EXPECT_GE(entered, 1) << "the robot reached the door";
    EXPECT_FALSE(door->Opened()) << "and no key came with it";
    EXPECT_NEAR(leafAngle(), 0, 1e-3f);
    // The robot steps back before a key arrives, so the key meets the door alone and is not picked
    // up on the way.
    robot_->Transform().SetPosition({0, 0, 0});

    first->Transform().SetPosition({0, 0.6f, 5});
    // The door first fills and then turns, so both times are added, with three steps to spare.
    Step(Steps(Door::kFillSeconds + Door::kTurnSeconds) + 3, kDt);
    EXPECT_TRUE(door->Opened());
    EXPECT_NEAR(leafAngle(), Door::kTurnDegreesPerSecond * Door::kTurnSeconds, 0.01f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(first.Alive()) << "the key went into the door";
    // Exactly one call, hiding the icon. Had the robot taken the key, a true would stand before
    // it.
    EXPECT_EQ(icon, std::vector<bool>{false});
    EXPECT_EQ(Events("FTUE_use_key").size(), 1u);

    // The second key is long unlocked, so only the door's own state can refuse it. A second
    // opening would double the angle and raise the completed count.
    second->Transform().SetPosition({0, 0.6f, 5});
    Step(Steps(Door::kFillSeconds + Door::kTurnSeconds) + 3, kDt);
    EXPECT_NEAR(leafAngle(), Door::kTurnDegreesPerSecond * Door::kTurnSeconds, 0.01f) << "turned once";
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(icon.size(), 1u);
}

TEST_F(PickupsTest, OnlyDirtLeavingTheDeadZoneChangesTheCountAndNothingVanishingInsideDoes) {
    DeadZone({12, 6, 12});
    eng::Transform* level = &Playground::Instance().Transform();
    // Behind the robot and to its side, away from the vacuum trigger, so dirt lying here is left
    // to the dead zone. The vacuum case places its piece itself.
    const eng::Vector3 inside{-3, 0.5f, -3};
    const eng::Vector3 outside{40, 0.5f, 0};
    struct Case {
        const char* name;
        std::function<eng::SceneObject*()> make;
        std::function<void(eng::SceneObject&)> act;
        int change;
    };
    auto leave = [&](eng::SceneObject& o) { o.Transform().SetPosition(outside); };
    auto dirt = [&] { return Piece("Dirt", inside, PhysicsLayer::Shredded()); };
    // The factories answer with components, while the table works on scene objects; this moves the
    // new object inside the zone and hands over its owner.
    auto placed = [&](eng::Component* made) {
        made->Transform().SetPosition(inside);
        return &made->SceneObject();
    };
    const std::vector<Case> cases = {
        {"dirt falling out", dirt, leave, -1},
        {"an enemy bullet flying out", [&] { return placed(Factory::Assets::CreateBullet<Bullet>(1, level)); }, leave,
         0},
        {"a key thrown out", [&] { return placed(Factory::Assets::CreateKey<Key>(0, level)); }, leave, 0},
        {"a coin thrown out", [&] { return placed(Factory::Assets::CreateMoney<Money>(level)); }, leave, 0},
        {"dirt whose collider is switched off inside", dirt,
         [](eng::SceneObject& o) { o.GetComponent<eng::Collider>()->SetEnabled(false); }, 0},
        {"dirt deactivated inside", dirt, [](eng::SceneObject& o) { o.SetActive(false); }, 0},
        {"dirt destroyed inside", dirt, [this](eng::SceneObject& o) { World().Destroy(&o); }, 0},
        {"dirt taken by the vacuum inside", [&] { return Piece("Dirt", kInVacuum, PhysicsLayer::Shredded()); },
         [this](eng::SceneObject&) { Step(Steps(Config::StaticData().vacuum.duration) + 2, kDt); }, 0},
    };
    std::vector<std::string> lines;
    eng::LogSinkToken sink = eng::Log::AddSink([&](const eng::LogMessage& m) { lines.emplace_back(m.text); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Started at 10 for each case, so the single drop for dirt falling out reads as 9 and
        // cannot be hidden by a count that is already at zero.
        PlayInfo::stats.shreddedObjectCount = 10;
        lines.clear();
        eng::SceneObject* o = c.make();
        const eng::Ref<eng::SceneObject> ref(o);
        // The zone needs to see the object inside first; moved out before any step, it would never
        // have entered and there would be no leaving to test.
        Step(2, kDt);
        c.act(*o);
        Step(3, kDt);
        EXPECT_EQ(PlayInfo::stats.shreddedObjectCount, 10 + c.change);
        // The log line and the count go together: a change of -1 asks for one line, a change of 0
        // for none.
        EXPECT_EQ(Lines(lines, "DEADZONE"), -c.change);
        // In the destroyed and vacuumed cases the object is already gone, and the plain pointer
        // must not be used after the action.
        if (ref.Alive()) {
            World().Destroy(ref.Get());
        }
        Step(1, kDt);
    }
}

TEST_F(PickupsTest, ADestructibleBurstsOnceWithOneBreakSoundAndItsCoinsHoweverOftenItIsHit) {
    PlayInfo::level.mode = Info::Level::Mode::Bonus; // the blade cuts at once
    Config::Gameplay().rcNoCoin = false;
    std::vector<std::string> lines;
    eng::LogSinkToken sink = eng::Log::AddSink([&](const eng::LogMessage& m) { lines.emplace_back(m.text); });
    eng::ResultOf<eng::SceneObject*> made =
        eng::Resources::TryInstantiate("Props/Crate", &Playground::Instance().Transform());
    ASSERT_TRUE(made) << made.Message();
    eng::SceneObject* crate = *made;
    crate->Transform().SetPosition({0, 0, 0.9f});
    crate->AddComponent<MoneySpawner>()->count = 3;
    // A second blade trigger and a bullet at the same crate in the same step.
    eng::SceneObject* blade = robot_->SceneObject().Transform().Find("Blade") != nullptr
                                  ? &robot_->SceneObject().Transform().Find("Blade")->SceneObject()
                                  : nullptr;
    ASSERT_NE(blade, nullptr);
    // A second trigger on the blade makes one swing report two contacts with the crate, on top of
    // the bullet fired at it below.
    blade->AddComponent<eng::SphereCollider>(eng::SphereCollider::Settings{0.6f},
                                             eng::ColliderSettings{.isTrigger = true});
    eng::SceneObject* muzzle = World().CreateObject("Muzzle");
    muzzle->Transform().SetPosition({0, 0.4f, -0.3f});
    Factory::Assets::CreateBullet<Bullet>(0, &Playground::Instance().Transform())
        ->Setup(*muzzle, {0, 0.4f, 0.9f}, 50, -1, true);
    // The mode changes last, when crate, extra trigger and bullet are all in place, so the hits
    // fall together within the few steps that follow.
    robot_->SetMode(PlayerMode::Killer);
    Step(5, kDt);

    EXPECT_EQ(PlayInfo::stats.explodedObjectCount, 1);
    EXPECT_EQ(PlayInfo::stats.shreddedObjectCount, 5) << "the default fragment count, once";
    EXPECT_EQ(World().FindObjectsOfType<Money>().size(), 3u);
    EXPECT_EQ(Lines(lines, "[ObjectSoundType] Crate breaks: Wood"), 1);
}

TEST_F(PickupsTest, ABurstEnemyLeavesPiecesThatTheVacuumTakesOneByOne) {
    Enemy* enemy = Factory::Enemies::CreateEnemy<Enemy>(0, &Playground::Instance().Transform());
    enemy->Setup();
    enemy->Transform().SetPosition({0, 0, 6});
    // The crack is started directly instead of by a blade hit, with the enemy 6 m off, so no
    // weapon contact and no vacuum takes part before the pieces exist.
    Crackable* cracked = HumanCrackSystem::Of(robot_->SceneObject()).CrackHuman(*enemy);
    ASSERT_NE(cracked, nullptr);
    Step(Steps(HumanCrackSystem::kCrackDelay) + 5, kDt);
    std::vector<eng::Ref<eng::SceneObject>> pieces;
    // Each piece must still exist and be moving, which tells a real burst from pieces that merely
    // appeared.
    for (const eng::Ref<eng::Rigidbody>& body : cracked->crackedRigidBodyComponents) {
        ASSERT_TRUE(body.Alive());
        EXPECT_GT(body->Velocity().Magnitude(), 0) << "burst";
        pieces.emplace_back(&body->SceneObject());
    }
    ASSERT_FALSE(pieces.empty());

    // Cleared after the burst, so the counts below hold the vacuum's work alone.
    PlayInfo::stats = {};
    for (const eng::Ref<eng::SceneObject>& piece : pieces) {
        piece->Transform().SetPosition(kInVacuum);
        piece->GetComponent<eng::Rigidbody>()->SetVelocity(eng::Vector3::Zero());
        // Two steps are enough for the entry to be counted but far from the end of the shrinking,
        // so earlier pieces are still under way in the trigger when the next arrives. None of them
        // may be counted again.
        Step(2, kDt);
    }
    EXPECT_EQ(PlayInfo::stats.pulledShreddedObjectCount, static_cast<int>(pieces.size()));
    Step(Steps(Config::StaticData().vacuum.duration) + 3, kDt);
    for (const eng::Ref<eng::SceneObject>& piece : pieces) {
        EXPECT_FALSE(piece.Alive()) << "not a fracture piece: taken for good";
    }
    EXPECT_EQ(PlayInfo::stats.pulledShreddedObjectCount, static_cast<int>(pieces.size()));
}

// A shatter's pieces and a burst enemy's pieces, each meeting one fate: taken by the vacuum, fallen
// out of the level, or both in turn (taken, then carried out while still under way). Each piece
// changes the counts once, by its first fate.
TEST_F(PickupsTest, DirtIsCountedOnceWhetherVacuumedBurstOrFallenOutOfTheLevel) {
    DeadZone({16, 6, 16});
    const eng::Vector3 outside{40, 0.5f, 0};

    PlayInfo::stats = {};
    eng::SceneObject* crate = Box("Crate", {-3, 0.3f, -3}, {0.5f, 0.5f, 0.5f}, PhysicsLayer::Obstacle());
    // The callback receives the number of pieces and adds it to the count, which goes from 0 to 5.
    // The enemy cracked next goes without such a callback.
    ASSERT_NE(Player::GetExplodeSystem()->Explode(crate, [](int n) { Playground::AddShreddedObject(n); }), nullptr);
    ASSERT_EQ(PlayInfo::stats.shreddedObjectCount, 5) << "burst: counted once, as the content promises";
    Enemy* enemy = Factory::Enemies::CreateEnemy<Enemy>(0, &Playground::Instance().Transform());
    enemy->Setup();
    enemy->Transform().SetPosition({3, 0, -3});
    Crackable* cracked = HumanCrackSystem::Of(robot_->SceneObject()).CrackHuman(*enemy);
    ASSERT_NE(cracked, nullptr);
    Step(Steps(HumanCrackSystem::kCrackDelay) + 3, kDt);
    EXPECT_EQ(PlayInfo::stats.shreddedObjectCount, 5) << "an enemy's pieces are in its dirt base, not added";

    std::vector<eng::Ref<eng::SceneObject>> shatter, body;
    for (eng::Rigidbody* b : World().FindObjectsOfType<eng::Rigidbody>()) {
        // The layer alone would also let in the enemy's pieces; the fragment test keeps the two
        // groups apart.
        if (b->SceneObject().Layer() == PhysicsLayer::Shredded() && ExplodeSystem::IsFragment(b->SceneObject())) {
            shatter.emplace_back(&b->SceneObject());
        }
    }
    for (const eng::Ref<eng::Rigidbody>& b : cracked->crackedRigidBodyComponents) {
        body.emplace_back(&b->SceneObject());
    }
    // Three pieces of each group are given a fate below, by index 0, 1 and 2.
    ASSERT_GE(shatter.size(), 3u);
    ASSERT_GE(body.size(), 3u);
    auto still = [](const eng::Ref<eng::SceneObject>& piece) {
        piece->GetComponent<eng::Rigidbody>()->SetVelocity(eng::Vector3::Zero());
        piece->GetComponent<eng::Rigidbody>()->SetAngularVelocity(eng::Vector3::Zero());
    };
    for (const auto* pieces : {&shatter, &body}) {
        for (const eng::Ref<eng::SceneObject>& piece : *pieces) {
            still(piece); // weightless: each stays where the burst left it, inside the level
        }
    }
    auto vacuum = [&](const eng::Ref<eng::SceneObject>& piece) {
        piece->Transform().SetPosition(kInVacuum);
        still(piece);
        Step(2, kDt);
    };
    auto fall = [&](const eng::Ref<eng::SceneObject>& piece) {
        // A piece of the enemy is destroyed by the vacuum, so it may be gone by now; a piece of
        // the shatter is still there and is moved out.
        if (piece.Alive()) {
            piece->Transform().SetPosition(outside);
        }
        Step(2, kDt);
    };
    for (const auto* pieces : {&shatter, &body}) {
        SCOPED_TRACE(pieces == &shatter ? "the shatter's pieces" : "the enemy's pieces");
        // A snapshot for each group, so the second is judged by its own changes only.
        const Stats before = PlayInfo::stats;
        vacuum((*pieces)[0]);
        fall((*pieces)[1]);
        vacuum((*pieces)[2]);
        fall((*pieces)[2]); // already taken: its collider is off
        Step(Steps(Config::StaticData().vacuum.duration) + 3, kDt);
        fall((*pieces)[0]); // put away (or gone) after the vacuum
        // Pieces 0 and 2 are taken, which makes 2 pulled. Piece 1 falls out, which makes -1. Piece
        // 2 leaving after it was taken, and piece 0 being moved out at the end, add nothing to
        // either number.
        EXPECT_EQ(PlayInfo::stats.pulledShreddedObjectCount - before.pulledShreddedObjectCount, 2);
        EXPECT_EQ(PlayInfo::stats.shreddedObjectCount - before.shreddedObjectCount, -1);
    }
}

} // namespace
} // namespace Orra
