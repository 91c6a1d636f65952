// A spline lists the active points below it in hierarchy order, samples the curve through them once
// and answers lookups by distance.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "framework/helpers/spline.h"
#include "platform/math/quaternion.h"
#include "platform/testing/world_fixture.h"

namespace Torvik {
namespace {

using eng::Vector3;
using Point = Spline::Section::Point;

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_LT(Vector3::Distance(actual, expected), tolerance)
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
}

void ExpectZeroPoint(const Point& p) {
    EXPECT_EQ(p.position, Vector3::Zero());
    EXPECT_EQ(p.forward, Vector3::Zero());
    EXPECT_EQ(p.upward, Vector3::Zero());
}

class SplineTest : public eng::testing::WorldTest {
protected:
    struct Marker {
        Vector3 position; // local to the spline's object
        float yaw = 90;   // degrees about +y; 90 faces +x
    };
    // A spline object at `position`, turned `yaw` degrees, with one marker object per entry below it.
    Spline* Path(const std::vector<Marker>& markers, Vector3 position = Vector3::Zero(), float yaw = 0) {
        eng::SceneObject* root = World().CreateObject("Path");
        root->Transform().SetPositionAndRotation(position, eng::Quaternion::Euler(0, yaw, 0));
        for (const Marker& m : markers) {
            eng::SceneObject* o = World().CreateObject("Marker", &root->Transform());
            o->Transform().SetLocalPositionAndRotation(m.position, eng::Quaternion::Euler(0, m.yaw, 0));
            o->AddComponent<SplinePoint>();
        }
        return root->AddComponent<Spline>(); // wakes now: builds from the markers
    }
};

TEST_F(SplineTest, PointsAreTheActiveOnesBelowInHierarchyOrderWithoutItsOwnObject) {
    eng::SceneObject* root = World().CreateObject("Root");
    auto* spline = root->AddComponent<Spline>();
    root->AddComponent<SplinePoint>(); // on the spline's own object: not a point of the path
    auto point = [&](const char* name, eng::Transform* parent) {
        return World().CreateObject(name, parent)->AddComponent<SplinePoint>();
    };
    SplinePoint* a = point("A", &root->Transform());
    SplinePoint* b = point("B", &a->Transform()); // nested: comes right after its parent
    SplinePoint* hidden = point("Hidden", &root->Transform());
    SplinePoint* c = point("C", &root->Transform());
    hidden->SceneObject().SetActive(false);

    EXPECT_EQ(spline->Points(), (std::vector<SplinePoint*>{a, b, c}));
}

TEST_F(SplineTest, AutomaticSectionsTakeTheirSampleCountAndHandlesFromDistanceAndFacing) {
    struct Case {
        float distance;
        float facing; // 0 same way, 1 turning back
        int samples;
        float tangent;
    };
    const Case cases[] = {
        {10, 0, 12, 0.25f},          // 11.88
        {10, 1, 21, 0.75f},          // 11.88 x 1.75 = 20.79
        {5.62249565f, 0, 10, 0.25f}, // exactly 10.5 in float arithmetic: halves go to even
        {12.0134954f, 0, 12, 0.25f}, // exactly 12.5
        {0.01f, 0, 1, 0.25f},        // a single sample: the section has no length
        {0, 0.5f, 0, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const Spline::AutoSampling s = Spline::Auto(c.distance, c.facing);
        EXPECT_EQ(s.samples, c.samples);
        EXPECT_FLOAT_EQ(s.tangent, c.tangent);
    }

    // The same through markers: samples become points, one chord fewer than points.
    Spline* same = Path({{{0, 0, 0}}, {{10, 0, 0}}});
    ASSERT_EQ(same->sections.size(), 1u);
    EXPECT_EQ(same->sections[0].points.size(), 12u);
    EXPECT_NEAR(same->Length(), 10, 1e-4f) << "markers facing along their line: a straight section";

    // A U-turn: leaves along +z, comes back along -z, handles 0.75 x 10 long.
    Spline* turn = Path({{{0, 0, 0}, 0}, {{10, 0, 0}, 180}});
    ASSERT_EQ(turn->sections.size(), 1u);
    const Spline::Section& s = turn->sections[0];
    ASSERT_EQ(s.points.size(), 21u);
    ExpectNear(s.points[10].position, {5, 0, 5.625f}); // t = 0.5 of (0,0,0) (0,0,7.5) (10,0,7.5) (10,0,0)
    ExpectNear(s.points[0].forward, {0, 0, 1});
    ExpectNear(s.points[10].forward, {1, 0, 0}, 0.1f); // the chord from t = 0.45
    ExpectNear(s.points[20].forward, {0, 0, -1});
    EXPECT_GT(turn->Length(), 2 * std::sqrt(5 * 5 + 5.625f * 5.625f)); // the chords through the midpoint
    EXPECT_LT(turn->Length(), 25);                                     // the control polygon
    EXPECT_FLOAT_EQ(s.endDistance, turn->Length());
}

TEST_F(SplineTest, LookupsByDistanceClampToTheEndsAndCountFromTheStartDistance) {
    // A straight path of two sections, 4 and 6 long, on an object at (1, 2, 3) turned to face -z:
    // local (x, 0, 0) is world (1, 2, 3 - x).
    Spline* spline = Path({{{0, 0, 0}}, {{4, 0, 0}}, {{10, 0, 0}}}, {1, 2, 3}, 90);
    ASSERT_EQ(spline->sections.size(), 2u);
    ASSERT_NEAR(spline->Length(), 10, 1e-4f);
    EXPECT_NEAR(spline->sections[1].startDistance, 4, 1e-4f);
    struct Case {
        float distance;
        float alongX; // local
    };
    const Case cases[] = {{-5, 0}, {0, 0}, {1.5f, 1.5f}, {4, 4}, {7, 7}, {10, 10}, {15, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const Point p = spline->GetPoint(c.distance);
        EXPECT_EQ(p.distance, c.distance);
        ExpectNear(p.position, {1, 2, 3 - c.alongX});
        ExpectNear(p.forward, {0, 0, -1});
        ExpectNear(p.upward, {0, 1, 0});
        ExpectNear(spline->GetLocalPoint(c.distance).position, {c.alongX, 0, 0});
    }

    spline->SetStartDistance(2);
    const Point start = spline->GetPoint(2);
    EXPECT_EQ(start.distance, 2);
    ExpectNear(start.position, {1, 2, 3});
    ExpectNear(spline->GetPoint(7).position, {1, 2, -2});
}

TEST_F(SplineTest, ThePairIndexNeverIsTheLastAndHoldsTheDistance) {
    Spline* spline = Path({{{0, 0, 0}}, {{1, 0, 0}}});
    Spline::Section section = spline->sections.at(0);
    struct Case {
        std::vector<float> distances;
        float d;
        int index;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 4}, -1, 0},
        {{0, 1, 2, 3, 4}, 0, 0},
        {{0, 1, 2, 3, 4}, 0.5f, 0},
        {{0, 1, 2, 3, 4}, 1, 1},
        {{0, 1, 2, 3, 4}, 2.5f, 2},
        {{0, 1, 2, 3, 4}, 3.5f, 3},
        {{0, 1, 2, 3, 4}, 4, 3},
        {{0, 1, 2, 3, 4}, 9, 3},
        {{0, 1}, -1, 0},
        {{0, 1}, 1, 0},
        {{0, 1}, 2, 0},
        {{0, 1, 1, 2}, 1, 1}, // coincident samples: the empty pair, interpolated without dividing by zero
        {{0, 2, 5}, 5, 1},
        {{0, 2, 5}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distances.size() << " samples at " << c.d);
        section.points.clear();
        for (float d : c.distances) {
            section.points.push_back({d, {d, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        }
        EXPECT_EQ(section.GetPointIndex(c.d), c.index);
        const Point p = section.GetLocalPoint(c.d);
        EXPECT_TRUE(Finite(p.position) && Finite(p.forward) && Finite(p.upward));
        const float clamped = std::fmin(std::fmax(c.d, c.distances.front()), c.distances.back());
        ExpectNear(p.position, {clamped, 0, 0});
    }
}

TEST_F(SplineTest, DegeneratePathsAnswerWithTheZeroPointOrSkipTheEmptySection) {
    // No marker, one marker, two markers 0.01 apart (a single sample), two in the same place.
    const std::vector<std::vector<Marker>> degenerate = {
        {}, {{{3, 0, 0}}}, {{{3, 0, 0}}, {{3.01f, 0, 0}}}, {{{3, 0, 0}}, {{3, 0, 0}}}};
    for (const std::vector<Marker>& markers : degenerate) {
        SCOPED_TRACE(markers.size());
        Spline* spline = Path(markers, {1, 1, 1});
        EXPECT_EQ(spline->Length(), 0);
        for (float d : {-1.0f, 0.0f, 1.0f}) {
            const Point local = spline->GetLocalPoint(d);
            ExpectZeroPoint(local);
            const Point world = spline->GetPoint(d);
            EXPECT_EQ(world.position, (Vector3{1, 1, 1})) << "the zero point, taken to the world";
            EXPECT_EQ(world.distance, d);
        }
    }

    // A marker doubled in the middle of a path: its empty section is left out, so no lookup near the
    // joint lands on the zero point.
    Spline* doubled = Path({{{0, 0, 0}}, {{4, 0, 0}}, {{4, 0, 0}}, {{4.001f, 0, 0}}, {{8, 0, 0}}});
    EXPECT_NEAR(doubled->Length(), 8, 2e-3f);
    for (float d : {-1.0f, 3.999f, 4.0f, 4.001f, 8.0f}) {
        SCOPED_TRACE(d);
        ExpectNear(doubled->GetLocalPoint(d).position, {std::fmax(d, 0.0f), 0, 0}, 2e-3f);
    }
}

TEST_F(SplineTest, MarkersAddedAfterTheSplineWokeAreBuiltOnTheFirstLookup) {
    eng::SceneObject* root = World().CreateObject("Path");
    auto* spline = root->AddComponent<Spline>();
    EXPECT_TRUE(spline->sections.empty());
    for (float x : {0.0f, 6.0f}) {
        eng::SceneObject* o = World().CreateObject("Marker", &root->Transform());
        o->Transform().SetPositionAndRotation({x, 0, 0}, eng::Quaternion::Euler(0, 90, 0));
        o->AddComponent<SplinePoint>();
    }
    ExpectNear(spline->GetPoint(3).position, {3, 0, 0});
    EXPECT_NEAR(spline->Length(), 6, 1e-4f);

    // Built once: moving a marker changes nothing until the next Create.
    root->Transform().GetChild(1).SetPosition({8, 0, 0});
    EXPECT_NEAR(spline->Length(), 6, 1e-4f);
    spline->Create();
    EXPECT_NEAR(spline->Length(), 8, 1e-4f);
}

TEST_F(SplineTest, AClosedPathEndsWhereItStarts) {
    // Around a 4 x 4 square, back to the first marker's place and facing.
    Spline* loop = Path({{{0, 0, 0}, 90}, {{4, 0, 0}, 0}, {{4, 0, 4}, -90}, {{0, 0, 4}, 180}, {{0, 0, 0}, 90}});
    ASSERT_EQ(loop->sections.size(), 4u);
    EXPECT_GT(loop->Length(), 16);                            // the square's sides
    EXPECT_LT(loop->Length(), 4 * (2 + std::sqrt(8.0f) + 2)); // the control polygons, handles 2 long
    const Point start = loop->GetPoint(0);
    const Point end = loop->GetPoint(loop->Length());
    ExpectNear(end.position, start.position);
    ExpectNear(end.forward, start.forward);
    float previous = -1;
    for (const Spline::Section& s : loop->sections) {
        EXPECT_GE(s.startDistance, previous);
        previous = s.endDistance;
    }
}

TEST_F(SplineTest, SectionsAndPointsWriteThemselvesForTheLog) {
    Spline* spline = Path({{{0, 0, 0}}, {{10, 0, 0}}});
    EXPECT_EQ(spline->sections.at(0).ToString(), "00.00    10.00    12");
    Point p = spline->GetLocalPoint(2.5f);
    EXPECT_EQ(p.ToString(), "2.5|(2.50, 0.00, 0.00)");
    p.distance = 123.25f;
    p.position = {-1.005f, 20, 0.125f};
    EXPECT_EQ(p.ToString(), "123.25|(-1.00, 20.00, 0.12)");
}

TEST_F(SplineTest, TheTestMarkerSitsOnTheCurveFacingAlongIt) {
    Spline* spline = Path({{{0, 0, 0}, 0}, {{10, 0, 0}, 180}});
    auto* marker = World().CreateObject("Probe")->AddComponent<TestSpline>();
    marker->spline = spline;
    marker->distance = spline->Length() / 2;
    Step();
    ExpectNear(marker->Transform().Position(), {5, 0, 5.625f}, 1e-3f);
    ExpectNear(marker->Transform().Forward(), {1, 0, 0}, 0.1f); // along the chord ending at the top
    ExpectNear(marker->Transform().Up(), {0, 1, 0}, 1e-3f);
}

} // namespace
} // namespace Torvik
