// The exit elevator of the shipped template: when its doors open, what keeps the robot out while they
// are shut, which of the robot's colliders takes it, and the one EndLevel that follows an entry.

#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/modules.h"
#include "framework/http/resource_files.h"
#include "game/config/factory.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "game/enemies/enemy.h"
#include "game/play/level_objects.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "game/play/screen_joystick.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"
#include "tests/game/config/profile_fixture.h"

namespace Orra {
namespace {

// Pushes the robot with a held stick on every fixed step, as the joystick does.
class HeldStick : public eng::Behaviour {
public:
    void FixedUpdate() override {
        if (Player* p = robot.Get(); p != nullptr && direction.SqrMagnitude() > 0) {
            p->Move(direction);
        }
    }
    eng::Ref<Player> robot;
    eng::Vector2 direction;
};

// The elevator at the origin with its doors toward +Z, the robot 3 m in front of them facing it,
// no gravity (nothing to stand on is needed).
class ElevatorTest : public testing::ProfileWorldTest {
protected:
    ElevatorTest() {
        orra::app::RegisterModules(eng::ComponentRegistry::Global());
        EXPECT_TRUE(eng::Resources::Configure());
        eng::PhysicsSettings settings;
        settings.gravity = eng::Vector3::Zero();
        physics_ = std::make_unique<eng::PhysicsWorld>(World(), settings);
        PlayInfo::Reset();
        ScreenJoystick::SetIsActive(true);
        ended_ = PlayInfo::OnEndLevel().Subscribe([this] { ++endLevels_; });
    }
    ~ElevatorTest() override { physics_.reset(); }

    void Build(Info::Level::Mode mode, int enemies) {
        PlayInfo::level.mode = mode;
        PlayInfo::stats.remainEnemy = enemies;
        elevator_ = eng::Resources::Instantiate("Props/Elevator")->GetComponent<Elevator>();
        ASSERT_NE(elevator_, nullptr);
        eng::SceneObject* robot = eng::Resources::Instantiate("Player/Robot_0");
        ASSERT_NE(robot, nullptr);
        robot_ = robot->GetComponent<Player>();
        robot_->Setup(0, {0, 0, 3}, eng::Quaternion::LookRotation({0, 0, -1}));
        stick_ = World().CreateObject("Stick")->AddComponent<HeldStick>();
        stick_->robot = robot_;
        Step();
    }
    // The robot's body, placed by hand (kinematic) rather than pushed.
    void Place(eng::Vector3 position) {
        robot_->SceneObject().GetComponent<eng::Rigidbody>()->SetIsKinematic(true);
        robot_->Transform().SetPosition(position);
        Step(2, 0.02);
    }
    void KillEnemy() { Playground::Instance().DieEnemy(); }
    float LeafX(const char* name) const {
        return elevator_->SceneObject().FindChild(name)->Transform().LocalPosition().x;
    }

    std::unique_ptr<eng::PhysicsWorld> physics_;
    Elevator* elevator_ = nullptr;
    Player* robot_ = nullptr;
    HeldStick* stick_ = nullptr;
    int endLevels_ = 0;
    eng::Subscription ended_;
};

struct OpeningCase {
    Info::Level::Mode mode;
    int enemies;
    int deathsToOpen; // enemies that must die before the doors open
};

TEST_F(ElevatorTest, DoorsOpenAfterTheLastEnemyOrAtOnceInBonusLevelsAndStayOpen) {
    const OpeningCase cases[] = {
        {Info::Level::Mode::Campaign, 2, 2},
        {Info::Level::Mode::Challenging, 2, 2},
        {Info::Level::Mode::Bonus, 2, 0},
        {Info::Level::Mode::Campaign, 0, 0}, // nothing to kill: the exit must not stay shut
    };
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.enemies);
        Build(c.mode, c.enemies);
        for (int death = 0; death < c.deathsToOpen; ++death) {
            EXPECT_FALSE(elevator_->DoorOpened()) << "after " << death << " deaths";
            KillEnemy();
        }
        EXPECT_TRUE(elevator_->DoorOpened());
        RunFor(Elevator::kDoorSeconds + 0.1);
        EXPECT_FLOAT_EQ(elevator_->DoorOpening(), 1);
        // The template's shut leaves sit at x = -0.45 and 0.45.
        EXPECT_NEAR(LeafX("DoorLeft"), -0.45f - Elevator::kDoorTravel, 1e-4f);
        EXPECT_NEAR(LeafX("DoorRight"), 0.45f + Elevator::kDoorTravel, 1e-4f);

        KillEnemy(); // a death counted after the last one must not toggle the doors shut again
        RunFor(Elevator::kDoorSeconds + 0.1);
        EXPECT_FLOAT_EQ(elevator_->DoorOpening(), 1);
        World().Destroy(&elevator_->SceneObject());
        World().Destroy(&robot_->SceneObject());
        Step();
    }
}

TEST_F(ElevatorTest, TheShutDoorBlocksAnEarlyPushWhichNeverCountsAndTheOpenDoorLetsTheRobotIn) {
    Build(Info::Level::Mode::Campaign, 1);
    stick_->direction = {0, -1};
    RunFor(2, 0.02);
    EXPECT_FALSE(elevator_->IsTrigger());
    EXPECT_GT(robot_->Transform().Position().z, 1.2f) << "stopped by the leaves (front at z 0.88, radius 0.4)";
    EXPECT_TRUE(ScreenJoystick::IsActive());
    const eng::Vector3 outside = robot_->Transform().Position();
    Place({0, 0, 0}); // however it got in, a robot inside the shut cabin is not taken
    EXPECT_FALSE(elevator_->IsTrigger());
    Place(outside);
    robot_->SceneObject().GetComponent<eng::Rigidbody>()->SetIsKinematic(false);

    KillEnemy();
    RunFor(2, 0.02);
    EXPECT_TRUE(elevator_->IsTrigger());
    EXPECT_LT(robot_->Transform().Position().z, 0.6f) << "inside the cabin";
    EXPECT_FALSE(ScreenJoystick::IsActive());
    RunFor(Elevator::kDoorSeconds + 0.1, 0.02);
    EXPECT_FLOAT_EQ(elevator_->DoorOpening(), 0) << "shut behind the robot";
}

TEST_F(ElevatorTest, OnlyTheRobotsOwnBodyTakesItNeverItsBladeOrVacuumOrAnotherBody) {
    Build(Info::Level::Mode::Bonus, 0);
    RunFor(Elevator::kDoorSeconds + 0.1);

    // The blade (0.72 m) reaches the volume's front (z 0.55) from z 1.1; the body (0.4 m) does not.
    robot_->SetMode(PlayerMode::Killer);
    Place({0, 0, 1.1f});
    robot_->SetMode(PlayerMode::Cleaner);
    Place({0, 0, 0.75f + 0.36f}); // the vacuum box sits 0.36 m ahead of the body, facing -Z
    eng::SceneObject* crate = World().CreateObject("Crate");
    crate->AddComponent<eng::BoxCollider>(eng::BoxCollider::Settings{{0.4f, 0.4f, 0.4f}});
    crate->AddComponent<eng::Rigidbody>();
    crate->Transform().SetPosition({0, 0.5f, 0});
    Step(2, 0.02);
    EXPECT_FALSE(elevator_->IsTrigger());

    Place({0, 0, 0.5f});
    EXPECT_TRUE(elevator_->IsTrigger());
}

TEST_F(ElevatorTest, EndLevelFiresOnceOneSecondAfterTheFirstEntryAndASecondEntryChangesNothing) {
    Build(Info::Level::Mode::Bonus, 0);
    RunFor(Elevator::kDoorSeconds + 0.1);
    Place({0, 0, 0.2f});
    ASSERT_TRUE(elevator_->IsTrigger());
    const double entered = eng::Time::GetTime();

    Place({0, 0, 3}); // out and in again before the second is up
    Place({0, 0, 0.2f});
    while (endLevels_ == 0 && eng::Time::GetTime() - entered < 3) {
        Step(1, 0.01);
    }
    EXPECT_EQ(endLevels_, 1);
    EXPECT_NEAR(eng::Time::GetTime() - entered, Elevator::kEndLevelDelay, 0.03);
    RunFor(3);
    EXPECT_EQ(endLevels_, 1);
}

TEST_F(ElevatorTest, ClearingThePlaygroundForgetsTheElevator) {
    Build(Info::Level::Mode::Campaign, 1);
    ASSERT_EQ(Playground::Elevator(), elevator_);
    Playground::Instance().Clear();
    EXPECT_EQ(Playground::Elevator(), nullptr);
}

// Every shipped level: once its doors are open, a robot driven at the elevator's doorway from 2 m in
// front of it gets in. This catches an elevator whose door faces a wall or furniture, or whose cabin
// the robot cannot fit.
class ShippedElevatorTest : public testing::ProfileWorldTest {
protected:
    ShippedElevatorTest() {
        orra::app::RegisterModules(eng::ComponentRegistry::Global());
        EXPECT_TRUE(eng::Resources::Configure());
        physics_ = std::make_unique<eng::PhysicsWorld>(World());
        playground_ = World().CreateObject("Playground")->AddComponent<Playground>();
        stick_ = World().CreateObject("Stick")->AddComponent<HeldStick>();
    }
    ~ShippedElevatorTest() override { physics_.reset(); }

    std::unique_ptr<eng::PhysicsWorld> physics_;
    Playground* playground_ = nullptr;
    HeldStick* stick_ = nullptr;
};

TEST_F(ShippedElevatorTest, TheRobotGetsIntoEveryLevelsOpenElevator) {
    struct Folder {
        std::string_view path;
        Info::Level::Mode mode;
    };
    for (const Folder& folder : {Folder{Factory::CAMPAIGN_LEVEL_PATH, Info::Level::Mode::Campaign},
                                 Folder{Factory::BONUS_LEVEL_PATH, Info::Level::Mode::Bonus},
                                 Folder{Factory::CHALLENGE_LEVEL_PATH, Info::Level::Mode::Challenging}}) {
        const auto files = Torvik::ResourceFiles::FindAll(std::string(folder.path), false);
        const int count = folder.mode == Info::Level::Mode::Bonus ? 1 : static_cast<int>(files.size());
        for (int index = 0; index < count; ++index) {
            SCOPED_TRACE(files[static_cast<std::size_t>(index)].path);
            PlayInfo::Reset();
            PlayInfo::level.mode = folder.mode;
            Profile::SetCampaignLevel(index + 1);
            Profile::SetCurrentChallengeLevel(index);
            playground_->Clear();
            playground_->PreLoad();
            RunFor(0.2, 0.02);
            Elevator* elevator = Playground::Elevator();
            Player* robot = PlayInfo::PlayerObject().Get();
            ASSERT_NE(elevator, nullptr);
            ASSERT_NE(robot, nullptr);
            // Every enemy gone, so none stands in the way or hurts the robot on its walk.
            for (Enemy* enemy : playground_->SceneObject().GetComponentsInChildren<Enemy>()) {
                World().Destroy(&enemy->SceneObject());
                playground_->DieEnemy();
            }
            ASSERT_LE(PlayInfo::stats.remainEnemy, 0);
            const eng::Vector3 door = elevator->Transform().Forward();
            robot->Transform().SetPosition(elevator->Transform().Position() + door * 2);
            stick_->robot = robot;
            stick_->direction = {-door.x, -door.z};
            for (int step = 0; step < 200 && !elevator->IsTrigger(); ++step) {
                Step(1, 0.02);
            }
            EXPECT_TRUE(elevator->IsTrigger()) << "the robot stopped at " << robot->Transform().Position().x << ", "
                                               << robot->Transform().Position().z;
            stick_->direction = {};
        }
    }
}

} // namespace
} // namespace Orra
