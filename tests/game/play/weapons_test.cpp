// The robot's weapons in a headless physics world without gravity: the gun's aim, pairs and pause,
// its arming (a switch during the arming cancels it, so one routine at most ever fires), no shots once
// the robot died or the level ended; the rules of a bullet's contact; the blade's delay by level mode,
// a destructible shattered once however many contacts, the reported fragment count, and kills.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/modules.h"
#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/config/physics_layer.h"
#include "game/config/play_info.h"
#include "game/enemies/enemy.h"
#include "game/enemies/enemy_animation_event_controller.h"
#include "game/play/crackable.h"
#include "game/play/explode_system.h"
#include "game/play/level_objects.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "game/play/weapons.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/template.h"
#include "tests/game/play/weightless_fixture.h"

namespace Orra {
namespace {

// Steps a small physics world at a fixed rate and reads the outcome from bullets, health, PlayInfo
// counters and logged events. The fixture assembles a robot by hand with a blade and a gun, and
// helpers place enemies and crates where these can reach them. A typical test switches the gun or
// the robot's mode, steps some frames and then checks. PlayInfo, Playground and Config are shared
// state, so loops over several cases set the values they depend on at the start of each pass. The
// last two tests use characters made by the factories instead of the handmade robot.
constexpr double kDt = 0.02;       // one fixed step per frame
constexpr float kBulletForce = 50; // 20 m/s for the 0.05 kg bullets over one 0.02 s step

class WeaponsTest : public testing::WeightlessTest {
protected:
    // The blade, the gun and the gun's references are all in place before the Player component is
    // added and set up. PlayInfo gets the robot before play starts, and one step runs before a
    // test body begins.
    WeaponsTest() {
        orra::app::RegisterModules(eng::ComponentRegistry::Global());

        eng::SceneObject* o = World().CreateObject("Robot");
        o->SetLayer(PhysicsLayer::Player());
        eng::Rigidbody::SettingsType still;
        still.isKinematic = true; // scattered pieces must not push it away from the test's targets
        body_ = o->AddComponent<eng::Rigidbody>(still);
        // With radius and centre height both 0.4, the body spans 0 to 0.8 in height and just
        // touches the ground level.
        o->AddComponent<eng::SphereCollider>(eng::SphereCollider::Settings{0.4f},
                                             eng::ColliderSettings{.center = {0, 0.4f, 0}});
        eng::SceneObject* blade = World().CreateObject("Blade", &o->Transform());
        blade->Transform().SetLocalPosition({0, 0.22f, 0});
        // The trigger reaches 0.72 from the blade's origin. Crates placed at z 0.9 are 0.5 deep,
        // so their near face at 0.65 lies inside it. Moving either one can leave the blade with
        // nothing to touch.
        blade->AddComponent<eng::SphereCollider>(eng::SphereCollider::Settings{0.72f},
                                                 eng::ColliderSettings{.isTrigger = true});
        blade_ = blade->AddComponent<Blade>();
        World().CreateObject("Vacuum", &o->Transform());

        eng::SceneObject* gunObject = World().CreateObject("Gun", &o->Transform());
        gun_ = gunObject->AddComponent<Gun>();
        gun_->bulletId = 0;
        // The cast drops decimals, so the shared force must stay a whole number for the gun and
        // the hand-fired bullets to match.
        gun_->bulletSpeed = static_cast<int>(kBulletForce);
        // The beam starts 0.45 in front of the robot, which the beam length check in the first
        // test subtracts.
        eng::SceneObject* aim = Child("LaserPoint", gunObject, {0, 0.4f, 0.45f});
        gun_->laserPoint = aim;
        gun_->laser = Child("Laser", aim, {0, 0, 4});
        gun_->laser->SetActive(false);
        // The two muzzles sit on opposite sides of x 0, so a test can tell from the sign of a
        // shot's x which one fired. Their order in the list is the firing order the first test
        // expects.
        gun_->firePoints = {Child("FirePoint1", gunObject, {-0.36f, 0.3f, 0.5f}),
                            Child("FirePoint2", gunObject, {0.36f, 0.3f, 0.5f})};

        robot_ = o->AddComponent<Player>();
        robot_->Setup(0, eng::Vector3::Zero(), eng::Quaternion::Identity());
        PlayInfo::PlayerObject() = robot_;
        Playground::Instance().Play();
        Step(1, kDt);
    }
    eng::SceneObject* Child(const std::string& name, eng::SceneObject* parent, eng::Vector3 local) {
        eng::SceneObject* o = World().CreateObject(name, &parent->Transform());
        o->Transform().SetLocalPosition(local);
        return o;
    }
    // An enemy stand-in, optionally with the destructible body part every enemy template carries.
    MeleeEnemy* NewEnemy(eng::Vector3 at, float damageValue, bool withBody = true) {
        eng::SceneObject* o = Box("Enemy", at, {1, 1, 1}, PhysicsLayer::Enemy());
        auto* enemy = o->AddComponent<MeleeEnemy>();
        enemy->damageValue = damageValue;
        enemy->Setup();
        if (withBody) {
            eng::SceneObject* part = World().CreateObject("Body", &o->Transform());
            // As a trigger, the part reports contacts without pushing anything away.
            part->AddComponent<eng::BoxCollider>(eng::BoxCollider::Settings{{0.5f, 0.5f, 0.5f}},
                                                 eng::ColliderSettings{.isTrigger = true});
            part->AddComponent<ExplodableObject>();
        }
        return enemy;
    }
    // Carries no ExplodeOptionComponent, so the defaults apply: the crate destroys itself and
    // counts five fragments. Tests that need other options add the component themselves.
    eng::SceneObject* Furniture(eng::Vector3 at) {
        eng::SceneObject* o = Box("Crate", at, {0.5f, 0.5f, 0.5f}, PhysicsLayer::Obstacle());
        o->AddComponent<ExplodableObject>();
        return o;
    }
    std::vector<Bullet*> Bullets() { return World().FindObjectsOfType<Bullet>(); }

    // Frames of kDt; returns the bullets first seen in each frame, with the time they were seen.
    struct Shot {
        // Measured on clock_, which only WatchShots advances; frames run through Step directly are
        // not counted.
        double time;
        float x; // where it was first seen, across the robot
    };
    // Steps one frame at a time and records each bullet that is not yet in seen_. The list and the
    // clock outlive the call, so a later call reports only newer bullets and its times continue
    // from the earlier ones. Times fall on frame ends, which is why checks on gaps allow one kDt.
    std::vector<Shot> WatchShots(int frames) {
        std::vector<Shot> shots;
        for (int i = 0; i < frames; ++i) {
            Step(1, kDt);
            clock_ += kDt;
            for (Bullet* b : Bullets()) {
                // Kept as a Ref, since the list outlives bullets that hit something and are
                // destroyed.
                const eng::Ref<Bullet> ref(b);
                if (std::find(seen_.begin(), seen_.end(), ref) == seen_.end()) {
                    seen_.push_back(ref);
                    shots.push_back({clock_, b->Transform().Position().x});
                }
            }
        }
        return shots;
    }

    eng::Rigidbody* body_ = nullptr;
    Blade* blade_ = nullptr;
    Gun* gun_ = nullptr;
    Player* robot_ = nullptr;
    std::vector<eng::Ref<Bullet>> seen_;
    double clock_ = 0;
};

TEST_F(WeaponsTest, TheGunFiresNothingAtAWallAndPairsAtAnEnemyThenPauses) {
    eng::SceneObject* wall = Box("Wall", {0, 0.5f, 5}, {4, 2, 0.2f}, PhysicsLayer::Obstacle());
    robot_->SetActiveGun(true);
    EXPECT_TRUE(robot_->isGunActive);
    // Arming takes one second, so for about half of these 100 frames the gun is armed and holds
    // its fire because of what it aims at.
    EXPECT_TRUE(WatchShots(100).empty()) << "two seconds at a wall";
    EXPECT_TRUE(gun_->Firing());
    EXPECT_TRUE(gun_->laser->ActiveSelf());
    // The wall's centre is at 5 and half its depth is 0.1, so its face is at 4.9; less the 0.45
    // offset of the laser point, the beam is 4.45 long.
    EXPECT_NEAR(gun_->laser->Transform().LocalScale().z, 5 - 0.1f - 0.45f, 1e-3) << "the beam ends at the wall";

    // The gun stays on while the target changes, so it is already armed and the next 50 frames,
    // one second, have room for two pairs.
    World().Destroy(wall);
    NewEnemy({0, 0.5f, 8}, 0);
    const std::vector<Shot> shots = WatchShots(50);
    // Must stop the test when it fails, because the lines below index up to the fourth shot.
    ASSERT_GE(shots.size(), 4u);
    EXPECT_NEAR(shots[1].time - shots[0].time, Gun::kPairGapSeconds, kDt + 1e-6);
    // Shots 0 and 1 form a pair, 1 to 2 is the pause, and 2 and 3 form the next pair.
    EXPECT_NEAR(shots[2].time - shots[1].time, Gun::kFireDelay, kDt + 1e-6);
    EXPECT_NEAR(shots[3].time - shots[2].time, Gun::kPairGapSeconds, kDt + 1e-6);
    EXPECT_LT(shots[0].x, 0) << "muzzle 0 first";
    EXPECT_GT(shots[1].x, 0);
}

TEST_F(WeaponsTest, ASwitchDuringTheArmingCancelsItSoOneRoutineAtMostFiresAndNoneWhenOff) {
    // The enemy stands in the line of fire from the start, so any routine that finishes arming
    // would show itself by shooting.
    NewEnemy({0, 0.5f, 8}, 0);
    // The gun's own switch: the robot's also folds the gun away, which would hide a fault here.
    gun_->SetActive(true);
    WatchShots(15);
    gun_->SetActive(false);
    WatchShots(15);
    gun_->SetActive(true); // at 0.6 s: armed at 1.6 s
    // These frames run from 0.6 s to 1.2 s. They include 1.0 s, when the cancelled arming would
    // have ended, and stop well before 1.6 s, when the second one does.
    EXPECT_TRUE(WatchShots(30).empty()) << "the first arming, switched off, must not fire at 1 s";
    EXPECT_FALSE(gun_->Firing());
    EXPECT_FALSE(gun_->laser->ActiveSelf());

    // Brings the clock to 1.7 s, just past the end of the second arming.
    WatchShots(25);
    EXPECT_TRUE(gun_->Firing());
    EXPECT_TRUE(gun_->laser->ActiveSelf());
    // One routine: a pair every 0.35 s.
    const std::vector<Shot> shots = WatchShots(35);
    // The 35 frames last 0.7 s, which is two pairs or four shots, give or take one at the edges.
    // Two routines running together would give about eight.
    EXPECT_GE(shots.size(), 3u);
    EXPECT_LE(shots.size(), 5u);

    gun_->SetActive(false);
    // Two seconds is twice the arming time, so a late start would be noticed as well.
    EXPECT_TRUE(WatchShots(100).empty());
    EXPECT_FALSE(gun_->Firing());
    EXPECT_FALSE(gun_->laser->ActiveSelf());
}

TEST_F(WeaponsTest, TheGunStopsShootingWhenTheRobotDiesOrTheLevelEnds) {
    struct Case {
        const char* name;
        std::function<void()> end;
    };
    const std::vector<Case> cases = {
        {"robot died",
         [this] {
             // More than the robot's full health of 100, so one hit is enough.
             robot_->Damage(200, {0, 0, -1});
         }},
        {"level ended", [] { Playground::Instance().EndGame(); }},
    };
    NewEnemy({0, 0.5f, 8}, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayInfo::level.mode = Info::Level::Mode::Campaign;
        // Undoes the previous row: the robot may be dead and the level may have ended, and both
        // must be reversed before the gun is tried again.
        robot_->Revive();
        // WatchShots is used rather than Step so that bullets still in flight from the row before
        // enter seen_ and are not taken for new shots.
        WatchShots(60);
        Playground::Instance().Play();
        robot_->SetActiveGun(true);
        // Proves the gun does fire within 75 frames, so the equally long silence after the ending
        // means something.
        ASSERT_FALSE(WatchShots(75).empty());
        c.end();
        WatchShots(10); // the pair under way
        EXPECT_TRUE(WatchShots(75).empty());
    }
}

TEST_F(WeaponsTest, ABulletHurtsTheRobotAttacksEnemiesShattersFurnitureAndFliesOnPastTheRest) {
    enum class Target { Robot, Enemy, Furniture, Wall, Shooter };
    // Each row names a target and a bullet, then the state expected once the bullet has had time
    // to pass.
    struct Case {
        const char* name;
        Target target;
        int bulletId; // 0 the robot's, 1 an enemy's
        // Also selects the damage given to the bullet: -1 when the robot is ignored, 10 otherwise.
        bool ignorePlayer;
        bool bulletLeft;
        float robotHealth;
        // Compared only in rows that create an enemy; elsewhere the 100 is a filler.
        float enemyHealth;
        int exploded;
    };
    const std::vector<Case> cases = {
        {"the robot's bullet through the robot", Target::Robot, 0, true, true, 100, 100, 0},
        {"an enemy bullet at the robot", Target::Robot, 1, false, false, 90, 100, 0},
        {"the robot's bullet at an enemy", Target::Enemy, 0, true, false, 100, 60, 0},
        {"an enemy bullet at an enemy, for the robot", Target::Enemy, 1, false, false, 100, 60, 0},
        {"a bullet at a destructible", Target::Furniture, 0, true, false, 100, 100, 1},
        {"a bullet at a wall", Target::Wall, 1, false, true, 100, 100, 0},
        {"an enemy's own bullet leaving its body", Target::Shooter, 1, false, true, 100, 100, 0},
    };
    // Each row moves 4 along x, so walls and enemies left standing by earlier rows are out of the
    // next bullet's path.
    float lane = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counters and health start afresh in each row, so the expected numbers are not sums over
        // the table.
        PlayInfo::stats = {};
        robot_->SetHP(100);
        eng::Vector3 from{lane, 0.4f, -2};
        eng::Vector3 to{lane, 0.4f, 0};
        MeleeEnemy* enemy = nullptr;
        switch (c.target) {
        // The robot stays at the origin while the lane moves on, so these rows set their own path.
        // The second row would otherwise fly along x 4 and miss it.
        case Target::Robot:
            from = {0, 0.4f, -2};
            to = {0, 0.4f, 2};
            break;
        case Target::Enemy:
            // The 40 is the enemy's own damageValue, and it is what a hit takes off: 100 becomes
            // 60 in both enemy rows, whether the bullet was given -1 or 10.
            enemy = NewEnemy({lane, 0.5f, 0}, 40);
            break;
        case Target::Furniture:
            Furniture({lane, 0.4f, 0});
            break;
        case Target::Wall:
            Box("Wall", {lane, 0.5f, 0}, {1, 2, 0.2f}, PhysicsLayer::Obstacle());
            break;
        case Target::Shooter:
            // Made without the destructible part, so only the enemy's own box, reaching 0.5 either
            // side of its centre, surrounds the muzzle at 0.2.
            enemy = NewEnemy({lane, 0.5f, 0}, 40, false);
            from = {lane, 0.4f, 0.2f}; // its weapon, inside its own collider
            to = {lane, 0.4f, 3};
            break;
        }
        // Only the shooter row hangs the muzzle under the enemy. That is the difference from the
        // enemy rows: the bullet starts from the enemy's own weapon and must leave it at 100
        // health.
        eng::SceneObject* muzzle = World().CreateObject(
            "Muzzle", enemy != nullptr && c.target == Target::Shooter ? &enemy->Transform() : nullptr);
        // Set in world space after parenting, so the same start point works with and without a
        // parent.
        muzzle->Transform().SetPosition(from);
        Bullet* bullet = Factory::Assets::CreateBullet<Bullet>(c.bulletId, &Playground::Instance().Transform());
        // The bullet may be destroyed during the steps, so the raw pointer is used afterwards only
        // once the Ref reports it alive.
        const eng::Ref<Bullet> ref(bullet);
        bullet->Setup(*muzzle, to, kBulletForce, c.ignorePlayer ? -1.0f : 10.0f, c.ignorePlayer);
        // At 20 m/s these 0.3 s carry a bullet about 6 m, well past a target 2 m away.
        Step(15, kDt);
        EXPECT_EQ(ref.Alive(), c.bulletLeft);
        EXPECT_EQ(robot_->HP(), c.robotHealth);
        if (enemy != nullptr) {
            EXPECT_EQ(enemy->HP(), c.enemyHealth);
        }
        EXPECT_EQ(PlayInfo::stats.explodedObjectCount, c.exploded);
        EXPECT_EQ(PlayInfo::stats.shreddedObjectCount, 5 * c.exploded) << "the default target fragment count";
        if (ref.Alive()) {
            World().Destroy(&bullet->SceneObject());
        }
        lane += 4;
    }
}

TEST_F(WeaponsTest, TheBladeShattersFurnitureAfterTheCampaignDelayAndAtOnceInOtherModesWhateverRobotCameLater) {
    struct Case {
        Info::Level::Mode mode;
        // The number of crates shattered after a single step in Killer mode: none yet in the
        // campaign, where the blade waits, and one in the other modes.
        int atOnce;
    };
    const std::vector<Case> cases = {
        {Info::Level::Mode::Campaign, 0}, {Info::Level::Mode::Bonus, 1}, {Info::Level::Mode::Challenging, 1}};
    // A preview robot made and dropped meanwhile (a shop) leaves the playing robot's explosions alone.
    World().Destroy(&World().CreateObject("Preview")->AddComponent<Player>()->SceneObject());
    for (const Case& c : cases) {
        SCOPED_TRACE(Info::Level::ModeName(c.mode));
        PlayInfo::level.mode = c.mode;
        PlayInfo::stats = {};
        // Leaves Killer mode before the new crate appears, so the later switch is a real change in
        // each row and the crate is not cut early.
        robot_->SetMode(PlayerMode::Cleaner);
        const eng::Ref<eng::SceneObject> crate(Furniture({0, 0.3f, 0.9f}));
        Step(1, kDt);
        robot_->SetMode(PlayerMode::Killer);
        Step(1, kDt);
        EXPECT_EQ(PlayInfo::stats.explodedObjectCount, c.atOnce);
        // Five more frames, 0.1 s, let the campaign delay run out. In the other modes the count
        // must stay at 1.
        Step(5, kDt);
        EXPECT_EQ(PlayInfo::stats.explodedObjectCount, 1);
        EXPECT_EQ(PlayInfo::stats.shreddedObjectCount, 5);
        EXPECT_FALSE(crate.Alive()) << "destroySelf by default";
    }
    // Three crates were shattered across the rows, yet the event is logged a single time.
    EXPECT_EQ(Events("FTUE_first_destruction").size(), 1u);
}

TEST_F(WeaponsTest, ADestructibleIsShatteredOnceAndReportsItsOwnFragmentCount) {
    PlayInfo::level.mode = Info::Level::Mode::Bonus;
    // A second trigger on the blade: two contacts with the crate in one step.
    blade_->SceneObject().AddComponent<eng::SphereCollider>(eng::SphereCollider::Settings{0.6f},
                                                            eng::ColliderSettings{.isTrigger = true});
    eng::SceneObject* crate = Furniture({0, 0.3f, 0.9f});
    auto* options = crate->AddComponent<ExplodeOptionComponent>();
    // Differs from the default of five, so a count of 3 can only come from the crate's own
    // options.
    options->explodeOption.targetFragment = 3;
    // Hiding instead of destroying keeps the crate in the world, so it can still be queried and
    // exploded again below.
    options->explodeOption.destroySelf = false;
    options->explodeOption.hideSelf = true;
    int effects = 0;
    blade_->_onExplodeObject.AddListener([&] { ++effects; });

    robot_->SetMode(PlayerMode::Killer);
    Step(2, kDt);
    EXPECT_EQ(effects, 1);
    EXPECT_EQ(PlayInfo::stats.explodedObjectCount, 1);
    EXPECT_EQ(PlayInfo::stats.shreddedObjectCount, 3);
    EXPECT_FALSE(crate->ActiveSelf()) << "hidden, as its options say";
    EXPECT_TRUE(ExplodeSystem::Exploded(*crate));
    // A second call on a shattered crate must return null and leave the callback uncalled; the
    // callback fails the test if it runs.
    EXPECT_EQ(Player::GetExplodeSystem()->Explode(crate, [](int) { ADD_FAILURE() << "shattered twice"; }), nullptr);

    std::vector<eng::Rigidbody*> pieces;
    for (eng::Rigidbody* body : World().FindObjectsOfType<eng::Rigidbody>()) {
        if (body->SceneObject().Layer() == PhysicsLayer::Shredded()) {
            pieces.push_back(body);
        }
    }
    // Without this check the loop below would pass with no pieces at all.
    EXPECT_FALSE(pieces.empty());
    for (eng::Rigidbody* piece : pieces) {
        EXPECT_EQ(piece->SceneObject().GetComponent<ExplodableObject>(), nullptr) << "pieces carry no game component";
        // Burst, not shot: a few metres around the furniture, never up to the camera.
        EXPECT_NEAR(piece->Mass(), options->fragmentOption.mass, options->fragmentOption.mass * 0.9f);
        // With the default force of 5, a piece must move at more than 0.5 and less than 5.5. The
        // mass check above lets the default 0.5 range from 0.05 to 0.95.
        EXPECT_LT(piece->Velocity().Magnitude(), options->explodeOption.explosionForce + 0.5f);
        EXPECT_GT(piece->Velocity().Magnitude(), 0.5f) << "the pieces do fly";
    }
}

TEST_F(WeaponsTest, TheBladeKillsAnEnemyOnceCountsItAndHidesWhenTheRobotDies) {
    PlayInfo::stats.remainEnemy = 1;
    // A damage value of 100 equals the enemy's full health, so one cut kills it.
    MeleeEnemy* enemy = NewEnemy({0, 0.5f, 1}, 100);
    // The parsed body holds a single Crackable, so counting Crackable objects in the world counts
    // how often the body was spawned.
    auto body = eng::Template::Parse(R"({"format": 1, "root": {"id": 1, "name": "Cracked",
        "components": [{"type": "Crackable"}]}})",
                                     {.path = "Cracked"});
    ASSERT_TRUE(body) << body.Message();
    enemy->crackedObject = eng::AssetRef<eng::Template>("Cracked", *body);
    const eng::Ref<Enemy> ref(enemy);
    int kills = 0;
    blade_->_onKillEnemy.AddListener([&] { ++kills; });
    robot_->SetMode(PlayerMode::Killer);
    Step(2, kDt);
    EXPECT_FALSE(ref.Alive()) << "dead, and destroyed at the end of the frame it died in";
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(World().FindObjectsOfType<Crackable>().size(), 1u) << "the body burst once";
    EXPECT_EQ(PlayInfo::stats.remainEnemy, 0) << "the playground counted the death";
    EXPECT_EQ(Events("FTUE_first_kill").size(), 1u);
    // Runs another 0.6 s with the blade still out, to show that neither the callback nor the burst
    // repeats.
    Step(30, kDt);
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(World().FindObjectsOfType<Crackable>().size(), 1u) << "however long the blade touched it";

    robot_->Damage(200, {0, 0, -1});
    EXPECT_FALSE(blade_->SceneObject().ActiveSelf());
}

TEST_F(WeaponsTest, ShatteredFurnitureDropsItsCoinsUnlessCoinsAreOff) {
    PlayInfo::level.mode = Info::Level::Mode::Bonus;
    for (const bool noCoin : {false, true}) {
        SCOPED_TRACE(noCoin ? "coins off" : "coins on");
        Config::Gameplay().rcNoCoin = noCoin;
        robot_->SetMode(PlayerMode::Cleaner);
        // Coins from the first pass would still be lying around in the second, where the expected
        // number is zero.
        for (Money* coin : World().FindObjectsOfType<Money>()) {
            World().Destroy(&coin->SceneObject());
        }
        Step(1, kDt);
        eng::SceneObject* crate = Furniture({0, 0.3f, 0.9f});
        // Three rather than the default five, so the result shows that the crate's own count was
        // read.
        crate->AddComponent<MoneySpawner>()->count = 3;
        const eng::Ref<eng::SceneObject> ref(crate);
        robot_->SetMode(PlayerMode::Killer);
        Step(2, kDt);
        // The crate must shatter in both passes; otherwise finding no coins with the flag on would
        // prove nothing.
        ASSERT_FALSE(ref.Alive()) << "shattered";
        EXPECT_EQ(World().FindObjectsOfType<Money>().size(), noCoin ? 0u : 3u);
    }
}

TEST_F(WeaponsTest, TheShippedRobotShootsWhatItAimsAtAndCutsWhatItTouches) {
    // Removes the handmade robot, so PlayInfo must be pointed at the factory's one below before
    // play starts again.
    World().Destroy(&robot_->SceneObject());
    Step(1, kDt);
    Player* robot = Factory::Players::Create<Player>(0, &Playground::Instance().Transform());
    robot->Setup(0, {20, 0, 0}, eng::Quaternion::Identity());
    PlayInfo::PlayerObject() = robot;
    Playground::Instance().Play();
    ASSERT_NE(robot->Gun(), nullptr);
    ASSERT_NE(robot->arrow.Get(), nullptr);
    EXPECT_FALSE(robot->arrow->ActiveSelf());
    ASSERT_NE(robot->shieldObject.Get(), nullptr);
    EXPECT_FALSE(robot->shieldObject->ActiveSelf()) << "a campaign level";

    MeleeEnemy* enemy = NewEnemy({20, 0.5f, 6}, 10);
    EXPECT_FALSE(robot->Gun()->SceneObject().ActiveSelf()) << "folded away until switched on";
    robot->SetActiveGun(true);
    // Two seconds: one for the arming and one for bullets to cover the 6 m to the enemy.
    Step(100, kDt);
    EXPECT_TRUE(robot->Gun()->laser->ActiveSelf());
    EXPECT_LT(enemy->HP(), 100) << "the bullets reached the enemy";
    EXPECT_EQ(robot->HP(), 100) << "and never the robot";

    robot->SetActiveGun(false);
    EXPECT_FALSE(robot->Gun()->SceneObject().ActiveSelf());
    PlayInfo::level.mode = Info::Level::Mode::Bonus;
    // Placed behind the robot, away from the gun's line, so that the blade is what reaches it.
    Furniture({20, 0.3f, -0.9f});
    robot->SetMode(PlayerMode::Killer);
    Step(2, kDt);
    EXPECT_EQ(PlayInfo::stats.explodedObjectCount, 1) << "the blade's trigger is wired";
}

TEST_F(WeaponsTest, TheShippedRangedEnemyShootsTheRobotFromOutsideItsOwnCapsuleAndNeverItself) {
    Step(1, kDt);
    Player* robot = Factory::Players::Create<Player>(0, &Playground::Instance().Transform());
    // Both stand at x -20, far from the fixture's robot at the origin, with the target 4 m
    // straight ahead of the shooter.
    robot->Setup(0, {-20, 0, 4}, eng::Quaternion::Identity());
    PlayInfo::PlayerObject() = robot;
    Playground::Instance().Play();
    auto* enemy = Factory::Enemies::CreateEnemy<RangeEnemy>(1, &Playground::Instance().Transform());
    enemy->Setup(1, SessionPoint::At(enemy->SceneObject(), nullptr), false, 0);
    enemy->Transform().SetPosition({-20, 0, 0});
    const eng::Ref<RangeEnemy> ref(enemy);
    Step(1, kDt);
    ASSERT_NE(enemy->AnimationEvents(), nullptr);

    // Calls the clip's event directly, so the test needs no animation timing and can expect
    // exactly one bullet.
    enemy->AnimationEvents()->WeaponShoot(); // the aiming clip's shot
    // Read before the next step, while the bullet is still where it was created.
    const std::vector<Bullet*> shot = Bullets();
    ASSERT_EQ(shot.size(), 1u);
    const eng::Vector3 from = shot[0]->Transform().Position() - enemy->Transform().Position();
    const auto* capsule = enemy->SceneObject().GetComponent<eng::CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    // Only x and z are used: for an upright capsule, the horizontal distance decides whether the
    // start point is outside its side.
    EXPECT_GT(std::hypot(from.x, from.z), capsule->Radius()) << "the bullet starts outside the shooter";
    Step(50, kDt);
    EXPECT_LT(robot->HP(), 100) << "the robot was hit";
    // Guards the health read below, since a shooter killed by its own bullet would already be
    // destroyed.
    ASSERT_TRUE(ref.Alive());
    EXPECT_EQ(enemy->HP(), 100) << "the shooter was not";
}

} // namespace
} // namespace Orra
