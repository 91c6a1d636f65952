#include <gtest/gtest.h>

#include "platform/core/layers.h"
#include "platform/physics/collision_matrix.h"
#include "platform/testing/world_fixture.h"

namespace eng {
namespace {

class CollisionMatrixData : public eng::testing::WorldTest {
protected:
    CollisionMatrixData() {
        Layers::SetName(8, "Player");
        Layers::SetName(9, "Enemy");
    }
};

TEST_F(CollisionMatrixData, IgnoredPairsAreSymmetricAndOthersCollide) {
    auto m = CollisionMatrix::Parse(R"({"ignore": [["Player", "Enemy"], [9, 9]]})");
    ASSERT_TRUE(m) << m.Message();
    EXPECT_FALSE(m->ShouldCollide(8, 9));
    EXPECT_FALSE(m->ShouldCollide(9, 8));
    EXPECT_FALSE(m->ShouldCollide(9, 9));
    EXPECT_TRUE(m->ShouldCollide(8, 8));
    EXPECT_TRUE(m->ShouldCollide(0, 9));
    EXPECT_EQ(m->Row(9), 0xFFFFFFFFu & ~(1u << 8) & ~(1u << 9));
}

TEST_F(CollisionMatrixData, BadDataIsRefusedWithALocatedMessage) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"([])", "expected an object"},
        {R"({"ignore": 3})", "must be an array"},
        {R"({"ignore": [["Player"]]})", "ignore[0]: expected a pair"},
        {R"({"ignore": [["Player", "Nobody"]]})", "ignore[0]: unknown layer \"Nobody\""},
        {R"({"ignore": [[0, 1], [0, 32]]})", "ignore[1]: layer index 32"},
        {R"({"ignore": [[0, true]]})", "expected a layer name or index"},
        {R"({"ignore": [)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto m = CollisionMatrix::Parse(c.json);
        ASSERT_FALSE(m);
        EXPECT_NE(m.Message().find(c.message), std::string::npos) << m.Message();
    }
}

} // namespace
} // namespace eng
