#include "platform/math/quaternion.h"

#include <gtest/gtest.h>

#include "tests/platform/math/math_test_helpers.h"

namespace eng {
namespace {

TEST(Quaternion, EulerAnglesFollowTheGameConventions) {
    struct Case {
        Vector3 euler;
        Vector3 input;
        Vector3 expected;
        const char* meaning;
    };
    const float s = 0.5f;         // sin 30
    const float c = 0.866025404f; // cos 30
    const Case cases[] = {
        {{0, 90, 0}, Vector3::Forward(), Vector3::Right(), "yaw 90 faces +X"},
        {{0, -90, 0}, Vector3::Forward(), Vector3::Left(), "yaw -90 faces -X"},
        {{0, 180, 0}, Vector3::Forward(), Vector3::Back(), "yaw 180 faces -Z"},
        {{30, 0, 0}, Vector3::Forward(), {0, -s, c}, "positive pitch looks down"},
        {{0, 0, 90}, Vector3::Right(), Vector3::Up(), "positive roll turns right into up"},
        {{0, 0, 0}, {1, 2, 3}, {1, 2, 3}, "zero angles are identity"},
        // Z first, then X, then Y: roll leaves forward alone, pitch tips it down, yaw swings it right.
        {{30, 90, 45}, Vector3::Forward(), {c, -s, 0}, "pitch then yaw"},
        // Roll 90 sends right to up; pitch 90 tips up to forward; yaw 90 swings forward to right.
        {{90, 90, 90}, Vector3::Right(), Vector3::Right(), "order Z, X, Y"},
        {{90, 0, 90}, Vector3::Right(), Vector3::Forward(), "roll before pitch"},
    };
    for (const Case& k : cases) {
        EXPECT_TRUE(Near(Quaternion::Euler(k.euler) * k.input, k.expected)) << k.meaning;
    }
}

TEST(Quaternion, EulerIsTheProductYawTimesPitchTimesRoll) {
    const Quaternion expected = Quaternion::AngleAxis(-70, Vector3::Up()) *
                                Quaternion::AngleAxis(20, Vector3::Right()) *
                                Quaternion::AngleAxis(135, Vector3::Forward());
    EXPECT_TRUE(SameRotation(Quaternion::Euler(20, -70, 135), expected, 1e-4f));
}

TEST(Quaternion, EulerAnglesRoundTripInsideThePitchRange) {
    const Vector3 angles[] = {
        {0, 0, 0},     {10, 20, 30}, {-45, 100, -170}, {89, 45, 10},    {-89, 300, 359},
        {60, 180, 90}, {5, -5, 5},   {-30, 270, 180},  {45, 359.5f, 1}, {80, 0, 270},
        {0, 0, 180},   {0, 180, 0},  {-10, 190, -20},  {33, 123, 213},
    };
    for (const Vector3& a : angles) {
        const Quaternion q = Quaternion::Euler(a);
        const Vector3 e = q.EulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f) << a;
            EXPECT_LT(e[i], 360.0f) << a;
            EXPECT_NEAR(Mathf::DeltaAngle(e[i], a[i]), 0.0f, 2e-3f) << a << " came back as " << e;
        }
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q, 1e-3f)) << a;
    }
}

TEST(Quaternion, EulerAnglesAtGimbalLockStillDescribeTheSameRotation) {
    for (float pitch : {90.0f, -90.0f}) {
        const Quaternion q = Quaternion::Euler(pitch, 40.0f, 25.0f);
        const Vector3 e = q.EulerAngles();
        EXPECT_NEAR(Mathf::DeltaAngle(e.x, pitch), 0.0f, 1e-2f);
        EXPECT_EQ(e.z, 0.0f) << "roll folds into yaw";
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q, 0.05f)) << e;
    }
}

TEST(Quaternion, AngleAxisAndToAngleAxisAreInverse) {
    const Vector3 axis = Vector3{1, 2, -2}.Normalized();
    float degrees = 0.0f;
    Vector3 back;
    Quaternion::AngleAxis(73.0f, axis * 5.0f).ToAngleAxis(degrees, back);
    EXPECT_NEAR(degrees, 73.0f, 1e-3f);
    EXPECT_TRUE(Near(back, axis));

    Quaternion::Identity().ToAngleAxis(degrees, back);
    EXPECT_EQ(degrees, 0.0f);
    EXPECT_EQ(back, Vector3::Right());
    EXPECT_EQ(Quaternion::AngleAxis(45.0f, Vector3::Zero()), Quaternion::Identity());
}

TEST(Quaternion, FromToRotationTurnsFromIntoToEvenForOppositeAndZeroVectors) {
    struct Case {
        Vector3 from, to;
    };
    const Case cases[] = {
        {Vector3::Forward(), Vector3::Right()},
        {{1, 2, 3}, {-3, 0.5f, 2}},
        {Vector3::Up(), {0, 5, 0}},
        {Vector3::Forward(), Vector3::Back()},
        {Vector3::Up(), Vector3::Down()},
        {{1, 1, 0}, {-2, -2, 0}},
        {Vector3::Right(), {-1, 1e-7f, 0}},
        {{0.3f, -0.9f, 0.1f}, {-0.3f, 0.9f, -0.1f}},
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        ASSERT_TRUE(IsFinite(q)) << c.from << " -> " << c.to;
        EXPECT_NEAR(q.Magnitude(), 1.0f, 1e-5f);
        EXPECT_TRUE(Near(q * c.from.Normalized(), c.to.Normalized(), 1e-3f)) << c.from << " -> " << c.to;
    }
    // A horizontal half turn spins about up rather than flipping upside down.
    EXPECT_TRUE(Near(Quaternion::FromToRotation(Vector3::Forward(), Vector3::Back()) * Vector3::Up(), Vector3::Up()));
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::Zero(), Vector3::Up()), Quaternion::Identity());
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::Up(), Vector3::Zero()), Quaternion::Identity());
}

TEST(Quaternion, LookRotationFacesForwardWithUpAsCloseAsPossible) {
    const Vector3 dirs[] = {Vector3::Forward(), Vector3::Right(), Vector3::Back(), {1, 1, 1}, {-3, -2, 0.5f}};
    for (const Vector3& d : dirs) {
        const Quaternion q = Quaternion::LookRotation(d);
        EXPECT_TRUE(Near(q * Vector3::Forward(), d.Normalized())) << d;
        // The rotated up stays in the vertical plane through forward and on the upper side.
        const Vector3 up = q * Vector3::Up();
        EXPECT_NEAR(Vector3::Dot(up, Vector3::Cross(Vector3::Up(), d).Normalized()), 0.0f, 1e-5f) << d;
        EXPECT_GT(up.y, 0.0f) << d;
    }
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::Right()), Quaternion::Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation({0, -1, 1}), Quaternion::Euler(45, 0, 0)));
    // A custom up rolls the frame.
    EXPECT_TRUE(Near(Quaternion::LookRotation(Vector3::Forward(), Vector3::Right()) * Vector3::Up(), Vector3::Right()));
}

TEST(Quaternion, LookRotationNeverReturnsNaNForDegenerateInput) {
    EXPECT_EQ(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity());
    EXPECT_EQ(Quaternion::LookRotation({0, 1e-9f, 0}), Quaternion::Identity()) << "too short to have a direction";
    const Vector3 dirs[] = {Vector3::Up(), Vector3::Down(), {0, 3, 1e-8f}};
    for (const Vector3& d : dirs) {
        const Quaternion q = Quaternion::LookRotation(d);
        ASSERT_TRUE(IsFinite(q)) << d;
        EXPECT_TRUE(Near(q * Vector3::Forward(), d.Normalized(), 1e-4f)) << d;
    }
    const Quaternion zeroUp = Quaternion::LookRotation(Vector3::Right(), Vector3::Zero());
    ASSERT_TRUE(IsFinite(zeroUp));
    EXPECT_TRUE(Near(zeroUp * Vector3::Forward(), Vector3::Right()));
}

TEST(Quaternion, SlerpHitsEndpointsTakesTheShortArcAndSurvivesNearlyEqualInputs) {
    const Quaternion a = Quaternion::Euler(0, 10, 0);
    const Quaternion b = Quaternion::Euler(0, 100, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.0f), a, 1e-3f));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 1.0f), b, 1e-3f));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 55, 0), 1e-3f));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 7.0f), b, 1e-3f)) << "t is clamped";
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 190, 0), 1e-2f));

    // b negated is the same rotation: the path must not go the long way round.
    const Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, negB, 0.5f), Quaternion::Euler(0, 55, 0), 1e-3f));

    const Quaternion c = Quaternion::Euler(0, 10.00001f, 0);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        const Quaternion s = Quaternion::Slerp(a, c, t);
        ASSERT_TRUE(IsFinite(s));
        EXPECT_TRUE(SameRotation(s, a, 1e-3f));
    }
    EXPECT_TRUE(IsFinite(Quaternion::Slerp(a, a, 0.5f)));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 1.0f), b, 1e-3f));
    EXPECT_NEAR(Quaternion::Lerp(a, b, 0.4f).Magnitude(), 1.0f, 1e-5f);
}

TEST(Quaternion, RotateTowardsStepsByAtMostTheGivenAngle) {
    const Quaternion from = Quaternion::Identity();
    const Quaternion to = Quaternion::Euler(0, 90, 0);
    const Quaternion step = Quaternion::RotateTowards(from, to, 30.0f);
    EXPECT_NEAR(Quaternion::Angle(from, step), 30.0f, 1e-3f);
    EXPECT_TRUE(SameRotation(step, Quaternion::Euler(0, 30, 0), 1e-3f));
    EXPECT_EQ(Quaternion::RotateTowards(from, to, 120.0f), to);
    EXPECT_EQ(Quaternion::RotateTowards(to, to, 5.0f), to);
}

TEST(Quaternion, AngleInverseAndProductsComposeRotations) {
    const Quaternion a = Quaternion::Euler(10, 20, 30);
    const Quaternion b = Quaternion::Euler(-40, 75, 5);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), Quaternion::Euler(0, 0, 120)), 120.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), Quaternion::Euler(0, 0, 270)), 90.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(a, a), 0.0f, 1e-3f);
    EXPECT_TRUE(SameRotation(a * Quaternion::Inverse(a), Quaternion::Identity(), 1e-3f));

    const Vector3 v{1, -2, 0.5f};
    EXPECT_TRUE(Near((a * b) * v, a * (b * v))) << "b acts first";
    EXPECT_TRUE(Near(Quaternion::Inverse(a) * (a * v), v));
    EXPECT_NEAR((a * v).Magnitude(), v.Magnitude(), 1e-5f);
    EXPECT_EQ(Quaternion::Inverse((Quaternion{0, 0, 0, 0})), Quaternion::Identity());
    EXPECT_EQ((Quaternion{0, 0, 0, 0}).Normalized(), Quaternion::Identity());
}

TEST(Quaternion, EqualityComparesRotationsNotSigns) {
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    EXPECT_EQ(q, (Quaternion{-q.x, -q.y, -q.z, -q.w}));
    EXPECT_NE(q, Quaternion::Euler(10, 21, 30));
    EXPECT_TRUE(Quaternion::ApproximatelyEqual(q, Quaternion::Euler(10, 20, 30.0005f)));
    EXPECT_FALSE(Quaternion::ApproximatelyEqual(q, Quaternion::Euler(10, 20, 30.1f)));
    EXPECT_TRUE(Quaternion::ApproximatelyEqual(q, Quaternion::Euler(10, 20, 30.1f), 0.2f));
    EXPECT_EQ(Quaternion{}, Quaternion::Identity());
}

} // namespace
} // namespace eng
