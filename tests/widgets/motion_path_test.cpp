// The path mover on a spline's points and its broadcaster.

#include <gtest/gtest.h>

#include "framework/helpers/spline.h"
#include "platform/testing/world_fixture.h"
#include "widgets/motion_path.h"

namespace Torvik {
namespace {

using eng::Vector3;

class MotionPathTest : public eng::testing::WorldTest {
protected:
    // A straight path from the origin along +x, `length` long, with a middle point.
    Spline* StraightPath(float length) {
        eng::SceneObject* root = World().CreateObject("Path");
        auto* spline = root->AddComponent<Spline>();
        for (float x : {0.0f, length / 2, length}) {
            eng::SceneObject* p = World().CreateObject("Point", &root->Transform());
            p->Transform().SetPosition({x, 0, 0});
            p->AddComponent<SplinePoint>();
        }
        return spline;
    }
    AutoMoveOnPath* Mover(Spline* path, bool autoStart, Vector3 localPosition) {
        eng::SceneObject* parent = World().CreateObject("Parent");
        parent->Transform().SetPosition({0, 5, 0});
        eng::SceneObject* o = World().CreateObject("Mover", &parent->Transform());
        o->Transform().SetLocalPosition(localPosition);
        auto* m = o->AddComponent<AutoMoveOnPath>();
        m->path = path;
        m->autoStart = autoStart;
        m->speed = 4;
        m->lookAtPathDirection = true;
        return m;
    }
};

TEST_F(MotionPathTest, SamplerMeasuresAndSamplesByDistance) {
    PathSampler s;
    s.Build({{0, 0, 0}, {3, 0, 0}, {3, 0, 4}}, {Vector3::Up(), Vector3::Up(), Vector3::Up()}, {0, 0, 0}, 4);
    // Handles of length 0: straight sections.
    EXPECT_NEAR(s.Length(), 7.0f, 1e-4f);
    struct Case {
        float distance;
        Vector3 position;
        Vector3 forward;
    };
    for (Case c : {Case{-1, {0, 0, 0}, {1, 0, 0}}, Case{1.5f, {1.5f, 0, 0}, {1, 0, 0}}, Case{5, {3, 0, 2}, {0, 0, 1}},
                   Case{99, {3, 0, 4}, {0, 0, 1}}}) {
        SCOPED_TRACE(c.distance);
        const PathSampler::Point p = s.At(c.distance);
        EXPECT_NEAR(Vector3::Distance(p.position, c.position), 0.0f, 1e-4f);
        EXPECT_NEAR(Vector3::Distance(p.forward, c.forward), 0.0f, 1e-4f);
    }
    PathSampler empty;
    EXPECT_EQ(empty.Length(), 0.0f);
    EXPECT_EQ(empty.At(3).forward, Vector3::Zero());
}

TEST_F(MotionPathTest, FollowsThePathInWorldSpaceAndStartsAgainAfterItsLength) {
    AutoMoveOnPath* m = Mover(StraightPath(10), true, {1, 1, 1});
    m->speed = 8;
    Step(4, 0.25); // 1 s at 8 per second
    EXPECT_NEAR(m->Distance(), 8.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(m->Transform().Position(), {8, 0, 0}), 0.0f, 1e-3f);
    EXPECT_NEAR(Vector3::Distance(m->Transform().Forward(), {1, 0, 0}), 0.0f, 1e-3f);
    Step(1, 0.25); // 10: still on the path
    EXPECT_NEAR(m->Distance(), 10.0f, 1e-4f);
    Step(1, 0.25); // 12 > 10: from the start again
    EXPECT_EQ(m->Distance(), 0.0f);
    EXPECT_NEAR(Vector3::Distance(m->Transform().Position(), {0, 0, 0}), 0.0f, 1e-3f);

    m->Stop();
    EXPECT_FALSE(m->IsPlaying());
    EXPECT_NEAR(Vector3::Distance(m->Transform().LocalPosition(), {1, 1, 1}), 0.0f, 1e-4f);
}

TEST_F(MotionPathTest, StopAllLeavesMoversThatNeverPlayedOrLostTheirTargetAlone) {
    Spline* path = StraightPath(10);
    AutoMoveOnPath* idle = Mover(path, false, {1, 2, 3});
    AutoMoveOnPath* orphan = Mover(path, false, {0, 0, 0});
    eng::SceneObject* gone = World().CreateObject("Gone");
    orphan->target = gone;
    Step();
    World().Destroy(gone);
    Step();
    auto* broadcaster = World().CreateObject("Broadcaster")->AddComponent<AutoMoveOnPathBroadcaster>();
    broadcaster->StopAll();
    EXPECT_NEAR(Vector3::Distance(idle->Transform().LocalPosition(), {1, 2, 3}), 0.0f, 1e-5f);
    broadcaster->PlayAll(true);
    EXPECT_TRUE(idle->IsPlaying());
    EXPECT_FALSE(orphan->IsPlaying());
}

} // namespace
} // namespace Torvik
