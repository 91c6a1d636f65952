#include "platform/math/random.h"

#include <array>
#include <limits>

#include <gtest/gtest.h>

#include "tests/platform/math/math_test_helpers.h"

namespace eng {
namespace {

TEST(Random, SeedReplaysAPinnedGoldenSequence) {
    // These values pin the algorithm: a change of generator, seeding or word order fails here and
    // would change every seeded level, drop and effect in the game.
    std::uint64_t state = 0;
    EXPECT_EQ(SplitMix64(state), 0xE220A8397B1DCDAFull) << "published first output of splitmix64 for seed 0";

    const std::array<std::uint32_t, 8> golden = {0x89F4BEFDu, 0x94E95A78u, 0x7A8293BCu, 0xF0F3CCF8u,
                                                 0x4B9122D4u, 0x1E0A0912u, 0x56075C69u, 0xCD7786E3u};
    Random rng(12345);
    for (std::uint32_t expected : golden) {
        EXPECT_EQ(rng.NextUInt32(), expected);
    }
    rng.Seed(12345);
    EXPECT_EQ(rng.NextUInt32(), golden[0]) << "Seed restarts the sequence";

    Random mapped(7);
    EXPECT_FLOAT_EQ(mapped.Value(), 0.419350535f);
    EXPECT_FLOAT_EQ(mapped.Value(), 0.361894697f);
    EXPECT_FLOAT_EQ(mapped.Value(), 0.696815789f);
    EXPECT_FLOAT_EQ(mapped.Value(), 0.835624695f);
    const int ranges[] = {3, 0, 7, -3, -2, 1};
    for (int expected : ranges) {
        EXPECT_EQ(mapped.Range(-3, 10), expected);
    }
}

TEST(Random, DifferentSeedsGiveDifferentSequences) {
    Random a(1);
    Random b(2);
    int same = 0;
    for (int i = 0; i < 64; ++i) {
        same += a.NextUInt32() == b.NextUInt32() ? 1 : 0;
    }
    EXPECT_LT(same, 2);
}

TEST(Random, IntRangeStaysInBoundsAndReturnsMinForEmptyRanges) {
    Random rng(99);
    struct Case {
        int min, max;
    };
    const Case cases[] = {{0, 3}, {-5, 5}, {7, 8}, {-2147483647 - 1, 2147483647}, {1000000, 1000007}};
    for (const Case& c : cases) {
        for (int i = 0; i < 2000; ++i) {
            const int v = rng.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
        }
    }
    EXPECT_EQ(rng.Range(5, 5), 5);
    EXPECT_EQ(rng.Range(5, 2), 5);
    EXPECT_EQ(rng.Range(std::numeric_limits<int>::max(), std::numeric_limits<int>::min()),
              std::numeric_limits<int>::max());
}

TEST(Random, IntRangeCoversEveryValueEvenly) {
    Random rng(2024);
    std::array<int, 6> counts{};
    const int draws = 60000;
    for (int i = 0; i < draws; ++i) {
        ++counts[static_cast<std::size_t>(rng.Range(0, 6))];
    }
    const int expected = draws / 6; // 60000 splits evenly
    for (int c : counts) {
        EXPECT_NEAR(c, expected, 400); // about four standard deviations
    }
}

TEST(Random, FloatValuesIncludeBothEndsAndStayInside) {
    Random rng(5);
    float lo = 1.0f;
    float hi = 0.0f;
    for (int i = 0; i < 20000; ++i) {
        const float v = rng.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = Mathf::Min(lo, v);
        hi = Mathf::Max(hi, v);
        const float r = rng.Range(-2.5f, 4.0f);
        ASSERT_GE(r, -2.5f);
        ASSERT_LE(r, 4.0f);
    }
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
    EXPECT_EQ(rng.Range(3.0f, 3.0f), 3.0f);
}

TEST(Random, ShapesLieInsideOrOnTheirUnitSurfaces) {
    Random rng(77);
    Vector3 sum = Vector3::Zero();
    for (int i = 0; i < 2000; ++i) {
        ASSERT_LE(rng.InsideUnitCircle().SqrMagnitude(), 1.0f);
        ASSERT_LE(rng.InsideUnitSphere().SqrMagnitude(), 1.0f);
        const Vector3 on = rng.OnUnitSphere();
        ASSERT_NEAR(on.Magnitude(), 1.0f, 1e-5f);
        sum += on;
        const Quaternion q = rng.RotationUniform();
        ASSERT_NEAR(q.Magnitude(), 1.0f, 1e-5f);
    }
    // Uniform directions average out near the centre.
    EXPECT_LT((sum / 2000.0f).Magnitude(), 0.1f);
}

TEST(Random, GlobalInstanceIsReseededByInitGlobal) {
    Random::InitGlobal(42);
    const std::uint32_t first = Random::Global().NextUInt32();
    const int pick = Random::Global().Range(0, 3);
    Random::InitGlobal(42);
    EXPECT_EQ(Random::Global().NextUInt32(), first);
    EXPECT_EQ(Random::Global().Range(0, 3), pick);
    EXPECT_EQ(Random(42).NextUInt32(), first);
}

} // namespace
} // namespace eng
