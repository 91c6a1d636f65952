// The pursuit with the navigation agent: around a wall to the robot, to a station whose marker is
// gone (snapped to its exact pose), after the robot when the target vanished, and turning only.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/game/enemies/movement_fixture.h"

namespace Orra {
namespace {

using eng::Vector3;

class MovementPursuitTest : public testing::MovementTest {
protected:
    MovementPursuitTest() : MovementTest(true) {}
};

TEST_F(MovementPursuitTest, APursuerWalksAroundTheWallAndNoticesTheCatchOnItsNextRenewal) {
    RobotObject().Transform().SetPosition({5, 0, 0});
    Movement* m = Enemy({-5, 0, 0});
    // A template's own stopping distance would leave the agent short of every catch.
    m->SceneObject().GetComponent<eng::NavMeshAgent>()->SetStoppingDistance(0.5f);
    m->Setup(nullptr);
    std::vector<double> catches;
    double now = 0;
    m->FollowPlayer(
        false, [&] { catches.push_back(now); }, false);
    m->SetState(MovementState::Following);

    std::vector<std::pair<double, Vector3>> walk;
    float widest = 0;
    while (now < 14) {
        Step(1, kFrame);
        now += kFrame;
        const Vector3 p = m->Transform().Position();
        ASSERT_TRUE(testing::Finite(m->Transform()));
        walk.emplace_back(now, p);
        widest = std::max(widest, std::fabs(p.z));
        EXPECT_FALSE(std::fabs(p.x) < 0.5f && std::fabs(p.z) < 6) << "inside the wall at " << now;
    }
    EXPECT_GT(widest, 5.5f) << "went round an end of the wall";
    ASSERT_EQ(catches.size(), 1u);
    const Vector3 end = m->Transform().Position();
    EXPECT_NEAR(testing::Flat(end, {5, 0, 0}), 1, 0.05f) << "enemyStopDistance short of the robot";
    // Arrival is checked on the frames that renew the destination, every 0.5 s: the catch comes at most
    // that late after the enemy came to its stop.
    const auto away = std::find_if(walk.rbegin(), walk.rend(), [&](const auto& w) {
        return testing::Flat(w.second, end) >= Following::kCatchDistance;
    });
    ASSERT_NE(away, walk.rend());
    const double arrived = away->first + kFrame;
    EXPECT_GT(arrived, 15 / 1.6) << "the way round is longer than 15";
    EXPECT_GE(catches[0], arrived - 1e-6);
    EXPECT_LE(catches[0], arrived + 0.5 + kFrame + 1e-6);
}

TEST_F(MovementPursuitTest, AWalkToAStationWhoseMarkerIsGoneSnapsToItsPoseAndThenTakesItsPath) {
    eng::SceneObject* marker = World().CreateObject("Station");
    marker->Transform().SetPositionAndRotation({6, 0, 6}, eng::Quaternion::Euler(0, 30, 0));
    Torvik::Spline* path = Path({6, 0, 6}, {8, 0, 6});
    const SessionPoint station = SessionPoint::At(*marker, path);
    World().Destroy(marker); // spawn points go once the level is built

    Movement* m = Enemy({-6, 0, -6});
    m->Setup(nullptr);
    int arrivals = 0;
    m->SetPointToMove(station, [&] { ++arrivals; });
    EXPECT_EQ(m->State(), MovementState::Following);
    ASSERT_NE(m->GetPathMovement(), nullptr) << "the station's path is taken at once";

    RunFor(15, kFrame);
    ASSERT_EQ(arrivals, 1);
    const eng::Transform& t = m->Transform();
    EXPECT_EQ(t.Position(), station.position);
    EXPECT_TRUE(eng::Quaternion::ApproximatelyEqual(t.Rotation(), station.rotation)) << "the station's facing";
    RunFor(0.5, kFrame);
    EXPECT_EQ(t.Position(), station.position) << "held there while Following";

    // What the boss does on arrival: the station's patrol.
    m->SetState(MovementState::OnPath);
    RunFor(1, kFrame);
    EXPECT_NEAR(t.Position().x, 7, 0.1f);
    EXPECT_NEAR(t.Position().z, 6, 1e-3f);
}

TEST_F(MovementPursuitTest, APursuitWhoseTargetVanishedGoesAfterTheRobotAndStandingStopsIt) {
    RobotObject().Transform().SetPosition({-5, 0, 8});
    eng::SceneObject* decoy = World().CreateObject("Decoy");
    decoy->Transform().SetPosition({-5, 0, -8});
    Movement* m = Enemy({-5, 0, 0});
    m->Setup(nullptr);
    m->SetTargetToFollow(decoy, false, nullptr, false);
    m->SetState(MovementState::Following);
    RunFor(1, kFrame);
    EXPECT_LT(m->Transform().Position().z, -1) << "on its way to the decoy";

    World().Destroy(decoy);
    const float before = m->Transform().Position().z;
    RunFor(2.5, kFrame);
    EXPECT_EQ(m->GetFollowing().target.Get(), &RobotObject());
    const auto* agent = m->SceneObject().GetComponent<eng::NavMeshAgent>();
    EXPECT_NEAR(testing::Flat(agent->Destination(), {-5, 0, 8}), 1, 0.05f);
    EXPECT_GT(m->Transform().Position().z, before + 1) << "turned round to the robot";

    // Standing: the agent brakes and walks no further.
    m->SetState(MovementState::Standing);
    RunFor(1, kFrame);
    const Vector3 stood = m->Transform().Position();
    RunFor(1, kFrame);
    EXPECT_LT(testing::Flat(m->Transform().Position(), stood), 1e-3f);
}

TEST_F(MovementPursuitTest, ATurningPursuerStaysTurnsAndChecksTheCatchEveryFrame) {
    RobotObject().Transform().SetPosition({3, 0, -5});
    Movement* m = Enemy({0, 0, -8});
    m->Setup(nullptr);
    int caught = 0;
    m->FollowPlayer(
        true, [&] { ++caught; }, false);
    m->SetState(MovementState::Following);
    EXPECT_TRUE(m->IsLookAt());
    RunFor(2, kFrame);
    EXPECT_LT(testing::Flat(m->Transform().Position(), {0, 0, -8}), 1e-3f);
    EXPECT_GT(Vector3::Dot(m->Transform().Forward(), Vector3{3, 0, 3}.Normalized()), 0.999f);
    EXPECT_EQ(caught, 0);

    // The robot steps right in front, enemyStopDistance away: caught on the next frame.
    RobotObject().Transform().SetPosition(m->Transform().Position() + Vector3{0, 0, 1});
    Step(1, kFrame);
    EXPECT_EQ(caught, 1);
    RunFor(0.5, kFrame);
    EXPECT_EQ(caught, 1) << "once, until the kind resets it";
    m->ResetFollowing();
    Step(1, kFrame);
    EXPECT_EQ(caught, 2);
}

} // namespace
} // namespace Orra
