// Pixel probes on offscreen captures. Probes sit at the centres of regions, away from edges, so a
// driver's rounding cannot move them across a boundary.

#include <filesystem>

#include "platform/render/texture.h"
#include "platform/storage/files.h"
#include "tests/platform/render/render_fixture.h"

namespace eng::testing {
namespace {

using PixelTest = GlRenderTest;

std::shared_ptr<Material> Solid(ShaderKind shader, Color c) {
    auto m = std::make_shared<Material>(shader);
    m->SetColor(c);
    return m;
}

int Brightness(Color32 c) {
    return c.r + c.g + c.b;
}

TEST_F(PixelTest, LitCubeFrontFaceIsLitAndItsSideDarker) {
    // Camera in front of the cube and to its right, so both the front (-Z) and the right (+X) faces
    // show; the light travels straight along +Z, onto the front face only.
    AddCamera({1.6f, 0.0f, -2.6f});
    AddLight(Vector3::Forward());
    RenderSettings::SetAmbientLight({0.2f, 0.2f, 0.2f, 1});
    AddMesh(PrimitiveType::Cube, Solid(ShaderKind::Lit, Color::White()));
    auto img = Renderer().Capture({200, 200});
    ASSERT_TRUE(img) << img.Message();

    Camera* cam = Camera::Main();
    cam->SetTargetSizeOverride(Vector2{200, 200});
    Vector3 front = cam->WorldToScreenPoint({-0.1f, 0.0f, -0.5f});
    Vector3 side = cam->WorldToScreenPoint({0.5f, 0.0f, 0.1f});
    cam->SetTargetSizeOverride(std::nullopt);
    Color32 f = img->At(static_cast<int>(front.x), static_cast<int>(front.y));
    Color32 s = img->At(static_cast<int>(side.x), static_cast<int>(side.y));
    EXPECT_GT(Brightness(f), 600) << "front face should be nearly fully lit";
    EXPECT_LT(Brightness(s), 250) << "side face gets ambient only";
    EXPECT_GT(Brightness(s), 60) << "side face still shows the ambient light";
    EXPECT_EQ(Brightness(img->At(5, 5)), 0) << "background is the black clear colour";
}

TEST_F(PixelTest, AlphaBlendedQuadMixesWithWhatIsBehind) {
    AddCamera({0, 0, -3});
    AddMesh(PrimitiveType::Quad, Solid(ShaderKind::Unlit, Color::Red()), {0, 0, 1}, {4, 4, 1});
    AddMesh(PrimitiveType::Quad, Solid(ShaderKind::Transparent, {0, 0, 1, 0.5f}), {0, 0, 0}, {1, 1, 1});
    auto img = Renderer().Capture({100, 100});
    ASSERT_TRUE(img) << img.Message();
    Color32 mixed = img->At(50, 50);
    EXPECT_NEAR(mixed.r, 128, 6);
    EXPECT_NEAR(mixed.b, 128, 6);
    Color32 behind = img->At(10, 50);
    EXPECT_GT(behind.r, 245);
    EXPECT_LT(behind.b, 10);
}

TEST_F(PixelTest, TransparentDrawsFarthestFirstWhateverTheirCreationOrder) {
    AddCamera({0, 0, -3});
    // Near green created first, far red second: drawn in creation order the red would cover.
    AddMesh(PrimitiveType::Quad, Solid(ShaderKind::Transparent, {0, 1, 0, 0.75f}), {0, 0, 0});
    AddMesh(PrimitiveType::Quad, Solid(ShaderKind::Transparent, {1, 0, 0, 0.75f}), {0, 0, 1}, {3, 3, 1});
    auto img = Renderer().Capture({100, 100});
    ASSERT_TRUE(img) << img.Message();
    Color32 c = img->At(50, 50);
    EXPECT_GT(c.g, c.r) << "the near green quad must end on top";
}

TEST_F(PixelTest, PerRendererColourLeavesTheSharedMaterialAlone) {
    AddCamera({0, 0, -3});
    auto shared = Solid(ShaderKind::Unlit, Color::White());
    SceneObject* left = AddMesh(PrimitiveType::Quad, shared, {-0.6f, 0, 0});
    AddMesh(PrimitiveType::Quad, shared, {0.6f, 0, 0});
    left->GetComponent<MeshRenderer>()->SetColor(Color::Green());
    auto img = Renderer().Capture({200, 100});
    ASSERT_TRUE(img) << img.Message();
    Camera* cam = Camera::Main();
    cam->SetTargetSizeOverride(Vector2{200, 100});
    Vector3 l = cam->WorldToScreenPoint({-0.6f, 0, 0});
    Vector3 r = cam->WorldToScreenPoint({0.6f, 0, 0});
    cam->SetTargetSizeOverride(std::nullopt);
    Color32 lc = img->At(static_cast<int>(l.x), static_cast<int>(l.y));
    Color32 rc = img->At(static_cast<int>(r.x), static_cast<int>(r.y));
    EXPECT_LT(lc.r, 10);
    EXPECT_GT(lc.g, 245);
    EXPECT_GT(rc.r, 245) << "the other renderer keeps the shared white";
    EXPECT_EQ(shared->Color(), Color::White());
}

TEST_F(PixelTest, WrittenTexturePixelsShowAfterApply) {
    AddCamera({0, 0, -1.2f}, Vector3::Zero(), 60);
    auto tex = std::make_shared<Texture2D>(2, 2, Color32{255, 255, 255, 255}, TextureSettings{FilterMode::Point});
    auto m = std::make_shared<Material>(ShaderKind::Unlit);
    m->SetMainTexture(tex);
    AddMesh(PrimitiveType::Quad, m);
    ASSERT_TRUE(Renderer().Capture({100, 100}));
    tex->SetPixel(0, 0, Color32{255, 0, 0, 255}); // bottom-left texel
    tex->Apply();
    auto img = Renderer().Capture({100, 100});
    ASSERT_TRUE(img) << img.Message();
    Camera* cam = Camera::Main();
    cam->SetTargetSizeOverride(Vector2{100, 100});
    Vector3 bl = cam->WorldToScreenPoint({-0.25f, -0.25f, 0});
    Vector3 tr = cam->WorldToScreenPoint({0.25f, 0.25f, 0});
    cam->SetTargetSizeOverride(std::nullopt);
    EXPECT_LT(img->At(static_cast<int>(bl.x), static_cast<int>(bl.y)).g, 10);
    EXPECT_GT(img->At(static_cast<int>(tr.x), static_cast<int>(tr.y)).g, 245);
}

TEST_F(PixelTest, ConeMaterialFadesAlongV) {
    AddCamera({0, 5, 0}, Vector3::Zero());
    Camera::Main()->Transform().SetRotation(Quaternion::Euler(90, 0, 0));
    auto mesh = std::make_shared<Mesh>();
    Primitives::BuildViewCone(*mesh, 60, 4, 16);
    SceneObject* o = World().CreateObject("Cone");
    o->Transform().SetPosition({0, 0, -2});
    o->AddComponent<MeshFilter>()->mesh = mesh;
    o->AddComponent<MeshRenderer>()->SetSharedMaterial(Solid(ShaderKind::Cone, Color::White()));
    auto img = Renderer().Capture({100, 100});
    ASSERT_TRUE(img) << img.Message();
    Camera* cam = Camera::Main();
    cam->SetTargetSizeOverride(Vector2{100, 100});
    Vector3 nearApex = cam->WorldToScreenPoint({0, 0, -1.6f});
    Vector3 nearRim = cam->WorldToScreenPoint({0, 0, 1.6f});
    cam->SetTargetSizeOverride(std::nullopt);
    int a = Brightness(img->At(static_cast<int>(nearApex.x), static_cast<int>(nearApex.y)));
    int b = Brightness(img->At(static_cast<int>(nearRim.x), static_cast<int>(nearRim.y)));
    EXPECT_GT(a, 450);
    EXPECT_LT(b, 150);
}

TEST_F(PixelTest, EachCameraClearsOnlyItsViewportAndUncoveredPixelsStayBlack) {
    Camera* first = AddCamera({0, 0, -3});
    first->backgroundColor = Color::Green();
    first->rect = {0, 0, 0.5f, 1};
    auto half = Renderer().Capture({100, 100});
    ASSERT_TRUE(half) << half.Message();
    EXPECT_GT(half->At(25, 50).g, 245);
    EXPECT_EQ(Brightness(half->At(75, 50)), 0) << "no camera draws there";

    // A full-screen first camera, then a second one over the right half with its own colour.
    first->rect = {0, 0, 1, 1};
    Camera* second = AddCamera({0, 0, -3});
    second->backgroundColor = Color::Blue();
    second->rect = {0.5f, 0, 0.5f, 1};
    second->depth = 1;
    auto both = Renderer().Capture({100, 100});
    ASSERT_TRUE(both) << both.Message();
    EXPECT_GT(both->At(25, 50).g, 245);
    EXPECT_LT(both->At(25, 50).b, 10);
    EXPECT_GT(both->At(75, 50).b, 245);
    EXPECT_LT(both->At(75, 50).g, 10);
}

TEST_F(PixelTest, OverlayRectangleCoversEverythingForOneFrame) {
    AddCamera({0, 0, -3});
    AddMesh(PrimitiveType::Quad, Solid(ShaderKind::Unlit, Color::Red()), {0, 0, 0}, {10, 10, 1});
    Renderer().DrawOverlayRect({0, 0, 50, 100}, Color::Blue());
    auto img = Renderer().Capture({100, 100});
    ASSERT_TRUE(img) << img.Message();
    EXPECT_GT(img->At(25, 50).b, 245);
    EXPECT_GT(img->At(75, 50).r, 245);
    Step(); // the frame renders and forgets the overlay
    auto after = Renderer().Capture({100, 100});
    ASSERT_TRUE(after);
    EXPECT_GT(after->At(25, 50).r, 245);
}

TEST_F(PixelTest, ScreenshotRequestWritesAPngAtTheRequestedFrameAndSize) {
    AddCamera({0, 0, -3});
    AddMesh(PrimitiveType::Quad, Solid(ShaderKind::Unlit, Color::Green()), {0, 0, 0}, {10, 10, 1});
    auto path = Headless().DataDir() / "shot.png";
    int taken = 0;
    auto sub = Renderer().OnScreenshotTaken().Subscribe([&](const Result& r) {
        EXPECT_TRUE(r) << r.Message();
        ++taken;
    });
    Renderer().RequestScreenshot({path, 3, {48, 80}});
    Step(2);
    EXPECT_FALSE(std::filesystem::exists(path));
    Step(1);
    ASSERT_EQ(taken, 1);
    auto bytes = ReadAllBytes(path);
    ASSERT_TRUE(bytes) << bytes.Message();
    auto tex = Texture2D::FromImageBytes(*bytes);
    ASSERT_TRUE(tex) << tex.Message();
    EXPECT_EQ((*tex)->Width(), 48);
    EXPECT_EQ((*tex)->Height(), 80);
    EXPECT_GT((*tex)->GetPixel(24, 40).g, 245);
}

TEST_F(PixelTest, PngKeepsTheBottomRowAtTheBottom) {
    Bitmap img;
    img.width = 1;
    img.height = 2;
    img.rgba = {255, 0, 0, 255, 0, 0, 255, 255}; // bottom red, top blue
    auto png = img.EncodePng();
    ASSERT_TRUE(png);
    auto tex = Texture2D::FromImageBytes(*png);
    ASSERT_TRUE(tex);
    EXPECT_EQ((*tex)->GetPixel(0, 0).r, 255);
    EXPECT_EQ((*tex)->GetPixel(0, 1).b, 255);
}

} // namespace
} // namespace eng::testing
