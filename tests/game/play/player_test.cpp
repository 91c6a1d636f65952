// The robot in a headless physics world without gravity: steering, the speed cap against walls, the
// modes by hand and in auto mode, and damage, death, revive and the health carried to the next level.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/modules.h"
#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/config/physics_layer.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "game/enemies/enemy.h"
#include "game/play/level_objects.h"
#include "game/play/player.h"
#include "game/play/player_presentation.h"
#include "game/play/playground.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/resources/component_registry.h"
#include "tests/game/play/weightless_fixture.h"

namespace Orra {

namespace {

// The shipped tuning: resources/Configs/Config.json and the robot template's body.
constexpr float kGeneralSpeed = 1000;
constexpr float kFrontCameraSpeed = 800;
constexpr float kKick = 2;
constexpr float kDrag = 5;

class PlayerTest : public testing::WeightlessTest {
protected:
    // The tuning is written before the robot exists and the two tool children are created before
    // Player is added, so Setup finds its numbers and its tools in place. No pointer to the tools
    // is handed over; the robot has to find them among its own children. The last step lets one
    // physics step pass before a test body runs.
    PlayerTest() {
        Model::Player& tuning = Config::Gameplay().player;
        tuning.generalSpeed = kGeneralSpeed;
        tuning.frontCameraSpeed = kFrontCameraSpeed;
        tuning.playerKickingForce = kKick;

        eng::SceneObject* o = World().CreateObject("Robot");
        o->SetLayer(PhysicsLayer::Player());
        eng::Rigidbody::SettingsType body;
        body.drag = kDrag;
        // Only the turn about the vertical axis stays free, so contacts cannot tip the robot over
        // while it can still be steered.
        body.constraints = eng::kFreezeRotationX | eng::kFreezeRotationZ;
        body_ = o->AddComponent<eng::Rigidbody>(body);
        collider_ = o->AddComponent<eng::SphereCollider>(eng::SphereCollider::Settings{0.4f}, eng::ColliderSettings{});
        blade_ = World().CreateObject("Blade", &o->Transform());
        vacuum_ = World().CreateObject("Vacuum", &o->Transform());
        robot_ = o->AddComponent<Player>();
        robot_->Setup(0, eng::Vector3::Zero(), eng::Quaternion::Identity());
        Step(1, Dt());
    }
    // Fixed step in seconds: 50 steps make one second, which is how the step counts below
    // translate into time.
    static float Dt() { return 0.02f; }
    // One frame per fixed step; `input` runs before each, as the joystick's fixed update does.
    template <class F>
    void Steps(int n, F input) {
        // Input comes first, so the step that follows already integrates it. With the order
        // reversed, the last input of a run would never reach the body before the checks.
        for (int i = 0; i < n; ++i) {
            input();
            Step(1, Dt());
        }
    }
    // Repeats the same stick for n steps, since Move drives one step at a time: Hold(stick, 100)
    // is two seconds of a held stick.
    void Hold(eng::Vector2 stick, int n) {
        Steps(n, [&] { robot_->Move(stick); });
    }
    // Lets go of the stick but keeps the world running, so the checks after it see how the robot
    // slows down and not a frozen state.
    void Release(int n) {
        Steps(n, [&] { robot_->StopMoving(); });
    }
    // Leaves out the vertical part, so a small bounce from a contact does not count as driving
    // speed.
    float FlatSpeed() const {
        const eng::Vector3 v = body_->Velocity();
        return std::hypot(v.x, v.z);
    }
    eng::Vector3 Heading() const { return robot_->Transform().Forward(); }

    eng::Rigidbody* body_ = nullptr;
    eng::Collider* collider_ = nullptr;
    eng::SceneObject* blade_ = nullptr;
    eng::SceneObject* vacuum_ = nullptr;
    Player* robot_ = nullptr;
};

// The top speed of a full stick with the shipped tuning: the force of one step's velocity change
// generalSpeed × dt² / m balanced by the drag's loss per step.
float TopSpeed() {
    // Each step adds 1000 × 0.02² = 0.4 m/s and the drag then takes 0.02 × 5 = 0.1 of the sum. The
    // speed settles where v = (v + 0.4) × 0.9, which is 3.6 m/s. The mass is left out, so the
    // figure holds for a body of mass 1, and a change of drag or step length moves every
    // expectation built on it.
    const float dt = 0.02f;
    const float gain = kGeneralSpeed * dt * dt;
    return gain * (1 - dt * kDrag) / (dt * kDrag);
}

TEST_F(PlayerTest, SteeringHeadsAlongTheStickAtASpeedProportionalToItsLength) {
    struct Case {
        const char* name;
        eng::Vector2 stick;
        eng::Vector3 heading;
        float speed; // in units of the full-stick top speed
    };
    // The cap holds while the step moves the body; the step's drag then takes its share.
    const float capped = Player::kMaxStepTravel / Dt() * (1 - Dt() * kDrag) / TopSpeed();
    // The diagonal (-0.6, -0.8) has length 1 and so expects the full 3.6 m/s, while the half stick
    // expects 1.8. A stick of length 10 would settle at 36 m/s if the drive were not capped, so
    // its expected speed comes from the longest travel allowed in a step.
    const std::vector<Case> cases = {
        {"up is world forward", {0, 1}, {0, 0, 1}, 1},
        {"right", {1, 0}, {1, 0, 0}, 1},
        {"down-left", {-0.6f, -0.8f}, {-0.6f, 0, -0.8f}, 1},
        {"half stick", {0, 0.5f}, {0, 0, 1}, 0.5f},
        {"far past the range is capped", {0, 10}, {0, 0, 1}, capped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One robot serves all cases, so heading and speed are reset here. Otherwise a case would
        // start with the turn and the momentum of the one before.
        robot_->Transform().SetRotation(eng::Quaternion::Identity());
        body_->SetVelocity(eng::Vector3::Zero());
        // The gap to the final speed shrinks by a tenth per step. After 100 steps 0.9^100, about
        // 0.00003 of it, is left, far inside the 2 % tolerance below.
        Hold(c.stick, 100);
        EXPECT_NEAR(eng::Vector3::Dot(Heading(), c.heading), 1, 1e-3);
        EXPECT_NEAR(FlatSpeed(), c.speed * TopSpeed(), 0.02f * TopSpeed());
        const eng::Vector3 v = body_->Velocity();
        // Heading and travel are checked apart: the robot could face the right way and still drift
        // sideways with speed left from before the turn.
        EXPECT_NEAR(eng::Vector3::Dot(eng::Vector3{v.x, 0, v.z}.Normalized(), c.heading), 1, 1e-3);
        // The power is the raw length of the stick, so it reads 10 in the last case even though
        // the speed is capped.
        EXPECT_FLOAT_EQ(robot_->MovePower(), c.stick.Magnitude());
    }
}

TEST_F(PlayerTest, ItAnswersAtOnceAndTheDeadStickStopsIt) {
    Hold({0, 1}, 10); // a fifth of a second
    // After 10 steps the speed has covered 1 - 0.9^10, about 0.65 of the top speed, so 0.6 leaves
    // a small margin. More drag or a smoothed start would show up here first.
    EXPECT_GT(FlatSpeed(), 0.6f * TopSpeed());
    const eng::Vector3 heading = Heading();
    // The drag alone brings about 2.3 m/s down to 2.3 × 0.9^75, below 0.001 m/s, within these 1.5
    // seconds.
    Release(75);
    EXPECT_LT(FlatSpeed(), 0.01f);
    // A released stick has no direction of its own, so the robot must keep its last heading and
    // not snap back to a default one.
    EXPECT_NEAR(eng::Vector3::Dot(Heading(), heading), 1, 1e-4);
    EXPECT_EQ(robot_->MovePower(), 0);
}

TEST_F(PlayerTest, AReversalTurnsAtABoundedRateNotInOneStep) {
    // The largest turn one fixed step may make. The stick below points exactly opposite to the
    // starting heading, so the first step has to use all of it.
    const float perStep = Player::kTurnDegreesPerSecond * Dt();
    Hold({0, -1}, 1);
    EXPECT_NEAR(eng::Quaternion::Angle(eng::Quaternion::Identity(), robot_->Transform().Rotation()), perStep, 0.1f);
    // Rounded up, and on top of the step already taken, so the half turn is complete even when 180
    // is not a multiple of the turn per step.
    Hold({0, -1}, static_cast<int>(std::ceil(180 / perStep)));
    EXPECT_NEAR(eng::Vector3::Dot(Heading(), {0, 0, -1}), 1, 1e-4);
}

TEST_F(PlayerTest, SpeedPowerUpsScaleTheDriveAndRageFreezesTheMultiplier) {
    robot_->SpeedUp(1.5f);
    Hold({0, 0.5f}, 100);
    // Half a stick times the multiplier 1.5 gives 0.75 of the top speed, 2.7 m/s: the power-up
    // scales the drive, not the length of the stick.
    EXPECT_NEAR(FlatSpeed(), 0.75f * TopSpeed(), 0.02f * TopSpeed());
    robot_->ActiveRage(2);
    // Rage has set the multiplier to 2, not to 1.5 × 2 = 3. While it lasts a further speed-up is
    // ignored, so the order in which power-ups are taken matters.
    robot_->SpeedUp(0.5f);
    EXPECT_FLOAT_EQ(robot_->SpeedMultiplier(), 2);
    EXPECT_TRUE(PlayInfo::player.rageMode);
}

TEST_F(PlayerTest, FrontCameraReversesOnAPullBackAndTurnsGraduallyOnASidePush) {
    PlayInfo::player.frontCamera = true;
    // Mostly backward with a little to the side. The sideways part must not start a turn, or the
    // camera behind the robot would swing round whenever the player backs off.
    Hold({0.3f, -1}, 20);
    EXPECT_NEAR(eng::Vector3::Dot(Heading(), {0, 0, 1}), 1, 1e-5) << "pulled back: no turn";
    EXPECT_LT(body_->Velocity().z, -0.1f) << "pulled back: moves backward";

    // Two seconds without input let the backward motion die out, so the side push starts from rest
    // and from the unturned heading.
    Release(100);
    // A single step is measured on its own to bound the turn from both sides: it must begin at
    // once, yet stay below 10 degrees.
    Hold({1, 0}, 1);
    const float firstStep = eng::Quaternion::Angle(eng::Quaternion::Identity(), robot_->Transform().Rotation());
    EXPECT_GT(firstStep, 0.1f);
    EXPECT_LT(firstStep, 10.0f) << "a side push turns gradually";
    Hold({1, 0}, 20);
    // A sideways part of 0.2 means a turn of at least about 11.5 degrees after 21 steps, so the
    // small steps do add up.
    EXPECT_GT(Heading().x, 0.2f);
    EXPECT_GT(eng::Vector3::Dot(body_->Velocity(), Heading()), 0) << "moving forward while turning";
}

TEST_F(PlayerTest, FullSpeedIntoAThinWallNeitherTunnelsNorJitters) {
    Box("Wall", {0, 0, 3}, {10, 2, 0.1f}, PhysicsLayer::Obstacle());
    // Multiplier 5 and a stick of length 10 ask for 50 times the normal drive, which would tend to
    // 180 m/s or 3.6 m in a single step. Only the cap on travel per step keeps the body from
    // jumping over a wall 0.1 thick.
    robot_->ActiveRage(5);
    std::vector<float> headings;
    Steps(150, [&] {
        robot_->Move({0, 10});
        // This is the y component of the quaternion, not an angle in degrees. It is zero while the
        // robot faces straight ahead, and the 1e-5 allowed below is a turn of about a thousandth
        // of a degree. It is taken in every step, so a twist that later corrects itself is caught
        // too.
        headings.push_back(robot_->Transform().Rotation().y);
    });
    const eng::Vector3 at = robot_->Transform().Position();
    EXPECT_LT(at.z, 3) << "passed the wall";
    // Without this lower bound a robot that never moved would pass the test as well.
    EXPECT_GT(at.z, 2) << "never reached the wall";
    EXPECT_NEAR(at.x, 0, 1e-3);
    for (float y : headings) {
        EXPECT_NEAR(y, 0, 1e-5) << "the wall twisted the robot";
    }
}

TEST_F(PlayerTest, ModesByHandShowTheirToolAndCountEachChange) {
    std::vector<PlayerMode> raised;
    // Subscribed after the fixture's Setup, so the first change to Cleaner is counted by the robot
    // but missing here: the count ends at 4 with three modes raised.
    eng::Subscription sub = robot_->OnModeChanged().Subscribe([&](PlayerMode m) { raised.push_back(m); });
    struct Case {
        PlayerMode to;
        int toggles;
        bool blade;
        bool vacuum;
    };
    // Setup made it a Cleaner: one change already.
    EXPECT_EQ(robot_->Mode(), PlayerMode::Cleaner);
    // The cases build on each other and must keep their order. The second Killer repeats the
    // current mode, so neither the count nor the event may move.
    const std::vector<Case> cases = {
        {PlayerMode::Killer, 2, true, false},
        {PlayerMode::Killer, 2, true, false},
        {PlayerMode::Cleaner, 3, false, true},
        {PlayerMode::Killer, 4, true, false},
    };
    for (const Case& c : cases) {
        robot_->SetMode(c.to);
        EXPECT_EQ(robot_->ToggleCount(), c.toggles);
        EXPECT_EQ(blade_->ActiveSelf(), c.blade);
        EXPECT_EQ(vacuum_->ActiveSelf(), c.vacuum);
    }
    EXPECT_EQ(raised, (std::vector<PlayerMode>{PlayerMode::Killer, PlayerMode::Cleaner, PlayerMode::Killer}));
}

TEST_F(PlayerTest, AutoModeBecomesAKillerNearAnEnemyOrADestructibleAndHoldsAfterAnAttack) {
    Config::Gameplay().autoMode = true;
    // Called after autoMode is set, so that the robot starts playing with the flag already on.
    robot_->SetupPlaying();
    eng::SceneObject* far = Box("FarEnemy", {11, 0, 0}, {1, 1, 1}, PhysicsLayer::Enemy());
    // Twelve frames are 0.2 s, time enough for auto mode to look around. A shorter wait could pass
    // simply because no look had happened yet.
    Step(12, 1.0 / 60.0);
    EXPECT_EQ(robot_->Mode(), PlayerMode::Cleaner) << "11 m is outside the 10 m radius";

    eng::SceneObject* near = Box("Enemy", {9, 0, 0}, {0.2f, 0.2f, 0.2f}, PhysicsLayer::Enemy());
    Step(9, 1.0 / 60.0); // 0.15 s
    EXPECT_EQ(robot_->Mode(), PlayerMode::Killer);

    // The attack is noted before the enemies vanish. From here on only its hold can keep the robot
    // a Killer, as nothing is left in range.
    robot_->NoteAttack();
    World().Destroy(near);
    World().Destroy(far);
    Step(54, 1.0 / 60.0); // 0.9 s
    EXPECT_EQ(robot_->Mode(), PlayerMode::Killer) << "an attack holds the mode for a second";
    // Together with the 0.9 s above this makes 1.3 s, past the hold, so the robot goes back to
    // Cleaner.
    Step(24, 1.0 / 60.0);
    EXPECT_EQ(robot_->Mode(), PlayerMode::Cleaner);

    eng::SceneObject* crate = Box("Crate", {0.8f, 0, 0}, {0.2f, 0.2f, 0.2f}, PhysicsLayer::Default());
    // The box lies on the default layer, so it is this component and not the layer that makes it a
    // target.
    crate->AddComponent<ExplodableObject>();
    Step(12, 1.0 / 60.0);
    EXPECT_EQ(robot_->Mode(), PlayerMode::Killer);
}

TEST_F(PlayerTest, DamageKnocksBackExceptInBonusLevelsAndAHitAtTheCentreGivesNoNaN) {
    struct Case {
        const char* name;
        Info::Level::Mode mode;
        eng::Vector3 from;
        float health;
        float pushX; // sign of the x velocity after the hit
    };
    // In the last case the hit and the robot share one position, so the push has no direction.
    // Dividing that zero vector by its length would give NaN, which would then spread through the
    // body's velocity.
    const std::vector<Case> cases = {
        {"campaign, hit from the left", Info::Level::Mode::Campaign, {-1, 0, 0}, 70, 1},
        {"bonus level", Info::Level::Mode::Bonus, {-1, 0, 0}, 100, 0},
        {"hit at the centre", Info::Level::Mode::Campaign, {0, 0, 0}, 70, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayInfo::level.mode = c.mode;
        // Runs after the mode is set and brings the health back to full: the bonus case expects
        // 100 although the case before it ended at 70.
        robot_->Setup();
        // The hit positions are given in world space, so the robot must stand at the origin for a
        // hit from x = -1 to push towards +x.
        robot_->Transform().SetPosition(eng::Vector3::Zero());
        body_->SetVelocity(eng::Vector3::Zero());
        robot_->Damage(30, c.from);
        Step(1, Dt());
        EXPECT_FLOAT_EQ(robot_->Health(), c.health);
        const float vx = body_->Velocity().x;
        EXPECT_FALSE(std::isnan(vx));
        // The difference of the two comparisons is 1, 0 or -1, the sign of the speed, with
        // anything within 1 mm/s counted as standing still.
        EXPECT_EQ((vx > 1e-3f) - (vx < -1e-3f), static_cast<int>(c.pushX));
    }
}

TEST_F(PlayerTest, DeathStopsPhysicsAndNeverCarriesZeroHealthToTheNextLevel) {
    robot_->Damage(60, {1, 0, 0});
    PlayInfo::OnEndLevel().Invoke();
    EXPECT_FLOAT_EQ(Profile::PlayerHp(), 40) << "a living robot carries its health";

    // Health is 40 by now, so a hit of 100 goes well past zero.
    robot_->Damage(100, {1, 0, 0});
    EXPECT_TRUE(robot_->IsDead());
    EXPECT_TRUE(body_->IsKinematic());
    EXPECT_FALSE(collider_->Enabled());
    // Read back and not assumed, so the test does not fix whether a death leaves the health at
    // zero or below it.
    const float before = robot_->Health();
    robot_->Damage(10, {1, 0, 0});
    EXPECT_EQ(robot_->Health(), before) << "a dead robot takes no damage";

    // The level still ends (an elevator entered just before the death): nothing ≤ 0 is stored.
    PlayInfo::OnEndLevel().Invoke();
    EXPECT_FLOAT_EQ(Profile::PlayerHp(), MortalObject::kMaxHealth);

    // A next robot given a carried health of 0 still starts alive.
    PlayInfo::player.hp = 0;
    // The same robot is dead at this point, so Setup has to clear the death as well as refuse the
    // zero.
    robot_->Setup(0, eng::Vector3::Zero(), eng::Quaternion::Identity());
    EXPECT_FALSE(robot_->IsDead());
    EXPECT_FLOAT_EQ(PlayInfo::player.hp, MortalObject::kMaxHealth);
}

TEST_F(PlayerTest, SetupTakesTheCarriedHealthButNeverStartsDead) {
    struct Case {
        float carried;
        float health;
    };
    // Only values inside the range are kept: 40 stays 40, while 0 and -5 would mean a dead start
    // and 150 exceeds the maximum, so all three become 100.
    const std::vector<Case> cases = {{40, 40}, {0, 100}, {-5, 100}, {150, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.carried);
        PlayInfo::player.hp = c.carried;
        robot_->Setup(0, eng::Vector3::Zero(), eng::Quaternion::Identity());
        EXPECT_FLOAT_EQ(robot_->Health(), c.health);
        // The corrected value is written back too, so that readers of PlayInfo agree with the
        // robot.
        EXPECT_FLOAT_EQ(PlayInfo::player.hp, c.health);
    }
}

TEST_F(PlayerTest, ReviveRestoresHealthFlipsToKillerSpinsThenRestoresPhysics) {
    Config::Gameplay().autoMode = true;
    robot_->SetupPlaying();
    robot_->Damage(200, {1, 0, 0});
    ASSERT_TRUE(robot_->IsDead());
    // Taken after the death, so that only the changes made by Revive are counted.
    const int toggles = robot_->ToggleCount();
    const eng::Quaternion start = robot_->Transform().Rotation();
    robot_->Revive();
    EXPECT_FLOAT_EQ(robot_->Health(), MortalObject::kMaxHealth);
    EXPECT_EQ(robot_->Mode(), PlayerMode::Killer);
    EXPECT_EQ(robot_->ToggleCount(), toggles + 1) << "Cleaner already, so only the switch to Killer counts";

    // Half a second in, the robot still turns and the body stays kinematic, so physics cannot
    // interfere with the spin. At 62 frames, about 1.03 s, both have ended.
    Step(30, 1.0 / 60.0);
    EXPECT_TRUE(robot_->Spinning());
    EXPECT_TRUE(body_->IsKinematic());
    EXPECT_GT(eng::Quaternion::Angle(eng::Quaternion::Identity(), robot_->Transform().Rotation()), 1);
    Step(32, 1.0 / 60.0);
    EXPECT_FALSE(robot_->Spinning());
    EXPECT_FALSE(body_->IsKinematic());
    EXPECT_TRUE(collider_->Enabled());
    // The spin must end on the rotation it began with. Leaving the angle of the last frame would
    // change the heading by whatever the frame time happened to give.
    EXPECT_TRUE(eng::Quaternion::ApproximatelyEqual(robot_->Transform().Rotation(), start))
        << robot_->Transform().Rotation().y << " " << start.y;
    EXPECT_TRUE(robot_->Playing());
}

TEST_F(PlayerTest, OnceTheElevatorTookTheRobotDamageChangesNothing) {
    // Set before the elevator is created, so it finds no enemies left when it starts up.
    PlayInfo::stats.remainEnemy = 0; // the elevator opens at once
    auto* exit = World().CreateObject("Elevator")->AddComponent<Elevator>();
    Step(1, Dt());
    ASSERT_EQ(Playground::Elevator(), exit);
    robot_->Damage(20, {0, 0, -1});
    ASSERT_FLOAT_EQ(robot_->HP(), 80) << "before the entry the robot is hurt";
    // A second hit that costs nothing: the event must stay at one entry, and the health at the 80
    // compared later.
    robot_->Damage(0, {0, 0, -1});
    EXPECT_EQ(Events("FTUE_first_damage").size(), 1u) << "the first damage ever only";
    // One second for the knock-back of the first hits to fade. The velocity is then zeroed, so any
    // motion found later can only come from the shot after the entry.
    Step(50, Dt());
    body_->SetVelocity(eng::Vector3::Zero());

    // Called directly, so the test needs neither an overlap of the two bodies nor a physics step
    // to report it.
    exit->OnTriggerEnter(*collider_); // the robot's body in the cabin
    ASSERT_TRUE(exit->IsTrigger());
    int damaged = 0;
    eng::Subscription sub = robot_->onDamage.Subscribe([&](float) { ++damaged; });
    // 500 is far more than the 80 left, so if the guard failed, the death would show as well as
    // the lost health.
    robot_->Damage(500, {0, 0, -1}); // a bullet still in flight
    Step(1, Dt());
    EXPECT_FLOAT_EQ(robot_->HP(), 80);
    EXPECT_FALSE(robot_->IsDead());
    EXPECT_EQ(damaged, 0);
    EXPECT_LT(body_->Velocity().Magnitude(), 1e-4f) << "no knock-back";
    PlayInfo::OnEndLevel().Invoke();
    EXPECT_FLOAT_EQ(Profile::PlayerHp(), 80) << "the next level starts with the health it had";
}

TEST_F(PlayerTest, AttacksCostTheEnemyItsDamageAndTheLastDeathPointsTheArrowAtTheExit) {
    Playground::Instance(); // it counts the deaths
    eng::SceneObject* arrow = World().CreateObject("ExitArrow", &robot_->Transform());
    arrow->Transform().SetLocalPosition({0, 1, 0});
    robot_->arrow = arrow;
    // Run again because the fixture's Setup took place before there was an arrow to hide.
    robot_->Setup(0, eng::Vector3::Zero(), eng::Quaternion::Identity());
    EXPECT_FALSE(arrow->ActiveSelf());
    auto* exit = World().CreateObject("Elevator")->AddComponent<Elevator>();
    exit->Transform().SetPosition({5, 0, 5});
    Playground::SetEvalator(exit);

    auto* enemy = World().CreateObject("Guard")->AddComponent<MeleeEnemy>();
    // An attack takes this amount from the enemy's own health, so it falls from 100 to 50 and the
    // second attack kills it.
    enemy->damageValue = 50;
    enemy->Setup();
    // Set by hand, as no level was built here to count its enemies. The second attack brings it to
    // 0, and that is what shows the arrow.
    PlayInfo::stats.remainEnemy = 1;
    robot_->Attack(*enemy);
    EXPECT_EQ(enemy->HP(), 50);
    EXPECT_FALSE(robot_->showingArrow);
    robot_->Attack(*enemy);
    EXPECT_TRUE(enemy->isDead);
    EXPECT_EQ(PlayInfo::stats.remainEnemy, 0);
    EXPECT_EQ(Events("FTUE_first_kill").size(), 1u) << "logged on the first attack only";

    EXPECT_TRUE(robot_->showingArrow);
    EXPECT_TRUE(arrow->ActiveSelf());
    Step(1, Dt());
    const eng::Vector3 euler = arrow->Transform().EulerAngles();
    EXPECT_NEAR(euler.x, 90, 1e-2);
    // Tilted flat, the arrow's own up is what points: at the exit, 45° to the right from the robot.
    const eng::Vector3 up = arrow->Transform().Up();
    // From the robot at the origin to the exit at (5, 0, 5) the direction is (1, 0, 1) divided by
    // its length.
    EXPECT_NEAR(eng::Vector3::Dot(up, eng::Vector3{1, 0, 1}.Normalized()), 1, 1e-3);
    robot_->DisableArrow();
    EXPECT_FALSE(robot_->showingArrow);
    EXPECT_FALSE(arrow->ActiveSelf());
}

TEST_F(PlayerTest, TheMovingLoopIsLoudOnlyWhileMovingAndDeathStopsTheLoopsUntilARevive) {
    orra::app::RegisterModules(eng::ComponentRegistry::Global()); // the clips' loader
    eng::AudioSystemSettings silent;
    // The null device lets sources report playing and volume without any sound hardware.
    silent.device.kind = eng::AudioDeviceKind::Null;
    auto audio = std::make_unique<eng::AudioSystem>(silent);
    World().AddSystem(audio.get(), eng::AudioSystem::kOrder);
    robot_->SetupPlayingAfterPowerUpSelection();
    ASSERT_NE(robot_->MovingLoop(), nullptr);
    ASSERT_NE(robot_->ModeLoop(), nullptr);
    Release(5);
    EXPECT_EQ(robot_->MovingLoop()->Volume(), 0) << "at rest: the normalised zero velocity, no NaN";
    // A gentle push on purpose: at 0.3 the robot stays far below top speed, yet the loop must
    // already be at its full volume.
    Hold({0, 0.3f}, 10);
    const float movingVolume = PlayerAudioController::ProfileVolume(Factory::Sounds().playerAudioClips.moving);
    ASSERT_LT(movingVolume, 1) << "the shipped profile is quieter than full";
    EXPECT_FLOAT_EQ(robot_->MovingLoop()->Volume(), movingVolume) << "full, capped at the profile, whatever the speed";
    EXPECT_TRUE(robot_->ModeLoop()->Loop());
    EXPECT_TRUE(robot_->MovingLoop()->IsPlaying());
    EXPECT_TRUE(robot_->ModeLoop()->IsPlaying());
    robot_->Damage(200, {0, 0, -1});
    // Move is still called on the dead robot, as a held stick would do, and must not start the
    // loops again.
    Hold({0, 1}, 5);
    EXPECT_FALSE(robot_->MovingLoop()->IsPlaying());
    EXPECT_FALSE(robot_->ModeLoop()->IsPlaying());
    robot_->Revive();
    EXPECT_TRUE(robot_->MovingLoop()->IsPlaying()) << "a revive brings both loops back";
    EXPECT_TRUE(robot_->ModeLoop()->IsPlaying());
    // The robot goes first, and a step lets the removal take effect while the audio system is
    // still in the world. The system is a local of this test and dies before the fixture's world,
    // so it must be taken out of that world at the end.
    World().Destroy(&robot_->SceneObject());
    Step();
    World().RemoveSystem(audio.get());
}

TEST_F(PlayerTest, TheShieldShowsExactlyInBonusLevels) {
    eng::SceneObject* shield = World().CreateObject("Shield", &robot_->Transform());
    robot_->shieldObject = shield;
    struct Case {
        Info::Level::Mode mode;
        bool shown;
    };
    // Bonus comes first, so the later cases show that the shield is also switched off again and
    // not merely left hidden.
    const std::vector<Case> cases = {{Info::Level::Mode::Bonus, true},
                                     {Info::Level::Mode::Campaign, false},
                                     {Info::Level::Mode::Challenging, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Info::Level::ModeName(c.mode));
        PlayInfo::level.mode = c.mode;
        robot_->SetupPlaying();
        EXPECT_EQ(shield->ActiveSelf(), c.shown);
    }
}

TEST_F(PlayerTest, RageStretchesTheRobotWithItsSpeedAndItEasesBackAtRest) {
    robot_->scaleCurve = eng::AnimationCurve({{0, 1, 1, 1}, {1, 2, 1, 1}}); // 1 + speed / 25
    Hold({0, 1}, 30);
    EXPECT_EQ(robot_->Transform().LocalScale().x, 1) << "no rage, no stretch";
    // A multiplier of 1 leaves the drive as it was, so the stretch that follows comes from the
    // rage and not from a higher speed.
    robot_->ActiveRage(1);
    Hold({0, 1}, 1);
    // The scale is compared with the speed one step earlier. The robot is close to its top speed
    // by then, so a single step changes little and 0.05 covers the difference.
    const float speed = body_->Velocity().Magnitude();
    Hold({0, 1}, 1);
    EXPECT_NEAR(robot_->Transform().LocalScale().x, 1 + speed / Player::kRageTopSpeed, 0.05f);
    EXPECT_GT(robot_->Transform().LocalScale().x, 1.05f);
    // After 60 steps the drag has cut the speed to about 0.002 of what it was, so the curve is
    // back at its starting value of 1.
    Release(60);
    EXPECT_NEAR(robot_->Transform().LocalScale().x, 1, 1e-3);
    EXPECT_EQ(robot_->GetHealth(), "100");
}

} // namespace
} // namespace Orra
