#include "platform/math/rect.h"

#include <gtest/gtest.h>

#include "tests/platform/math/math_test_helpers.h"

namespace eng {
namespace {

TEST(Rect, EdgesCenterAndHalfOpenContainment) {
    const Rect r = Rect::MinMaxRect(1, 2, 5, 8);
    EXPECT_EQ(r, (Rect{1, 2, 4, 6}));
    EXPECT_EQ(r.XMax(), 5.0f);
    EXPECT_EQ(r.YMax(), 8.0f);
    EXPECT_EQ(r.Center(), (Vector2{3, 5}));
    EXPECT_EQ(r.Size(), (Vector2{4, 6}));
    EXPECT_EQ(Rect::FromCenterSize({3, 5}, {4, 6}), r);

    struct Case {
        Vector2 p;
        bool inside;
    };
    const Case cases[] = {{{3, 5}, true}, {{1, 2}, true}, {{5, 5}, false}, {{3, 8}, false}, {{0.9f, 5}, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(r.Contains(c.p), c.inside) << c.p;
    }
}

TEST(Rect, OverlapsNeedsSharedInteriorNotJustATouchingEdge) {
    const Rect a{0, 0, 2, 2};
    EXPECT_TRUE(a.Overlaps({1, 1, 2, 2}));
    EXPECT_TRUE(a.Overlaps({0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_FALSE(a.Overlaps({2, 0, 2, 2}));
    EXPECT_FALSE(a.Overlaps({0, 3, 1, 1}));
}

TEST(Bounds, EncapsulateGrowsToHoldPointsAndBoxes) {
    Bounds b{Vector3::Zero(), Vector3::Zero()};
    b.Encapsulate(Vector3{2, -1, 0});
    b.Encapsulate(Vector3{-1, 3, 1});
    EXPECT_EQ(b.Min(), (Vector3{-1, -1, 0}));
    EXPECT_EQ(b.Max(), (Vector3{2, 3, 1}));
    b.Encapsulate(Bounds::FromCenterSize({10, 0, 0}, {2, 2, 2}));
    EXPECT_EQ(b.Max().x, 11.0f);
    EXPECT_TRUE(b.Contains({11, 0, 0}));
    EXPECT_FALSE(b.Contains({11.1f, 0, 0}));
    EXPECT_EQ(b.Size(), b.Max() - b.Min());
}

TEST(Bounds, IntersectsAndClosestPoint) {
    const Bounds unit = Bounds::FromMinMax({0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(unit.Intersects(Bounds::FromMinMax({1, 0, 0}, {2, 1, 1}))) << "touching faces intersect";
    EXPECT_FALSE(unit.Intersects(Bounds::FromMinMax({1.1f, 0, 0}, {2, 1, 1})));
    EXPECT_EQ(unit.ClosestPoint({0.5f, 0.5f, 0.5f}), (Vector3{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(unit.ClosestPoint({3, -2, 0.5f}), (Vector3{1, 0, 0.5f}));
    EXPECT_FLOAT_EQ(unit.SqrDistance({3, 0.5f, 0.5f}), 4.0f);
}

TEST(Bounds, IntersectRayReportsEntryDistance) {
    const Bounds box = Bounds::FromMinMax({-1, -1, 4}, {1, 1, 6});
    struct Case {
        Ray ray;
        bool hit;
        float distance;
    };
    const Case cases[] = {
        {Ray({0, 0, 0}, Vector3::Forward()), true, 4.0f},   {Ray({0, 0, 5}, Vector3::Forward()), true, 0.0f},
        {Ray({0, 0, 10}, Vector3::Forward()), false, 0.0f}, {Ray({0, 5, 0}, Vector3::Forward()), false, 0.0f},
        {Ray({-5, 0, 5}, {3, 0, 0}), true, 4.0f},           {Ray({0, 0, 0}, {0, 0.5f, 2}), true, 4.1231055f},
    };
    for (const Case& c : cases) {
        float d = -1.0f;
        EXPECT_EQ(box.IntersectRay(c.ray, d), c.hit) << c.ray.origin << " " << c.ray.direction;
        if (c.hit) {
            EXPECT_NEAR(d, c.distance, 1e-4f);
        }
    }
}

TEST(Ray, NormalizesItsDirectionSoPointsAreInWorldUnits) {
    const Ray r({1, 0, 0}, {0, 0, 5});
    EXPECT_EQ(r.direction, Vector3::Forward());
    EXPECT_EQ(r.GetPoint(3), (Vector3{1, 0, 3}));
    EXPECT_EQ(Ray({0, 0, 0}, Vector3::Zero()).direction, Vector3::Zero());
}

TEST(Plane, SignedDistanceAndRaycast) {
    const Plane ground = Plane::FromNormalAndPoint(Vector3::Up() * 3.0f, {0, 2, 0});
    EXPECT_EQ(ground.normal, Vector3::Up());
    EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({5, 5, 5}), 3.0f);
    EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({0, 0, 0}), -2.0f);
    EXPECT_TRUE(ground.GetSide({0, 3, 0}));
    EXPECT_EQ(ground.ClosestPointOnPlane({4, 9, 1}), (Vector3{4, 2, 1}));

    float enter = 0.0f;
    EXPECT_TRUE(ground.Raycast(Ray({0, 10, 0}, {0, -1, 1}), enter));
    EXPECT_NEAR(enter, 8.0f * std::sqrt(2.0f), 1e-4f);
    EXPECT_FALSE(ground.Raycast(Ray({0, 10, 0}, Vector3::Up()), enter)) << "plane behind the ray";
    EXPECT_LT(enter, 0.0f);
    EXPECT_FALSE(ground.Raycast(Ray({0, 10, 0}, Vector3::Right()), enter)) << "parallel";
    EXPECT_EQ(enter, 0.0f);

    const Plane fromPoints = Plane::FromPoints({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    EXPECT_TRUE(Near(fromPoints.normal, Vector3::Up()));
}

} // namespace
} // namespace eng
