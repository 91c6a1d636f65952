// The current render system: the one attached last, while it lives.

#include <memory>

#include <gtest/gtest.h>

#include "tests/platform/render/render_fixture.h"

namespace eng {
namespace {

class RenderSystemTest : public testing::RenderTest {};

TEST_F(RenderSystemTest, TheLastAttachedIsCurrentUntilItGoes) {
    EXPECT_EQ(RenderSystem::Current(), &Renderer());
    NullRenderBackend backend;
    {
        auto second = std::make_unique<RenderSystem>(backend);
        EXPECT_EQ(RenderSystem::Current(), &Renderer()) << "not before it is attached";
        second->Attach(World());
        EXPECT_EQ(RenderSystem::Current(), second.get());
        World().RemoveSystem(second.get());
    }
    EXPECT_EQ(RenderSystem::Current(), &Renderer()) << "the one before comes back";
}

} // namespace
} // namespace eng
