// The patrol: back and forth along the path, turning 0.1 before each end, standing there once per
// visit; an enemy without a path stands; a stand never overrides a later state.

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "tests/game/enemies/movement_fixture.h"

namespace Orra {
namespace {

using eng::Vector3;

class MovementPatrolTest : public testing::MovementTest {
protected:
    struct Change {
        double time;
        MovementState state;
    };
    // Records every raised state with the time it was raised at.
    void Record(Movement& m) {
        subscription_ = m.onStateChanged.Subscribe([this](MovementState s) { changes_.push_back({now_, s}); });
    }
    void Frame(double dt) {
        Step(1, dt);
        now_ += dt;
    }
    std::vector<MovementState> States() const {
        std::vector<MovementState> states;
        for (const Change& c : changes_) {
            states.push_back(c.state);
        }
        return states;
    }

    std::vector<Change> changes_;
    double now_ = 0;
    eng::Subscription subscription_;
};

TEST_F(MovementPatrolTest, WithoutAPathOrASetUpOrMarkersTheMovementStaysSafe) {
    Movement* m = Enemy({0, 0, 0});
    Record(*m);
    m->Setup(nullptr);
    EXPECT_EQ(m->GetPathMovement(), nullptr);
    m->SetState(MovementState::OnPath);
    EXPECT_EQ(States(), (std::vector<MovementState>{MovementState::Standing, MovementState::Standing}))
        << "raised on every SetState; OnPath without a path is Standing";
    RunFor(0.5, kFrame);
    EXPECT_LT(testing::Flat(m->Transform().Position(), {0, 0, 0}), 1e-4f);

    // Placed in a template and never set up: it has a pursuit all the same.
    Movement* placed = Enemy({-3, 0, 0});
    RobotObject().Transform().SetPosition({1, 0, 0});
    placed->FollowPlayer(true, nullptr, false);
    placed->SetState(MovementState::Following);
    RunFor(2, kFrame);
    EXPECT_GT(Vector3::Dot(placed->Transform().Forward(), {1, 0, 0}), 0.99f) << "turned toward the robot";

    // A path whose markers are missing: no ends to stand at, the zero point of the path's object.
    eng::SceneObject* bare = World().CreateObject("Bare");
    bare->Transform().SetPosition({3, 0, 3});
    Movement* lost = Enemy({3, 0, 3});
    lost->delayToMove = 1;
    lost->Setup(bare->AddComponent<Torvik::Spline>());
    RunFor(1, kFrame);
    EXPECT_EQ(lost->State(), MovementState::OnPath);
    EXPECT_TRUE(testing::Finite(lost->Transform()));
    EXPECT_EQ(lost->Transform().Position(), (Vector3{3, 0, 3}));
}

TEST_F(MovementPatrolTest, APatrolTurnsBeforeEachEndAndStandsThereOncePerVisit) {
    struct Case {
        float delayToMove;
        double dt;
        float pathSpeed;
    };
    // At 1 unit/s and 60 frames a second a step (0.017) is far below the end radius of 0.1.
    for (Case c : {Case{0.5f, 1.0 / 60, 1}, Case{0, 1.0 / 60, 1}, Case{0.3f, kFrame, 3}}) {
        SCOPED_TRACE(::testing::Message() << "delay " << c.delayToMove << ", speed " << c.pathSpeed);
        changes_.clear();
        now_ = 0;
        Config::StaticData().enemySpeeds.pathSpeed = c.pathSpeed;
        Movement* m = Enemy({-1, 0, 2});
        m->delayToMove = c.delayToMove;
        Record(*m);
        Torvik::Spline* path = Path({-1, 0, 2}, {1, 0, 2});
        m->Setup(path);
        PathMovement* patrol = m->GetPathMovement();
        ASSERT_NE(patrol, nullptr);
        const float length = path->Length();
        ASSERT_NEAR(length, 2, 1e-4f);
        const float step = static_cast<float>(c.pathSpeed * c.dt);

        // Two rounds: out, back, out, back.
        float farthest = 0;
        float nearestOnReturn = length;
        std::vector<float> standsAt; // path positions of the stands
        bool leftStart = false;
        while (now_ < 2 * (2 * (length / c.pathSpeed) + 2 * c.delayToMove) + 0.2) {
            const MovementState before = m->State();
            Frame(c.dt);
            ASSERT_TRUE(testing::Finite(m->Transform()));
            const float at = patrol->PathPosition();
            if (m->State() == MovementState::Standing && before != MovementState::Standing) {
                standsAt.push_back(at);
            }
            farthest = std::max(farthest, at);
            leftStart = leftStart || at > 1;
            if (leftStart) {
                nearestOnReturn = std::min(nearestOnReturn, at);
            }
            // Walking or standing, the node is where the patrol put it, at the path's height.
            EXPECT_LT(eng::Vector3::Distance(m->Transform().Position(), patrol->point.position), 1e-5f)
                << "dragged by its agent at " << now_;
        }
        EXPECT_GT(farthest, length - 0.1f);
        EXPECT_LE(farthest, length - 0.1f + step + 1e-4f);
        EXPECT_LT(nearestOnReturn, 0.1f);
        EXPECT_GE(nearestOnReturn, 0.1f - step - 1e-4f);

        if (c.delayToMove == 0) {
            EXPECT_TRUE(standsAt.empty());
            EXPECT_EQ(States(), std::vector<MovementState>{MovementState::OnPath});
        } else {
            // At the spawn point, the far end, the start, the far end, the start: one stand each.
            ASSERT_EQ(standsAt.size(), 5u);
            for (std::size_t i = 0; i < standsAt.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_NEAR(standsAt[i], i % 2 == 1 ? length : 0, 0.1f);
            }
            // Each stand lasts delayToMove, to the frame.
            for (std::size_t i = 1; i + 1 < changes_.size(); i += 2) {
                SCOPED_TRACE(i);
                ASSERT_EQ(changes_[i].state, MovementState::Standing);
                ASSERT_EQ(changes_[i + 1].state, MovementState::OnPath);
                EXPECT_GE(changes_[i + 1].time - changes_[i].time, c.delayToMove - 1e-6);
                EXPECT_LE(changes_[i + 1].time - changes_[i].time, c.delayToMove + c.dt + 1e-6);
            }
        }
        World().Destroy(&m->SceneObject());
        World().Destroy(&path->SceneObject());
        Step();
    }
}

TEST_F(MovementPatrolTest, APursuitStartedDuringAStandIsNotSentBackToThePathWhenTheStandEnds) {
    Movement* m = Enemy({-4, 0, -4});
    m->delayToMove = 1;
    m->Setup(Path({-4, 0, -4}, {-2, 0, -4}));
    RunFor(0.1, kFrame);
    ASSERT_EQ(m->State(), MovementState::Standing) << "stands at the spawn point first";
    ASSERT_TRUE(m->StandingInPath());
    Record(*m);

    // Seen half-way through the stand: the enemy runs at the robot.
    RobotObject().Transform().SetPosition({4, 0, -4});
    int caught = 0;
    m->FollowPlayer(
        false, [&] { ++caught; }, false);
    m->SetState(MovementState::Following);
    EXPECT_FALSE(m->StandingInPath());
    RunFor(7, kFrame);

    EXPECT_EQ(States(), std::vector<MovementState>{MovementState::Following}) << "no OnPath from the stale stand";
    EXPECT_EQ(caught, 1);
    EXPECT_NEAR(testing::Flat(m->Transform().Position(), {4, 0, -4}), 1, 0.05f) << "stopped 1 short of the robot";

    // Back on the path later: it patrols again and stands at the ends as before.
    m->SetState(MovementState::OnPath);
    RunFor(4, kFrame);
    const std::vector<MovementState> later = States();
    EXPECT_NE(std::find(later.begin(), later.end(), MovementState::Standing), later.end());
}

} // namespace
} // namespace Orra
