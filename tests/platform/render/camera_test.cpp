// Camera projection, screen points and rays.

#include "tests/platform/render/render_fixture.h"

namespace eng::testing {
namespace {

class CameraTest : public RenderTest {
protected:
    void SetUp() override { Input::SetScreenSize({400, 200}); }
};

TEST_F(CameraTest, WorldPointsMapToPixelsWithDepth) {
    Camera* cam = AddCamera({0, 0, -10}, Vector3::Zero(), 90);
    Vector3 center = cam->WorldToScreenPoint(Vector3::Zero());
    EXPECT_NEAR(center.x, 200, 1e-3);
    EXPECT_NEAR(center.y, 100, 1e-3);
    EXPECT_NEAR(center.z, 10, 1e-4);
    // A 90 degree vertical view: the top edge is as far up as the point is deep.
    Vector3 top = cam->WorldToScreenPoint({0, 10, 0});
    EXPECT_NEAR(top.y, 200, 1e-2);
    Vector3 right = cam->WorldToScreenPoint({1, 0, 0});
    EXPECT_GT(right.x, 200) << "+X is to the right of a camera looking along +Z";
}

TEST_F(CameraTest, ScreenPointsRoundTripAndRaysPassThroughThem) {
    Camera* cam = AddCamera({3, 4, -8}, {1, 0, 2}, 50);
    for (Vector3 world : {Vector3{1, 0, 2}, Vector3{-2, 1, 5}, Vector3{4, 3, 0}}) {
        Vector3 s = cam->WorldToScreenPoint(world);
        EXPECT_TRUE(Vector3::Approximately(cam->ScreenToWorldPoint(s), world, 1e-3f));
        Ray ray = cam->ScreenPointToRay({s.x, s.y});
        Vector3 toPoint = world - ray.origin;
        EXPECT_NEAR(Vector3::Dot(toPoint.Normalized(), ray.direction), 1, 1e-4);
    }
}

TEST_F(CameraTest, ProjectionOverrideAndPreRenderHookApply) {
    Camera* cam = AddCamera({0, 0, -10});
    Matrix4x4 wide = Matrix4x4::Perspective(120, 2, 0.1f, 50);
    int calls = 0;
    auto sub = cam->OnPreRender().Subscribe([&](Camera& c) {
        ++calls;
        c.SetProjectionMatrix(wide);
    });
    RenderFrame f = Renderer().BuildFrame({400, 200});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(f.passes[0].projection, wide);
    cam->ResetProjectionMatrix();
    EXPECT_FALSE(cam->HasProjectionOverride());
}

TEST_F(CameraTest, MainPrefersTheTaggedEnabledCamera) {
    Camera* first = AddCamera({0, 0, -1});
    Camera* tagged = AddCamera({0, 0, -2});
    tagged->SceneObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(), tagged);
    tagged->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), first);
}

} // namespace
} // namespace eng::testing
