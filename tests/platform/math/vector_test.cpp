#include "platform/math/vector.h"

#include <unordered_set>

#include <gtest/gtest.h>

#include "tests/platform/math/math_test_helpers.h"

namespace eng {
namespace {

TEST(Vector3, AxisConstantsFormALeftHandedBasisUnderTheUsualCrossProduct) {
    EXPECT_EQ(Vector3::Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward());
    EXPECT_EQ(Vector3::Cross(Vector3::Up(), Vector3::Forward()), Vector3::Right());
    EXPECT_EQ(Vector3::Cross(Vector3::Forward(), Vector3::Right()), Vector3::Up());
    EXPECT_EQ(-Vector3::Forward(), Vector3::Back());
    EXPECT_EQ(-Vector3::Right(), Vector3::Left());
    EXPECT_EQ(-Vector3::Up(), Vector3::Down());
}

TEST(Vector3, NormalizingAZeroOrTinyVectorGivesZeroNotNaN) {
    EXPECT_EQ(Vector3::Zero().Normalized(), Vector3::Zero());
    Vector3 tiny{5e-6f, 0.0f, 0.0f};
    tiny.Normalize();
    EXPECT_EQ(tiny, Vector3::Zero());
    EXPECT_EQ(Vector2::Zero().Normalized(), Vector2::Zero());
    EXPECT_EQ(Vector4::Zero().Normalized(), Vector4::Zero());

    const Vector3 n = Vector3{3.0f, 0.0f, 4.0f}.Normalized();
    EXPECT_TRUE(Near(n, {0.6f, 0.0f, 0.8f}, 1e-6f));
    EXPECT_FLOAT_EQ(n.Magnitude(), 1.0f);
}

TEST(Vector3, AnglesAreInDegreesAndZeroForZeroVectors) {
    struct Case {
        Vector3 from, to;
        float angle;
    };
    const Case cases[] = {
        {Vector3::Forward(), Vector3::Right(), 90.0f},
        {Vector3::Forward(), Vector3::Back(), 180.0f},
        {Vector3::Forward(), Vector3{0.0f, 1.0f, 1.0f}, 45.0f},
        {Vector3::Forward(), Vector3::Forward() * 7.0f, 0.0f},
        {Vector3::Zero(), Vector3::Right(), 0.0f},
        {Vector3::Zero(), Vector3::Zero(), 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.angle, 1e-4f) << c.from << " -> " << c.to;
    }
    // A tiny angle is resolved, not lost in acos rounding.
    EXPECT_NEAR(Vector3::Angle(Vector3::Forward(), Vector3{0.0001f, 0.0f, 1.0f}), 0.0057296f, 1e-5f);
}

TEST(Vector3, SignedAngleIsPositiveForTheTurnThatRotationsMakeAboutTheAxis) {
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::Forward(), Vector3::Right(), Vector3::Up()), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::Forward(), Vector3::Left(), Vector3::Up()), -90.0f, 1e-4f);
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::Forward(), Vector3::Right(), Vector3::Down()), -90.0f, 1e-4f);
    EXPECT_EQ(Vector3::SignedAngle(Vector3::Zero(), Vector3::Right(), Vector3::Up()), 0.0f);
    // Right to up turns counter-clockwise in the 2-D convention.
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::Right(), Vector2::Up()), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::Up(), Vector2::Right()), -90.0f, 1e-4f);
    EXPECT_EQ(Vector2::Angle(Vector2::Zero(), Vector2::Up()), 0.0f);
}

TEST(Vector3, MoveTowardsStopsExactlyOnTheTargetAndNeverOvershoots) {
    const Vector3 target{10.0f, 0.0f, 0.0f};
    Vector3 p = Vector3::Zero();
    int steps = 0;
    while (p != target && steps < 100) {
        const Vector3 next = Vector3::MoveTowards(p, target, 3.0f);
        EXPECT_LE(Vector3::Distance(p, next), 3.0f + 1e-5f);
        EXPECT_LE(next.x, target.x);
        p = next;
        ++steps;
    }
    EXPECT_EQ(p, target);
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(Vector3::MoveTowards(target, target, 1.0f), target);
    EXPECT_EQ(Vector2::MoveTowards(Vector2::Zero(), Vector2::Up(), 5.0f), Vector2::Up());
}

TEST(Vector3, ProjectionsAndReflectionSplitAVectorAboutANormal) {
    const Vector3 v{3.0f, 4.0f, 5.0f};
    EXPECT_TRUE(Near(Vector3::Project(v, Vector3::Up() * 10.0f), {0.0f, 4.0f, 0.0f}));
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane(v, Vector3::Up()), {3.0f, 0.0f, 5.0f}));
    EXPECT_EQ(Vector3::Project(v, Vector3::Zero()), Vector3::Zero());
    EXPECT_TRUE(Near(Vector3::Reflect({1.0f, -1.0f, 0.0f}, Vector3::Up()), {1.0f, 1.0f, 0.0f}));
}

TEST(Vector3, LerpClampsButLerpUnclampedExtrapolates) {
    const Vector3 a{0.0f, 0.0f, 0.0f};
    const Vector3 b{2.0f, 4.0f, 6.0f};
    EXPECT_EQ(Vector3::Lerp(a, b, 0.5f), (Vector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(Vector3::Lerp(a, b, 2.0f), b);
    EXPECT_EQ(Vector3::Lerp(a, b, -1.0f), a);
    EXPECT_EQ(Vector3::LerpUnclamped(a, b, 2.0f), (Vector3{4.0f, 8.0f, 12.0f}));
}

TEST(Vector3, ClampMagnitudeShortensOnlyLongVectors) {
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({0.0f, 0.0f, 10.0f}, 2.0f), {0.0f, 0.0f, 2.0f}));
    EXPECT_EQ(Vector3::ClampMagnitude({0.0f, 1.0f, 0.0f}, 2.0f), (Vector3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(Vector3::ClampMagnitude(Vector3::Zero(), 0.0f), Vector3::Zero());
}

TEST(Vector3, ComponentAccessAndConversionsKeepComponentOrder) {
    Vector3 v{1.0f, 2.0f, 3.0f};
    v[2] = 9.0f;
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(v.z, 9.0f);
    EXPECT_EQ(v.Xy(), (Vector2{1.0f, 2.0f}));
    EXPECT_EQ(Vector3::FromXY({1.0f, 2.0f}, 5.0f), (Vector3{1.0f, 2.0f, 5.0f}));
    EXPECT_EQ(Vector4::FromXYZ(v, 1.0f).Xyz(), v);
    EXPECT_EQ(Vector3::Scale({1.0f, 2.0f, 3.0f}, {2.0f, 3.0f, 4.0f}), (Vector3{2.0f, 6.0f, 12.0f}));
    EXPECT_EQ(2.0f * v, v * 2.0f);
}

TEST(Vector3Int, RoundsHalvesToEvenAndHashesDistinctCells) {
    EXPECT_EQ(Vector3Int::RoundToInt({2.5f, 3.5f, -2.5f}), (Vector3Int{2, 4, -2}));
    EXPECT_EQ(Vector2Int::FloorToInt({-0.5f, 1.5f}), (Vector2Int{-1, 1}));
    EXPECT_EQ(Vector2Int::CeilToInt({-0.5f, 1.5f}), (Vector2Int{0, 2}));
    EXPECT_EQ((Vector2Int{1, 2}) + Vector2Int::Up() * 3, (Vector2Int{1, 5}));

    std::unordered_set<Vector2Int> cells;
    for (int x = -10; x < 10; ++x) {
        for (int y = -10; y < 10; ++y) {
            cells.insert({x, y});
        }
    }
    EXPECT_EQ(cells.size(), 400u);
    EXPECT_EQ(cells.count({-3, 7}), 1u);
}

} // namespace
} // namespace eng
