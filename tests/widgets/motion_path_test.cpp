// The path mover on a spline's points and its broadcaster.

#include <vector>

#include <gtest/gtest.h>

#include "framework/helpers/spline.h"
#include "platform/math/quaternion.h"
#include "platform/testing/world_fixture.h"
#include "widgets/motion_path.h"

namespace Torvik {
namespace {

using eng::Vector3;

class MotionPathTest : public eng::testing::WorldTest {
protected:
    // A path through `points`, each facing the way to the next one (the last one the way it came).
    Spline* PathThrough(const std::vector<Vector3>& points) {
        eng::SceneObject* root = World().CreateObject("Path");
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The last point has no successor and takes its direction from the point before it, so
            // `points` needs at least two entries. For {0,0,0}, {3,0,0}, {3,0,4} the directions
            // are +x, +z and +z.
            const Vector3 way = i + 1 < points.size() ? points[i + 1] - points[i] : points[i] - points[i - 1];
            eng::SceneObject* p = World().CreateObject("Point", &root->Transform());
            p->Transform().SetPositionAndRotation(points[i], eng::Quaternion::LookRotation(way));
            p->AddComponent<SplinePoint>();
        }
        // The spline is added last, when all its points are already children of the root.
        return root->AddComponent<Spline>();
    }
    // A straight path from the origin along +x, `length` long, with a middle point.
    Spline* StraightPath(float length) { return PathThrough({{0, 0, 0}, {length / 2, 0, 0}, {length, 0, 0}}); }
    // The parent stands at height 5, so local and world positions differ. A mover that wrote path
    // points as local positions would end up 5 too high and fail the checks.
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

TEST_F(MotionPathTest, FollowsTheCurveAroundCornersByDistance) {
    // Handles of length 0: straight sections, 3 along +x, then 4 along +z.
    Spline* corner = PathThrough({{0, 0, 0}, {3, 0, 0}, {3, 0, 4}});
    corner->automatic = false;
    corner->power = 0;
    // Create builds the curve again with the two settings above; the length and positions checked
    // below belong to that curve.
    corner->Create();
    EXPECT_NEAR(corner->Length(), 7.0f, 1e-4f);
    AutoMoveOnPath* m = Mover(corner, true, {0, 0, 0});
    m->speed = 2;
    struct Case {
        int frames; // of 0.25 s: 0.5 further each
        Vector3 position;
        Vector3 forward;
    };
    // The frames add up from case to case. At 0.5 per frame, 3 frames give 1.5 along x; 10 give 5,
    // which is 3 along x and 2 along z; 13 give 6.5, so z is 3.5. The facing turns with the
    // section the mover is on.
    for (Case c : {Case{3, {1.5f, 0, 0}, {1, 0, 0}}, Case{7, {3, 0, 2}, {0, 0, 1}}, Case{3, {3, 0, 3.5f}, {0, 0, 1}}}) {
        Step(c.frames, 0.25);
        SCOPED_TRACE(m->Distance());
        EXPECT_NEAR(Vector3::Distance(m->Transform().Position(), c.position), 0.0f, 1e-4f);
        EXPECT_NEAR(Vector3::Distance(m->Transform().Forward(), c.forward), 0.0f, 1e-3f);
    }
}

TEST_F(MotionPathTest, FollowsThePathInWorldSpaceAndStartsAgainAfterItsLength) {
    AutoMoveOnPath* m = Mover(StraightPath(10), true, {1, 1, 1});
    // At speed 8 a frame of 0.25 s covers 2 units, so the fifth frame lands exactly on the length
    // of 10 and the sixth goes past it.
    m->speed = 8;
    Step(4, 0.25); // 1 s at 8 per second
    EXPECT_NEAR(m->Distance(), 8.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(m->Transform().Position(), {8, 0, 0}), 0.0f, 1e-3f);
    EXPECT_NEAR(Vector3::Distance(m->Transform().Forward(), {1, 0, 0}), 0.0f, 1e-3f);
    Step(1, 0.25); // 10: still on the path
    EXPECT_NEAR(m->Distance(), 10.0f, 1e-4f);
    Step(1, 0.25); // 12 > 10: from the start again
    // The 2 units beyond the end are dropped: the distance becomes exactly 0, not 2.
    EXPECT_EQ(m->Distance(), 0.0f);
    EXPECT_NEAR(Vector3::Distance(m->Transform().Position(), {0, 0, 0}), 0.0f, 1e-3f);

    m->Stop();
    EXPECT_FALSE(m->IsPlaying());
    // Stop restores the local position from before the play, although the path was followed in
    // world space.
    EXPECT_NEAR(Vector3::Distance(m->Transform().LocalPosition(), {1, 1, 1}), 0.0f, 1e-4f);
}

// Neither mover has played, so neither has a rest pose to restore. One of them has also lost the
// object it should move, and broadcasts must get past it to reach the other.
TEST_F(MotionPathTest, StopAllLeavesMoversThatNeverPlayedOrLostTheirTargetAlone) {
    Spline* path = StraightPath(10);
    AutoMoveOnPath* idle = Mover(path, false, {1, 2, 3});
    AutoMoveOnPath* orphan = Mover(path, false, {0, 0, 0});
    eng::SceneObject* gone = World().CreateObject("Gone");
    // The mover is pointed at another object before its first frame, and that object is then
    // destroyed while the mover itself lives on.
    orphan->target = gone;
    Step();
    World().Destroy(gone);
    Step();
    auto* broadcaster = World().CreateObject("Broadcaster")->AddComponent<AutoMoveOnPathBroadcaster>();
    broadcaster->StopAll();
    EXPECT_NEAR(Vector3::Distance(idle->Transform().LocalPosition(), {1, 2, 3}), 0.0f, 1e-5f);
    // The broadcast starts the intact mover and passes over the one whose target is gone, which
    // must not count as playing.
    broadcaster->PlayAll(true);
    EXPECT_TRUE(idle->IsPlaying());
    EXPECT_FALSE(orphan->IsPlaying());
}

} // namespace
} // namespace Torvik
