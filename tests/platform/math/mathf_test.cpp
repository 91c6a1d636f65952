#include "platform/math/mathf.h"

#include <cmath>

#include <gtest/gtest.h>

namespace eng {
namespace {

TEST(Mathf, RoundToIntSendsHalvesToTheEvenNeighbour) {
    struct Case {
        float in;
        int out;
    };
    const Case cases[] = {
        {0.5f, 0},   {1.5f, 2},  {2.5f, 2},  {3.5f, 4},    {-0.5f, 0}, {-1.5f, -2},
        {-2.5f, -2}, {2.49f, 2}, {2.51f, 3}, {-2.51f, -3}, {0.0f, 0},  {7.0f, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.out) << c.in;
        EXPECT_EQ(Mathf::Round(c.in), static_cast<float>(c.out)) << c.in;
    }
}

TEST(Mathf, IntConversionsSaturateInsteadOfOverflowing) {
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
    EXPECT_EQ(Mathf::FloorToInt(3e10f), std::numeric_limits<int>::max());
    EXPECT_EQ(Mathf::CeilToInt(-3e10f), std::numeric_limits<int>::min());
    EXPECT_EQ(Mathf::RoundToInt(Mathf::Infinity), std::numeric_limits<int>::max());
    EXPECT_EQ(Mathf::RoundToInt(std::nanf("")), 0);
}

TEST(Mathf, DeltaAngleIsTheShortestSignedTurnInHalfOpenRange) {
    struct Case {
        float current, target, delta;
    };
    const Case cases[] = {
        {10.0f, 350.0f, -20.0f}, {350.0f, 10.0f, 20.0f}, {0.0f, 180.0f, 180.0f},  {180.0f, 0.0f, 180.0f},
        {0.0f, -180.0f, 180.0f}, {0.0f, 720.0f, 0.0f},   {-90.0f, 90.0f, 180.0f}, {0.0f, 181.0f, -179.0f},
        {45.0f, 45.0f, 0.0f},    {0.0f, -1e-7f, -1e-7f},
    };
    for (const Case& c : cases) {
        const float d = Mathf::DeltaAngle(c.current, c.target);
        EXPECT_NEAR(d, c.delta, 1e-4f) << c.current << " -> " << c.target;
        EXPECT_GT(d, -180.0f);
        EXPECT_LE(d, 180.0f);
    }
}

TEST(Mathf, LerpAngleTakesTheShortArcWithoutWrappingTheResult) {
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(10.0f, 350.0f, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(0.0f, 90.0f, 0.5f), 45.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(0.0f, 270.0f, 0.5f), -45.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(0.0f, 90.0f, 2.0f), 90.0f);
}

TEST(Mathf, MoveTowardsReachesTargetExactlyWithoutOvershoot) {
    EXPECT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 4.0f), 4.0f);
    EXPECT_EQ(Mathf::MoveTowards(8.0f, 10.0f, 4.0f), 10.0f);
    EXPECT_EQ(Mathf::MoveTowards(10.0f, 0.0f, 4.0f), 6.0f);
    EXPECT_EQ(Mathf::MoveTowards(1.0f, 0.0f, 4.0f), 0.0f);
    // Turning from 350 to 10 goes up through 360 and lands on the target value itself.
    EXPECT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f);
    EXPECT_EQ(Mathf::MoveTowardsAngle(355.0f, 10.0f, 50.0f), 10.0f);
    EXPECT_EQ(Mathf::MoveTowardsAngle(10.0f, 350.0f, 5.0f), 5.0f);
}

TEST(Mathf, RepeatAndPingPongStayInRangeForNegativeInputs) {
    EXPECT_FLOAT_EQ(Mathf::Repeat(370.0f, 360.0f), 10.0f);
    EXPECT_FLOAT_EQ(Mathf::Repeat(-10.0f, 360.0f), 350.0f);
    EXPECT_EQ(Mathf::Repeat(-1e-9f, 360.0f), 0.0f);
    EXPECT_EQ(Mathf::Repeat(5.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::PingPong(1.5f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(Mathf::PingPong(2.25f, 1.0f), 0.25f);
    EXPECT_FLOAT_EQ(Mathf::PingPong(-0.25f, 1.0f), 0.25f);
}

TEST(Mathf, InterpolationHelpersClampAndHandleEqualEnds) {
    EXPECT_EQ(Mathf::Lerp(2.0f, 4.0f, 1.5f), 4.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(2.0f, 4.0f, 1.5f), 5.0f);
    EXPECT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 3.0f), 0.5f);
    EXPECT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 9.0f), 1.0f);
    EXPECT_EQ(Mathf::InverseLerp(3.0f, 3.0f, 3.0f), 0.0f);
    EXPECT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 0.5f), 5.0f);
    EXPECT_NEAR(Mathf::SmoothStep(0.0f, 10.0f, 0.25f), 1.5625f, 1e-6f);
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.1f), -1.0f);
}

TEST(Mathf, SmoothDampConvergesWithoutOvershootAndRespectsMaxSpeed) {
    float value = 0.0f;
    float velocity = 0.0f;
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 240; ++i) {
        const float previous = value;
        value = Mathf::SmoothDamp(value, 10.0f, velocity, 0.3f, Mathf::Infinity, dt);
        EXPECT_LE(value, 10.0f);
        EXPECT_GE(value, previous);
    }
    EXPECT_NEAR(value, 10.0f, 1e-3f);

    float capped = 0.0f;
    float cappedVelocity = 0.0f;
    for (int i = 0; i < 30; ++i) {
        const float previous = capped;
        capped = Mathf::SmoothDamp(capped, 100.0f, cappedVelocity, 0.1f, 5.0f, dt);
        EXPECT_LE((capped - previous) / dt, 5.0f + 1e-3f);
    }

    float still = 3.0f;
    float stillVelocity = 1.0f;
    EXPECT_EQ(Mathf::SmoothDamp(still, 10.0f, stillVelocity, 0.3f, 0.0f), 3.0f);
}

TEST(Mathf, SmoothDampAngleApproachesTheShortWayRound) {
    float angle = 350.0f;
    float velocity = 0.0f;
    for (int i = 0; i < 300; ++i) {
        angle = Mathf::SmoothDampAngle(angle, 10.0f, velocity, 0.2f, Mathf::Infinity, 1.0f / 60.0f);
        EXPECT_GE(angle, 350.0f - 1e-3f);
    }
    EXPECT_NEAR(Mathf::DeltaAngle(angle, 10.0f), 0.0f, 1e-2f);
}

TEST(Mathf, PowerOfTwoHelpersPickTheNearestPower) {
    EXPECT_EQ(Mathf::NextPowerOfTwo(0), 1);
    EXPECT_EQ(Mathf::NextPowerOfTwo(5), 8);
    EXPECT_EQ(Mathf::NextPowerOfTwo(64), 64);
    EXPECT_EQ(Mathf::ClosestPowerOfTwo(5), 4);
    EXPECT_EQ(Mathf::ClosestPowerOfTwo(7), 8);
    EXPECT_EQ(Mathf::ClosestPowerOfTwo(6), 8);
    EXPECT_EQ(Mathf::ClosestPowerOfTwo(1), 1);
    EXPECT_TRUE(Mathf::IsPowerOfTwo(1024));
    EXPECT_FALSE(Mathf::IsPowerOfTwo(0));
    EXPECT_FALSE(Mathf::IsPowerOfTwo(12));
}

TEST(Mathf, ApproximatelyToleratesRoundingButNotRealDifferences) {
    EXPECT_TRUE(Mathf::Approximately(0.1f + 0.2f, 0.3f));
    EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-4f));
}

TEST(Mathf, PerlinNoiseIsInRangeSmoothAndHalfOnTheLattice) {
    float lo = 1.0f;
    float hi = 0.0f;
    for (int i = -200; i < 200; ++i) {
        for (int j = -50; j < 50; ++j) {
            const float x = static_cast<float>(i) * 0.137f;
            const float y = static_cast<float>(j) * 0.291f;
            const float n = Mathf::PerlinNoise(x, y);
            ASSERT_GE(n, 0.0f);
            ASSERT_LE(n, 1.0f);
            lo = Mathf::Min(lo, n);
            hi = Mathf::Max(hi, n);
            // Continuity: a small step moves the value only a little.
            EXPECT_LT(std::fabs(Mathf::PerlinNoise(x + 1e-3f, y) - n), 0.01f);
        }
    }
    // The noise actually varies over a good part of its range.
    EXPECT_LT(lo, 0.2f);
    EXPECT_GT(hi, 0.8f);

    for (int i = -3; i <= 3; ++i) {
        EXPECT_EQ(Mathf::PerlinNoise(static_cast<float>(i), static_cast<float>(2 * i)), 0.5f);
    }
    EXPECT_EQ(Mathf::PerlinNoise(1e30f, -1e30f), 0.5f);
    EXPECT_EQ(Mathf::PerlinNoise(Mathf::Infinity, 0.0f), 0.5f);
}

TEST(Mathf, PerlinNoiseRepeatsPinnedValues) {
    // Pinned outputs: a change to the lattice hash, gradients or fade curve shows up here.
    struct Case {
        float x, y, value;
    };
    const Case cases[] = {
        {0.3f, 0.7f, 0.595757008f},
        {3.25f, -7.75f, 0.523200035f},
        {-12.6f, 4.1f, 0.547528207f},
        {100.3f, 200.7f, 0.401974142f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Mathf::PerlinNoise(c.x, c.y), c.value, 1e-6f) << c.x << ", " << c.y;
    }
}

} // namespace
} // namespace eng
