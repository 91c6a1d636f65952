// What the render system hands to the back end: grouping, ordering and filtering of draws, checked on
// the null back end (no GL), which counts exactly the calls the GL back end would issue.

#include "tests/platform/render/render_fixture.h"

namespace eng::testing {
namespace {

class DrawOrderTest : public RenderTest {};

std::vector<const MeshBatch*> MeshBatches(const ViewPass& pass) {
    std::vector<const MeshBatch*> out;
    for (const DrawItem& d : pass.draws) {
        if (const auto* m = std::get_if<MeshBatch>(&d)) {
            out.push_back(m);
        }
    }
    return out;
}

// Paints one marker batch into world and screen passes.
class MarkerPainter final : public CanvasPainter {
public:
    void PaintWorld(const CameraView&, std::vector<DrawItem>& out) override { out.emplace_back(Marker(1)); }
    void PaintScreen(Vector2, std::vector<DrawItem>& out) override { out.emplace_back(Marker(2)); }
    static GeometryBatch Marker(float id) {
        GeometryBatch g;
        GeometryVertex v{{id, 0, 0}, {0, 0}, Color::White()};
        g.AddQuad(v, v, v, v);
        return g;
    }
};

TEST_F(DrawOrderTest, RepeatedMeshesWithOneMaterialShareOneInstancedCall) {
    AddCamera({0, 5, -20});
    auto red = std::make_shared<Material>(ShaderKind::Lit);
    auto blue = std::make_shared<Material>(ShaderKind::Lit);
    blue->SetColor(Color::Blue());
    for (int i = 0; i < 30; ++i) {
        const int column = i % 6, row = i / 6; // a 6-wide grid
        AddMesh(i % 2 == 0 ? PrimitiveType::Cube : PrimitiveType::Sphere, i % 3 == 0 ? blue : red,
                {static_cast<float>(column) - 3, static_cast<float>(row) - 2, 0});
    }
    RenderFrame f = Renderer().BuildFrame({540, 960});
    ASSERT_EQ(f.passes.size(), 1u);
    // Colour travels per instance, so two materials differing only in colour still batch: one call
    // per mesh.
    auto batches = MeshBatches(f.passes[0]);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0]->instances.size() + batches[1]->instances.size(), 30u);
    RenderStats s = CountDraws(f);
    EXPECT_EQ(s.drawCalls, 2);
    EXPECT_EQ(s.instances, 30);
}

TEST_F(DrawOrderTest, BlendedDrawsFollowOpaqueOnesFarthestFirst) {
    AddCamera({0, 0, -10}, {0, 0, 0});
    auto glass = std::make_shared<Material>(ShaderKind::Transparent);
    SceneObject* nearGlass = AddMesh(PrimitiveType::Quad, glass, {0, 0, -5});
    SceneObject* farGlass = AddMesh(PrimitiveType::Quad, glass, {0, 0, 5});
    AddMesh(PrimitiveType::Cube, std::make_shared<Material>(ShaderKind::Lit), {0, 0, 0});
    // Far and near are neighbours in the sorted order and share a mesh and state: one call, with the
    // far instance first.
    RenderFrame f = Renderer().BuildFrame({100, 100});
    auto batches = MeshBatches(f.passes[0]);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0]->state.shader, ShaderKind::Lit);
    ASSERT_EQ(batches[1]->instances.size(), 2u);
    EXPECT_FLOAT_EQ(batches[1]->instances[0].model.GetPosition().z, farGlass->Transform().Position().z);
    EXPECT_FLOAT_EQ(batches[1]->instances[1].model.GetPosition().z, nearGlass->Transform().Position().z);
}

TEST_F(DrawOrderTest, PassesRunCamerasThenScreenCanvasesThenTheOverlay) {
    Camera* late = AddCamera({0, 0, -10});
    late->depth = 5;
    late->clearFlags = CameraClearFlags::DepthOnly;
    Camera* early = AddCamera({0, 0, -10});
    early->depth = -1;
    MarkerPainter painter;
    Renderer().AddPainter(&painter);
    AddMesh(PrimitiveType::Cube, std::make_shared<Material>(ShaderKind::Lit));
    Renderer().DrawOverlayRect({0, 0, 10, 10}, Color::Black());
    RenderFrame f = Renderer().BuildFrame({100, 100});
    Renderer().RemovePainter(&painter);
    ASSERT_EQ(f.passes.size(), 4u);
    EXPECT_EQ(f.passes[0].clear, CameraClearFlags::SolidColor) << "the depth -1 camera renders first";
    EXPECT_EQ(f.passes[1].clear, CameraClearFlags::DepthOnly);
    EXPECT_EQ(f.passes[2].kind, PassKind::ScreenCanvas);
    EXPECT_EQ(f.passes[3].kind, PassKind::Overlay);
    // World canvases close each camera pass, after its meshes.
    const auto& last = f.passes[0].draws.back();
    ASSERT_TRUE(std::holds_alternative<GeometryBatch>(last));
    EXPECT_FLOAT_EQ(std::get<GeometryBatch>(last).vertices[0].position.x, 1);
}

TEST_F(DrawOrderTest, HiddenAndFilteredRenderersAreNotDrawn) {
    Camera* cam = AddCamera({0, 0, -10});
    cam->cullingMask = LayerMask{~(1u << Layers::UI)};
    auto m = std::make_shared<Material>(ShaderKind::Lit);
    SceneObject* inactive = AddMesh(PrimitiveType::Cube, m);
    inactive->SetActive(false);
    AddMesh(PrimitiveType::Cube, m)->GetComponent<MeshRenderer>()->SetEnabled(false);
    AddMesh(PrimitiveType::Cube, m)->SetLayer(Layers::UI);
    SceneObject* destroyed = AddMesh(PrimitiveType::Cube, m);
    World().Destroy(destroyed);
    Step();
    AddMesh(PrimitiveType::Sphere, m);
    RenderFrame f = Renderer().BuildFrame({100, 100});
    auto batches = MeshBatches(f.passes[0]);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0]->mesh->name, "Sphere");
}

TEST_F(DrawOrderTest, MeshesOutsideTheViewVolumeAreCulled) {
    AddCamera({0, 0, -10}, {0, 0, 0}, 60);
    auto m = std::make_shared<Material>(ShaderKind::Lit);
    AddMesh(PrimitiveType::Cube, m, {0, 0, -12});  // behind the camera
    AddMesh(PrimitiveType::Cube, m, {40, 0, 0});   // far to the right
    AddMesh(PrimitiveType::Cube, m, {0, 0, 2000}); // past the far plane
    AddMesh(PrimitiveType::Cube, m, {6.2f, 0, 0}); // off screen, but its corner pokes in
    AddMesh(PrimitiveType::Cube, m, {0, 0, 0});
    RenderFrame f = Renderer().BuildFrame({100, 100});
    auto batches = MeshBatches(f.passes[0]);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0]->instances.size(), 2u);
}

TEST_F(DrawOrderTest, NullBackendCountsTheFrameItWasGiven) {
    AddCamera({0, 0, -10});
    AddMesh(PrimitiveType::Cube, std::make_shared<Material>(ShaderKind::Lit));
    AddMesh(PrimitiveType::Sphere, std::make_shared<Material>(ShaderKind::Unlit));
    Step();
    EXPECT_EQ(Renderer().Stats().drawCalls, 2);
    EXPECT_EQ(Renderer().Stats().triangles, 12 + 24 * 16 * 2);
    EXPECT_EQ(Renderer().FramesRendered(), 1);
    EXPECT_FALSE(Renderer().Capture({10, 10})) << "the null back end makes no pictures";
}

TEST_F(DrawOrderTest, BlobShadowsSitOnTheShadowPlaneBeforeBlendedDraws) {
    AddCamera({0, 5, -10});
    SceneObject* robot = AddMesh(PrimitiveType::Capsule, std::make_shared<Material>(ShaderKind::Lit), {2, 1, 3});
    robot->GetComponent<MeshRenderer>()->blobShadowRadius = 0.5f;
    AddMesh(PrimitiveType::Quad, std::make_shared<Material>(ShaderKind::Transparent), {0, 1, 0});
    RenderFrame f = Renderer().BuildFrame({100, 100});
    const auto& draws = f.passes[0].draws;
    ASSERT_EQ(draws.size(), 3u);
    ASSERT_TRUE(std::holds_alternative<GeometryBatch>(draws[1]));
    const auto& shadow = std::get<GeometryBatch>(draws[1]);
    ASSERT_EQ(shadow.vertices.size(), 4u);
    Vector3 c = (shadow.vertices[0].position + shadow.vertices[2].position) * 0.5f;
    EXPECT_NEAR(c.x, 2, 1e-4);
    EXPECT_NEAR(c.y, 0.01f, 1e-4);
    EXPECT_NEAR(c.z, 3, 1e-4);
}

} // namespace
} // namespace eng::testing
