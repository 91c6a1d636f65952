#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_mesh_surface.h"
#include "platform/navigation/navigation_system.h"
#include "platform/testing/world_fixture.h"

namespace eng {
namespace {

// A 20 x 20 m floor (top at y = 0) with a closed 4 x h x 4 m box standing in its middle.
NavMeshGeometry FloorWithBox(float height = 2) {
    NavMeshGeometry g;
    g.AddBox({0, -0.1f, 0}, {20, 0.2f, 20});
    g.AddBox({0, height / 2, 0}, {4, height, 4});
    return g;
}

bool InsideBoxFootprint(Vector3 p, float half) {
    return std::fabs(p.x) < half && std::fabs(p.z) < half;
}

// Horizontal distance from p to the square footprint |x|, |z| <= half.
float DistanceToFootprint(Vector3 p, float half) {
    const float dx = std::max(std::fabs(p.x) - half, 0.0f), dz = std::max(std::fabs(p.z) - half, 0.0f);
    return std::sqrt(dx * dx + dz * dz);
}

TEST(NavMeshBake, APathAroundABoxIsLongerThanTheStraightLineAndAvoidsTheBox) {
    auto nav = NavMesh::Build(FloorWithBox());
    ASSERT_TRUE(nav) << nav.Message();
    NavMeshPath path;
    ASSERT_TRUE((*nav)->CalculatePath({-6, 0, 0}, {6, 0, 0}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
    ASSERT_GE(path.corners.size(), 3u);

    EXPECT_GT(path.Length(), 12.5f);
    EXPECT_NEAR(path.corners.front().x, -6, 0.01f);
    EXPECT_NEAR(path.corners.back().x, 6, 0.01f);
    // Walk every segment finely: the path keeps about the agent radius (0.4 m; contour simplification
    // cuts corners by up to a cell or so) from the box.
    for (std::size_t i = 1; i < path.corners.size(); ++i) {
        const Vector3 a = path.corners[i - 1], b = path.corners[i];
        for (int k = 0; k <= 100; ++k) {
            const Vector3 p = Vector3::Lerp(a, b, static_cast<float>(k) / 100);
            EXPECT_GT(DistanceToFootprint(p, 2.0f), 0.2f) << "segment " << i << " at " << k;
        }
    }
}

TEST(NavMeshBake, TheFloorInsideAClosedBoxIsNotAnIsland) {
    // 3 m tall: the walkable top lies farther from the inside floor than the floor outside does.
    auto nav = NavMesh::Build(FloorWithBox(3));
    ASSERT_TRUE(nav);
    NavMeshHit hit;
    EXPECT_FALSE((*nav)->SamplePosition({0, 0, 0}, 1.0f, hit));
    ASSERT_TRUE((*nav)->SamplePosition({0, 0, 0}, 3.0f, hit));
    EXPECT_FALSE(InsideBoxFootprint(hit.position, 2.0f)) << hit.position.x << ", " << hit.position.z;
    EXPECT_LT(hit.position.y, 0.5f);
    EXPECT_GT(hit.distance, 2.0f);
}

TEST(NavMeshBake, TheTopOfALowBoxStaysWalkable) {
    auto nav = NavMesh::Build(FloorWithBox(2));
    ASSERT_TRUE(nav);
    NavMeshHit hit;
    ASSERT_TRUE((*nav)->SamplePosition({0, 2.5f, 0}, 1.0f, hit));
    EXPECT_NEAR(hit.position.y, 2.0f, 0.2f);
    // The debug outline has an edge at the top's height.
    std::vector<DebugLine> lines;
    (*nav)->CollectDebugLines(lines);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const DebugLine& l) { return l.from.y > 1.5f; }));
}

TEST(NavMeshBake, SamplingUsesATrueRadius) {
    auto nav = NavMesh::Build(FloorWithBox());
    ASSERT_TRUE(nav);
    // The floor's corner, eroded by the agent radius, seen from outside it diagonally.
    const Vector3 probe{10.5f, 0, 10.5f};
    NavMeshHit corner;
    ASSERT_TRUE((*nav)->SamplePosition(probe, 3, corner));
    const float d = corner.distance;
    // Within Detour's search box of half-size d - 0.05, but farther than that radius.
    ASSERT_LT(std::fabs(corner.position.x - probe.x), d - 0.05f);
    ASSERT_LT(std::fabs(corner.position.z - probe.z), d - 0.05f);
    NavMeshHit hit;
    EXPECT_FALSE((*nav)->SamplePosition(probe, d - 0.05f, hit));
    ASSERT_TRUE((*nav)->SamplePosition(probe, d + 0.05f, hit));
    EXPECT_NEAR(hit.distance, d, 1e-4f);
    EXPECT_FALSE((*nav)->SamplePosition({50, 0, 50}, 1.0f, hit));
}

TEST(NavMeshBake, EmptyOrUnwalkableGeometryIsRefused) {
    EXPECT_FALSE(NavMesh::Build(NavMeshGeometry{}));
    NavMeshGeometry wall;
    wall.AddTriangle({0, 0, 0}, {0, 5, 0}, {0, 0, 5}); // vertical
    const auto built = NavMesh::Build(wall);
    ASSERT_FALSE(built);
    EXPECT_NE(built.Message().find("nothing is walkable"), std::string::npos) << built.Message();
}

class Agents : public eng::testing::WorldTest {
protected:
    Agents() : nav_(std::make_unique<NavigationSystem>(World())) {
        // The level: colliders the surface bakes from.
        level_ = World().CreateObject("level");
        SceneObject* floor = World().CreateObject("floor", &level_->Transform());
        floor->Transform().SetPosition({0, -0.1f, 0});
        floor->AddComponent<BoxCollider>(BoxCollider::Settings{{20, 0.2f, 20}});
        SceneObject* crate = World().CreateObject("crate", &level_->Transform());
        crate->Transform().SetPosition({0, 1, 0});
        crate->AddComponent<BoxCollider>(BoxCollider::Settings{{4, 2, 4}});
        NavMeshSurface::SettingsType s;
        s.collectChildren = true;
        surface_ = level_->AddComponent<NavMeshSurface>(s);
        const Result r = surface_->BuildNavMesh();
        EXPECT_TRUE(r) << r.Message();
    }
    ~Agents() override { nav_.reset(); }

    NavMeshAgent* Agent(Vector3 at, NavMeshAgent::SettingsType s = {}) {
        SceneObject* o = World().CreateObject("agent");
        o->Transform().SetPosition(at);
        return o->AddComponent<NavMeshAgent>(s);
    }
    // Runs fixed steps (50 Hz) until `done` or `seconds` pass; returns the seconds taken.
    template <class F>
    double RunUntil(double seconds, F done) {
        double t = 0;
        while (t < seconds && !done()) {
            Step(1, 0.02);
            t += 0.02;
        }
        return t;
    }

    std::unique_ptr<NavigationSystem> nav_;
    SceneObject* level_ = nullptr;
    NavMeshSurface* surface_ = nullptr;
};

TEST_F(Agents, AnAgentReachesItsDestinationAndReportsNoDistanceLeft) {
    NavMeshAgent* agent = Agent({-6, 0, 0});
    ASSERT_TRUE(agent->IsOnNavMesh());
    NavMeshPath path;
    ASSERT_TRUE(nav_->CalculatePath({-6, 0, 0}, {6, 0, 0}, path));
    ASSERT_GE(path.corners.size(), 2u);
    const Vector3 lastLeg = path.corners.back() - path.corners[path.corners.size() - 2];
    const Vector3 lastDirection = Vector3{lastLeg.x, 0, lastLeg.z}.Normalized();
    ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
    Step(1, 0.02);
    EXPECT_GT(agent->RemainingDistance(), 12.5f) << "the path goes round the crate";
    RunUntil(15, [&] { return agent->RemainingDistance() < 0.001f; });
    EXPECT_LT(agent->RemainingDistance(), 0.001f);
    EXPECT_LT(Vector3::Distance(agent->Transform().Position(), {6, agent->Transform().Position().y, 0}), 0.001f);
    EXPECT_FALSE(agent->HasPath());
    EXPECT_EQ(agent->Velocity(), Vector3::Zero());
    // It turned its node along the last stretch of the walk.
    EXPECT_GT(Vector3::Dot(agent->Transform().Forward(), lastDirection), 0.95f);
}

TEST_F(Agents, TheRemainingDistanceFollowsTheWalkAndAWarp) {
    NavMeshAgent* agent = Agent({-6, 0, 0});
    ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
    auto pathLeft = [&] {
        NavMeshPath path;
        EXPECT_TRUE(nav_->CalculatePath(agent->NextPosition(), agent->Destination(), path));
        return path.Length();
    };
    float before = std::numeric_limits<float>::infinity();
    for (int leg = 0; leg < 3; ++leg) {
        SCOPED_TRACE(leg);
        RunUntil(0.5, [] { return false; });
        const float left = agent->RemainingDistance();
        EXPECT_NEAR(left, pathLeft(), 0.05f);
        EXPECT_EQ(agent->RemainingDistance(), left) << "asked twice in one step";
        EXPECT_LT(left, before - 1.0f) << "half a second at 3.5 m/s";
        before = left;
    }
    ASSERT_TRUE(agent->Warp({-8, 0, 6}));
    Step(1, 0.02);
    EXPECT_NEAR(agent->RemainingDistance(), pathLeft(), 0.05f);
    EXPECT_GT(agent->RemainingDistance(), before);
}

TEST_F(Agents, AgentsWalkingHeadOnStepAsideAndBothArrive) {
    // Two agents swap places along a clear lane; a third crosses it.
    struct Walk {
        Vector3 from, to;
    };
    const Walk walks[] = {{{-8, 0, 6}, {8, 0, 6}}, {{8, 0, 6}, {-8, 0, 6}}, {{0, 0, 9}, {0, 0, 3}}};
    std::vector<NavMeshAgent*> agents;
    for (const Walk& w : walks) {
        agents.push_back(Agent(w.from));
        ASSERT_TRUE(agents.back()->SetDestination(w.to));
    }
    float closest = std::numeric_limits<float>::infinity();
    auto arrived = [&] {
        for (std::size_t i = 0; i < agents.size(); ++i) {
            for (std::size_t j = i + 1; j < agents.size(); ++j) {
                const Vector3 d = agents[i]->NextPosition() - agents[j]->NextPosition();
                closest = std::min(closest, Vector3{d.x, 0, d.z}.Magnitude());
            }
        }
        return std::all_of(agents.begin(), agents.end(),
                           [](NavMeshAgent* a) { return a->RemainingDistance() < 0.01f; });
    };
    RunUntil(12, arrived);
    for (std::size_t i = 0; i < agents.size(); ++i) {
        const Vector3 p = agents[i]->NextPosition();
        EXPECT_LT(Vector3::Distance({p.x, 0, p.z}, walks[i].to), 0.05f) << "agent " << i;
    }
    // Radii of 0.5 m: the discs may brush, never pass through each other.
    EXPECT_GT(closest, 0.8f);
}

TEST_F(Agents, SpeedAndStoppingDistanceShapeTheWalk) {
    NavMeshAgent::SettingsType s;
    s.speed = 2;
    s.acceleration = 100;
    s.stoppingDistance = 2;
    NavMeshAgent* agent = Agent({-8, 0, -6}, s);
    ASSERT_TRUE(agent->SetDestination({8, 0, -6}));
    RunUntil(1, [] { return false; });
    EXPECT_NEAR(agent->Velocity().Magnitude(), 2, 0.05f);
    RunUntil(15, [&] { return agent->Velocity() == Vector3::Zero(); });
    EXPECT_LE(agent->RemainingDistance(), 2.0f);
    EXPECT_GT(agent->RemainingDistance(), 1.5f);
}

TEST_F(Agents, AWarpMidWalkIsNotDraggedBack) {
    NavMeshAgent* agent = Agent({-8, 0, -6});
    ASSERT_TRUE(agent->SetDestination({8, 0, -6}));
    RunUntil(1, [] { return false; });
    ASSERT_GT(agent->Transform().Position().x, -6);
    // Game code snaps the node somewhere else, as a patrol step does.
    agent->Transform().SetPosition({-8, 0, 6});
    Step(1, 0.02);
    const Vector3 p = agent->Transform().Position();
    EXPECT_LT(Vector3::Distance({p.x, 0, p.z}, {-8, 0, 6}), 0.2f);
    RunUntil(15, [&] { return agent->RemainingDistance() < 0.001f; });
    EXPECT_NEAR(agent->Transform().Position().x, 8, 0.001f);
    EXPECT_NEAR(agent->Transform().Position().z, -6, 0.001f);
    // The same through Warp.
    ASSERT_TRUE(agent->Warp({3, 0, 3}));
    EXPECT_NEAR(agent->Transform().Position().x, 3, 0.01f);
    EXPECT_NEAR(agent->NextPosition().z, 3, 0.01f);
}

TEST_F(Agents, StoppingKeepsTheDestinationForResuming) {
    NavMeshAgent* agent = Agent({-8, 0, -6});
    ASSERT_TRUE(agent->SetDestination({8, 0, -6}));
    RunUntil(1, [] { return false; });
    agent->SetIsStopped(true);
    RunUntil(2, [] { return false; });
    const Vector3 held = agent->Transform().Position();
    RunUntil(1, [] { return false; });
    EXPECT_LT(Vector3::Distance(agent->Transform().Position(), held), 0.01f);
    agent->SetIsStopped(false);
    RunUntil(15, [&] { return agent->RemainingDistance() < 0.001f; });
    EXPECT_NEAR(agent->Transform().Position().x, 8, 0.001f);
}

TEST_F(Agents, AgentsJoinASurfaceEnabledAfterThem) {
    surface_->SetEnabled(false);
    NavMeshAgent* agent = Agent({-6, 0, 0});
    EXPECT_FALSE(agent->IsOnNavMesh());
    EXPECT_FALSE(agent->SetDestination({6, 0, 0}));
    surface_->SetEnabled(true);
    EXPECT_TRUE(agent->IsOnNavMesh());
    EXPECT_TRUE(agent->SetDestination({6, 0, 0}));
    NavMeshHit hit;
    EXPECT_TRUE(Navigation::SamplePosition({5, 0, 5}, 0.5f, hit));
}

TEST_F(Agents, ADestinationOffTheMeshIsRefused) {
    NavMeshAgent* agent = Agent({-6, 0, 0});
    EXPECT_FALSE(agent->SetDestination({40, 0, 40}));
    EXPECT_FALSE(agent->HasPath());
    EXPECT_EQ(agent->RemainingDistance(), std::numeric_limits<float>::infinity());
}

} // namespace
} // namespace eng
