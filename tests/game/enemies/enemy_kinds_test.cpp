// The enemy kinds in a small navigable level: what a hit costs each kind, the group alert, how each
// kind answers its vision and movement states, attacks, keys and the registry.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/animation/animator.h"
#include "tests/game/enemies/enemy_fixture.h"

namespace Orra {
namespace {

using testing::EnemyTest;

// Builds enemies with the shared fixture, drives them directly through hits, vision states,
// movement states and animation events, and reads back health, states and the shots, hits and keys
// the fixture records. Reactions to a call are checked straight after it, without a frame. Frames
// are run for two reasons: to let game time pass for searches and waits, and to clear dead or
// destroyed enemies before the next round builds new ones in the same world.
class EnemyKindsTest : public EnemyTest {};

TEST_F(EnemyKindsTest, AnAttackingMeleeEnemyShrugsOffThreeHitsUntilItIdlesAgain) {
    MeleeEnemy* enemy = MakeEnemy<MeleeEnemy>({0, 0, 0});
    Vision* vision = enemy->Vision();
    ASSERT_NE(vision, nullptr);
    // The strength is ten times the full health, so a hit that counted by its value would kill at
    // once.
    const auto hit = [&] { enemy->Damage(1000, {0, 0, 1}); };

    vision->SetVisionState(VisionState::Attacking);
    // Two hits leave the allowance of three partly used, which gives the return to idle something
    // to reset.
    hit();
    hit();
    EXPECT_EQ(enemy->HP(), 100) << "any strength, while attacking";
    vision->SetVisionState(VisionState::Warning); // a melee enemy does not react to losing sight
    vision->SetVisionState(VisionState::Idle);
    EXPECT_EQ(enemy->damageCount, 0) << "back to idle";
    // Had the two earlier hits still counted, only the first of these three would be absorbed and
    // the second would already cost 25.
    vision->SetVisionState(VisionState::Attacking);
    hit();
    hit();
    hit();
    EXPECT_EQ(enemy->HP(), 100) << "three more: the count started again";
    hit();
    EXPECT_EQ(enemy->HP(), 75) << "the fourth costs damageValue";
    // Still attacking, yet this hit costs health too: the allowance is spent once and does not
    // renew until the enemy idles.
    hit();
    EXPECT_EQ(enemy->HP(), 50);
}

TEST_F(EnemyKindsTest, WithDamageValue25EveryKindDiesOnItsFourthHitWhenNotAttacking) {
    for (const bool melee : {true, false}) {
        SCOPED_TRACE(melee ? "melee" : "ranged");
        // The casts give both branches one pointer type; the two kinds are siblings, and the
        // conditional finds no common type for them by itself.
        Enemy* enemy = melee ? static_cast<Enemy*>(MakeEnemy<MeleeEnemy>({0, 0, 0}))
                             : static_cast<Enemy*>(MakeEnemy<RangeEnemy>({0, 0, 0}));
        // Three hits of 25 leave 100 - 75 = 25, and the fourth brings 0. They land before any
        // frame runs, although the robot stands 3 m ahead and within the 5 m cone: a melee enemy
        // that had begun to attack would absorb the first three.
        const std::vector<float> values = {-1, 5, 1000};
        for (float value : values) {
            enemy->Damage(value, {0, 0, 1});
        }
        EXPECT_EQ(enemy->HP(), 25) << "each hit costs 25 whatever its value";
        EXPECT_FALSE(enemy->isDead);
        enemy->Damage(-1, {0, 0, 1});
        EXPECT_TRUE(enemy->isDead);
        // Removes the dead enemy before the next kind is built on the same spot.
        Frames(1);
    }
}

TEST_F(EnemyKindsTest, ABossLosesAShareOfItsHealthPerStationAndOneHitPerStand) {
    struct Case {
        int stations;
        float damage;
        int killingHit;
    };
    // Damage is 100 / stations + 1. Three stations give 34.33: two hits leave 31.33 and the third
    // kills. Four give 26: three hits leave 22 and the fourth kills. The extra 1 keeps a rounded
    // share from leaving a sliver of health after the last station.
    const std::vector<Case> cases = {{1, 101, 1}, {3, 100.0f / 3 + 1, 3}, {4, 26, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stations);
        std::vector<SessionPoint> stations;
        for (int i = 0; i < c.stations; ++i) {
            eng::SceneObject* s = World().CreateObject("Station");
            s->Transform().SetPosition({2.0f * static_cast<float>(i), 0, -4});
            stations.push_back(SessionPoint::At(*s, nullptr));
        }
        BossFight* boss = Build<BossFight>({0, 0, 0});
        boss->Setup(0, stations);
        EXPECT_NEAR(boss->damageValue, c.damage, 1e-4);
        for (int hit = 1; hit <= c.killingHit; ++hit) {
            // While this flag is set the boss ignores hits, and no frames run here to walk it to a
            // station and clear it; without this line the loop would stop at one counted hit.
            boss->isDamaged = false; // as if it had reached its next station
            boss->Damage(-1, {0, 0, 1});
            EXPECT_EQ(boss->isDead, hit == c.killingHit) << "hit " << hit;
        }
        Frames(1);
    }

    std::vector<SessionPoint> three;
    three.reserve(3);
    for (int i = 0; i < 3; ++i) {
        three.push_back(SessionPoint::At(*World().CreateObject("Station"), nullptr));
    }
    BossFight* boss = Build<BossFight>({0, 0, 0});
    boss->Setup(0, three);
    boss->Damage(-1, {0, 0, 1});
    // 50 frames of 0.02 s end before the boss's 2 s wait is over, so the second hit meets it still
    // immune. Health stays at 100 - 34.33 = 65.67.
    Frames(50); // 1 s
    boss->Damage(-1, {0, 0, 1});
    EXPECT_NEAR(boss->HP(), 100 - boss->damageValue, 1e-4) << "two hits within 2 s cost one";
    EXPECT_TRUE(boss->isDamaged);
}

TEST_F(EnemyKindsTest, ABossWithoutStationsStandsWhereItIsAndDiesOnItsFirstHit) {
    BossFight* boss = Build<BossFight>({3, 0, 2});
    // An empty list counts as one station where the boss already stands, so the share is 100 / 1 +
    // 1 = 101 and there is no division by zero stations.
    boss->Setup(0, {});
    ASSERT_EQ(boss->primaryPoints.size(), 1u);
    EXPECT_EQ(boss->Transform().Position(), (eng::Vector3{3, 0, 2}));
    EXPECT_NEAR(boss->damageValue, 101, 1e-4);
    boss->Damage(-1, {0, 0, 1});
    EXPECT_TRUE(boss->isDead);
}

TEST_F(EnemyKindsTest, AnAlertSpreadsThroughItsOwnGroupOnly) {
    MoveRobot({0, 0.5f, -8}); // behind everyone: only the alert turns them
    for (const bool fromMelee : {true, false}) {
        SCOPED_TRACE(fromMelee ? "a melee seer" : "a ranged seer");
        Enemy* seer = fromMelee ? static_cast<Enemy*>(MakeEnemy<MeleeEnemy>({-3, 0, 0}, 3))
                                : static_cast<Enemy*>(MakeEnemy<RangeEnemy>({-3, 0, 0}, 3));
        std::vector<Enemy*> group = {MakeEnemy<MeleeEnemy>({-1, 0, 0}, 3), MakeEnemy<RangeEnemy>({1, 0, 0}, 3)};
        // Shares the seer's group but is killed by four hits of 25. No frame runs before the
        // alert, so it is still waiting for its destruction when the group is gathered, and the
        // alert has to cope with that.
        Enemy* dead = MakeEnemy<MeleeEnemy>({2, 0, 0}, 3);
        Enemy* other = MakeEnemy<RangeEnemy>({3, 0, 0}, 1);
        Enemy* zero = MakeEnemy<MeleeEnemy>({4, 0, 0}, 0);
        dead->Damage(1000, {});
        dead->Damage(1000, {});
        dead->Damage(1000, {});
        dead->Damage(1000, {});
        ASSERT_TRUE(dead->isDead);

        // The target comes before the state, because entering the attack alerts the group within
        // the same call; the others are checked with no frame in between.
        seer->Vision()->SetTargetObject(robot_.object);
        seer->Vision()->SetVisionState(VisionState::Attacking);
        for (Enemy* e : group) {
            EXPECT_EQ(e->Vision()->State(), VisionState::Attacking);
            EXPECT_EQ(e->Movement()->State(), MovementState::Following);
        }
        EXPECT_EQ(other->Vision()->State(), VisionState::Idle) << "group 1";
        EXPECT_EQ(zero->Vision()->State(), VisionState::Idle) << "group 0 is a group like any other";
        EXPECT_EQ(group[1]->targetToAttack.Get(), robot_.object) << "an alerted ranged enemy targets the robot";
        // The dead enemy is left out, as its destruction is already pending. The rest must go, or
        // the second round's group 3 would still hold members of the first.
        for (Enemy* e : std::vector<Enemy*>{seer, group[0], group[1], other, zero}) {
            World().Destroy(&e->SceneObject());
        }
        Frames(1);
    }
}

TEST_F(EnemyKindsTest, AnAlertedEnemyThatDoesNotSeeTheRobotWarnsAtItsNextSearchAndGoesAfterIt) {
    MoveRobot({0, 0.5f, -8});
    MeleeEnemy* seer = MakeEnemy<MeleeEnemy>({-2, 0, 0}, 3);
    MeleeEnemy* melee = MakeEnemy<MeleeEnemy>({0, 0, 0}, 3);
    RangeEnemy* ranged = MakeEnemy<RangeEnemy>({2, 0, 0}, 3);
    seer->Vision()->SetTargetObject(robot_.object);
    seer->Vision()->SetVisionState(VisionState::Attacking);
    ASSERT_EQ(ranged->Vision()->State(), VisionState::Attacking);
    EXPECT_EQ(ranged->animationState, AnimationState::Aiming) << "it turns toward the robot and aims";

    // Six frames make 0.12 s. The robot is about 8 m away and the cones reach 5 m, so the search
    // misses it even if an enemy has already turned round, and attacking drops to warning.
    Frames(6); // past the next search, 0.1 s
    EXPECT_EQ(ranged->Vision()->State(), VisionState::Warning);
    EXPECT_EQ(ranged->Movement()->State(), MovementState::Following);
    // Both kinds are Following before and after the search; this flag is what separates a ranged
    // enemy that stands aiming from one that runs.
    EXPECT_FALSE(ranged->Movement()->IsLookAt()) << "a ranged enemy walks after the robot";
    EXPECT_EQ(ranged->animationState, AnimationState::Running);
    EXPECT_EQ(melee->Vision()->State(), VisionState::Warning);
    EXPECT_EQ(melee->Movement()->State(), MovementState::Following) << "a melee enemy keeps running";
    EXPECT_EQ(melee->animationState, AnimationState::Running);
}

TEST_F(EnemyKindsTest, TheMovementStateChoosesTheAnimationAndWhereTheConeHangs) {
    struct Case {
        MovementState state;
        bool lookAt;
        AnimationState melee, ranged;
        bool onHead;
    };
    // The look-at flag changes the outcome for the ranged kind alone, which aims instead of
    // running. The cone hangs on the head only while standing; in the other rows it sits under the
    // vision object.
    const std::vector<Case> cases = {
        {MovementState::Standing, false, AnimationState::Idle, AnimationState::Idle, true},
        {MovementState::OnPath, false, AnimationState::Walking, AnimationState::Walking, false},
        {MovementState::Following, false, AnimationState::Running, AnimationState::Running, false},
        {MovementState::Following, true, AnimationState::Running, AnimationState::Aiming, false},
    };
    MoveRobot({0, 0.5f, -8});
    // The controller needs just the integer parameter that the enemy writes; its single state is
    // never checked.
    const auto animator = eng::AnimatorController::FromJson(
        R"({"name": "E", "parameters": [{"name": "state", "type": "Int"}], "states": [{"name": "Idle"}]})");
    ASSERT_TRUE(animator);
    // A placed enemy is set up by its own Setup(), with no path: it must react like a spawned one.
    auto* placed = Build<MeleeEnemy>({-2, 0, 0});
    // Build has already woken the enemy, so the animator arrives after waking but before Setup,
    // and the state must still reach it.
    placed->SceneObject().AddComponent<eng::Animator>()->SetController(*animator);
    placed->Setup();
    EXPECT_EQ(placed->Movement()->State(), MovementState::Standing);
    std::vector<Enemy*> enemies = {placed, MakeEnemy<RangeEnemy>({2, 0, 0})};
    for (Enemy* e : enemies) {
        const eng::Vector3 at = e->Transform().Position();
        // Neither enemy was given a path at setup, so each gets one of 3 m from where it stands
        // before the OnPath row is tried.
        e->Movement()->SetPath(Path(at, at + eng::Vector3{0, 0, 3}));
    }
    for (const Case& c : cases) {
        // Adding 10 tells the two Following rows apart in a failure message, since their state
        // numbers are equal.
        SCOPED_TRACE(static_cast<int>(c.state) + (c.lookAt ? 10 : 0));
        for (Enemy* e : enemies) {
            const bool melee = e == placed;
            // SetState takes no look-at flag, so FollowPlayer has to pass it first; the animation
            // is read right after both calls.
            if (c.state == MovementState::Following) {
                e->Movement()->FollowPlayer(c.lookAt, nullptr, false);
            }
            e->Movement()->SetState(c.state);
            EXPECT_EQ(e->animationState, melee ? c.melee : c.ranged) << (melee ? "melee" : "ranged");
            const eng::Transform* coneParent = e->Vision()->GetFieldOfView()->Transform().Parent();
            EXPECT_EQ(coneParent, c.onHead ? &e->Head()->Transform() : &e->Vision()->Transform());
        }
        // Only the placed enemy has an animator. The parameter must hold the number of the same
        // animation state that the enemy reports in its own field.
        EXPECT_EQ(placed->SceneObject().GetComponent<eng::Animator>()->GetInteger("state"), static_cast<int>(c.melee));
    }
}

TEST_F(EnemyKindsTest, AKickHitsTheRobotAndAShotLeavesTheMuzzleOnlyWhilePlayedWithARobot) {
    MoveRobot({0, 0.5f, -8});
    MeleeEnemy* melee = MakeEnemy<MeleeEnemy>({-2, 0, 0});
    melee->playerDamageValue = 20;
    RangeEnemy* ranged = MakeEnemy<RangeEnemy>({2, 0, 0});
    eng::SceneObject* muzzle = World().CreateObject("BulletPoint", &ranged->Transform());
    muzzle->Transform().SetLocalPosition({0, 1, 0.8f});
    ranged->bulletPoint = muzzle;
    ranged->bulletId = 2;
    ranged->bulletSpeed = 8;
    ranged->playerDamageValue = 10;
    struct Case {
        bool playing, robot;
        bool shoots;
    };
    // A shot needs both play and a robot, so only the first row has one. The middle row tells the
    // two attacks apart: out of play the kick still lands and the shot does not leave.
    const std::vector<Case> cases = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.playing ? "played" : "not played") + (c.robot ? ", robot" : ", no robot"));
        // The fixture's hooks read these two fields each time they are called, so changing them is
        // enough and nothing has to be installed again.
        playing_ = c.playing;
        hasRobot_ = c.robot;
        // Emptied for each row, so that the counts below belong to that row alone.
        shots_.clear();
        robot_.hits.clear();
        ranged->AnimationEvents()->WeaponShoot();
        melee->AnimationEvents()->Kick();
        ASSERT_EQ(shots_.size(), c.shoots ? 1u : 0u);
        EXPECT_EQ(robot_.hits.size(), c.robot ? 1u : 0u) << "a kick needs only a robot";
        if (c.shoots) {
            EXPECT_EQ(shots_[0].bulletId, 2);
            EXPECT_EQ(shots_[0].muzzle, muzzle);
            // The shot is aimed at the robot object's position at the moment of the event. The
            // enemy's bulletSpeed is handed over as the force and its playerDamageValue as the
            // damage.
            EXPECT_EQ(shots_[0].target, robot_.object->Transform().Position());
            EXPECT_EQ(shots_[0].force, 8);
            EXPECT_EQ(shots_[0].damage, 10);
            EXPECT_EQ(robot_.hits[0].value, 20);
            EXPECT_EQ(robot_.hits[0].from, melee->Transform().Position());
        }
    }
}

TEST_F(EnemyKindsTest, OnlyAnEnemyWithAKeyCarriesOneAndDropsItWhereItDies) {
    for (const bool hasKey : {true, false}) {
        SCOPED_TRACE(hasKey ? "with a key" : "without");
        keys_.clear();
        MeleeEnemy* enemy = MakeEnemy<MeleeEnemy>({3, 0, -2}, 0, hasKey);
        eng::SceneObject* carried = enemy->SceneObject().FindChild("KeyFrame");
        // The fixture creates the key child switched off, so finding it active means that Setup
        // switched it on for an enemy with a key.
        EXPECT_EQ(carried->ActiveSelf(), hasKey);
        // Four hits of 25 use up the 100 health exactly; the fourth kills.
        for (int i = 0; i < 4; ++i) {
            enemy->Damage(-1, {});
        }
        ASSERT_TRUE(enemy->isDead);
        // The child can still be read here because the dead enemy is not removed until the frame
        // ends.
        EXPECT_FALSE(carried->ActiveSelf()) << "the carried key went with the drop";
        // The position can be compared exactly: no frame has run since the enemy was built, so it
        // dies where it was placed.
        const std::vector<eng::Vector3> dropped =
            hasKey ? std::vector<eng::Vector3>{{3, 0, -2}} : std::vector<eng::Vector3>{};
        EXPECT_EQ(keys_, dropped);
        Frames(1);
    }
}

} // namespace
} // namespace Orra
