// The boss's cycle between its stations with the real movement on a navigation mesh: a hit, the
// blind walk to the next station, the arrival on the station's exact pose, and a hit during a stand
// at a path end that must not leave the boss immune for good.

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "tests/game/enemies/enemy_fixture.h"

namespace Orra {
namespace {

using testing::EnemyTest;

class EnemyBossTest : public EnemyTest {
protected:
    EnemyBossTest() { MoveRobot({-9, 0.5f, -9}); } // out of every cone: only hits drive the boss

    eng::SceneObject* Station(eng::Vector3 at, float yaw) {
        eng::SceneObject* s = World().CreateObject("Station");
        s->Transform().SetPositionAndRotation(at, eng::Quaternion::Euler(0, yaw, 0));
        return s;
    }

    // Frames until `done` holds, at most `seconds` of game time; false when it never did.
    bool Until(const std::function<bool()>& done, double seconds) {
        for (double t = 0; t < seconds; t += kFrame) {
            if (done()) {
                return true;
            }
            Frames(1);
        }
        return done();
    }
};

TEST_F(EnemyBossTest, AHitSendsTheBossBlindToItsNextStationWhereItStandsOnTheStationsPose) {
    eng::SceneObject* first = Station({0, 0, 0}, 0);
    eng::SceneObject* second = Station({4, 0, -3}, 90);
    BossFight* boss = Build<BossFight>({0, 0, 0});
    boss->Setup(0, {SessionPoint::At(*first, nullptr), SessionPoint::At(*second, nullptr)});
    World().Destroy(second); // the spawn point's stations are gone once the level is built
    Frames(5);

    boss->Damage(-1, {0, 0, 1});
    EXPECT_EQ(boss->animationState, AnimationState::Damaging);
    Frames(90); // 1.8 s: still reeling where it was hit
    EXPECT_EQ(boss->Movement()->State(), MovementState::Standing);
    Frames(15);
    EXPECT_EQ(boss->Movement()->State(), MovementState::Following);
    EXPECT_TRUE(boss->Vision()->isBlind) << "blind on its way";
    EXPECT_EQ(boss->currentSessionPointIndex, 1);

    ASSERT_TRUE(Until([&] { return !boss->isDamaged; }, 15)) << "it never arrived";
    EXPECT_FALSE(boss->Vision()->isBlind);
    const eng::Vector3 at = boss->Transform().Position();
    EXPECT_NEAR(at.x, 4, 1e-4);
    EXPECT_NEAR(at.z, -3, 1e-4);
    EXPECT_NEAR(boss->Transform().EulerAngles().y, 90, 1e-2);
    EXPECT_EQ(boss->Movement()->State(), MovementState::Standing) << "a station without a path";
    EXPECT_TRUE(std::isfinite(at.y));
    const float health = boss->HP();
    boss->Damage(-1, {0, 0, 1});
    EXPECT_LT(boss->HP(), health) << "vulnerable again";
}

TEST_F(EnemyBossTest, AHitDuringAStandAtAPathEndStillReachesTheNextStationAndEndsTheImmunity) {
    // A stand (3 s) longer than the wait before the move (2 s): the stand's end falls into the walk.
    eng::SceneObject* first = Station({0, 0, 0}, 0);
    eng::SceneObject* second = Station({5, 0, 2}, 0);
    Torvik::Spline* patrol = Path({0, 0, 0}, {0, 0, 1.5f});
    BossFight* boss = Build<BossFight>({0, 0, 0});
    boss->Movement()->delayToMove = 3;
    boss->Setup(0, {SessionPoint::At(*first, patrol), SessionPoint::At(*second, nullptr)});
    ASSERT_EQ(boss->Movement()->State(), MovementState::OnPath);
    ASSERT_TRUE(Until([&] { return boss->Movement()->StandingInPath(); }, 10)) << "no stand at the path's end";

    Frames(5);
    boss->Damage(-1, {0, 0, 1});
    ASSERT_TRUE(Until([&] { return !boss->isDamaged; }, 20)) << "the stale stand took the boss off its walk";
    EXPECT_FALSE(boss->Vision()->isBlind);
    EXPECT_EQ(boss->currentSessionPointIndex, 1);
    EXPECT_NEAR(boss->Transform().Position().x, 5, 1e-4);
    EXPECT_NEAR(boss->Transform().Position().z, 2, 1e-4);
    const float health = boss->HP();
    boss->Damage(-1, {0, 0, 1});
    EXPECT_LT(boss->HP(), health) << "vulnerable again";
}

TEST_F(EnemyBossTest, ABossThatDiesDuringItsWaitNeverWalks) {
    BossFight* boss = Build<BossFight>({0, 0, 0});
    boss->Setup(0, {SessionPoint::At(*Station({0, 0, 0}, 0), nullptr)});
    const eng::Ref<BossFight> ref(boss);
    int deaths = 0;
    eng::Subscription died = Enemy::OnAnyDied().Subscribe([&](Enemy&) { ++deaths; });
    boss->Damage(-1, {0, 0, 1});
    EXPECT_EQ(deaths, 1) << "one station: the first hit kills";
    Frames(1);
    EXPECT_FALSE(ref.Alive());
    Frames(150); // past the 2 s: the pending move went with the boss
    EXPECT_EQ(deaths, 1);
}

} // namespace
} // namespace Orra
