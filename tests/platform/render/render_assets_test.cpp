// Renderer assets through the resource loader, and render components read from authored fields.

#include <filesystem>

#include "platform/base/log.h"
#include "platform/render/render_components.h"
#include "platform/render/sprite_library.h"
#include "platform/resources/resources.h"
#include "platform/storage/files.h"
#include "tests/platform/render/render_fixture.h"

namespace eng::testing {
namespace {

class RenderAssetsTest : public RenderTest {
protected:
    RenderAssetsTest() {
        root_ = Headless().DataDir() / "res";
        std::filesystem::create_directories(root_ / "Materials");
        std::filesystem::create_directories(root_ / "Meshes");
        std::filesystem::create_directories(root_ / "Textures");
        Resources::SetRoot(root_);
        render::Register(ComponentRegistry::Global());
    }
    ~RenderAssetsTest() override { Resources::ResetForTests(); }
    std::filesystem::path root_;
};

TEST_F(RenderAssetsTest, MaterialsMeshesAndTexturesLoadByPath) {
    Bitmap red;
    red.width = red.height = 2;
    red.rgba.assign(16, 255);
    for (int i = 0; i < 4; ++i) {
        red.rgba[i * 4 + 1] = red.rgba[i * 4 + 2] = 0;
    }
    ASSERT_TRUE(red.WritePng(root_ / "Textures/Red.png"));
    ASSERT_TRUE(WriteAllText(root_ / "Materials/Brick.json",
                             R"({"shader":"Unlit","mainTexture":"Textures/Red","tiling":{"x":2,"y":2}})"));
    ASSERT_TRUE(WriteAllText(root_ / "Meshes/Tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));

    auto m = Resources::Load<Material>("Materials/Brick");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Shader(), ShaderKind::Unlit);
    EXPECT_EQ(m->MainTexture()->GetPixel(1, 1).r, 255);
    EXPECT_EQ(m->MainTexture()->GetPixel(1, 1).g, 0);
    EXPECT_EQ(m->MainTextureScale(), (Vector2{2, 2}));
    auto mesh = Resources::Load<Mesh>("Meshes/Tri");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Triangles().size(), 3u);
}

// Sprites come from the same root as the templates that name them, whatever ORRA_RESOURCES says
// (the game finds its tree beside the executable's folder without the variable).
TEST_F(RenderAssetsTest, SpritesLoadWithTheirBordersFromTheResourcesRoot) {
    Bitmap white;
    white.width = 8;
    white.height = 4;
    white.rgba.assign(std::size_t{8} * 4 * 4, 255);
    std::filesystem::create_directories(root_ / "Sprites");
    ASSERT_TRUE(white.WritePng(root_ / "Sprites/Pill.png"));
    ASSERT_TRUE(WriteAllText(root_ / "Sprites/Pill.sprite.json", R"({"border":{"x":3,"y":0,"z":2,"w":1}})"));

    LogCapture log;
    std::shared_ptr<Sprite> sprite = SpriteLibrary::Get("Sprites/Pill");
    ASSERT_NE(sprite, nullptr);
    EXPECT_NE(sprite->texture, Texture2D::White());
    EXPECT_EQ(sprite->Size(), (Vector2{8, 4}));
    EXPECT_EQ(sprite->border, (Vector4{3, 0, 2, 1}));
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    SpriteLibrary::Clear();
}

TEST_F(RenderAssetsTest, MeshComponentsResolveTheirAuthoredFieldsOnAwake) {
    ASSERT_TRUE(WriteAllText(root_ / "Materials/Green.json", R"({"shader":"Lit","color":{"r":0,"g":1,"b":0}})"));
    SceneObject* o = World().CreateDetached("Prop");
    auto* filter = o->AddComponent<MeshFilter>();
    ASSERT_TRUE(FromJson(R"({"meshName":"Capsule"})", *filter));
    auto* r = o->AddComponent<MeshRenderer>();
    ASSERT_TRUE(FromJson(R"({"materials":[{"asset":"Materials/Green"}],"blobShadowRadius":0.4})", *r));
    World().Attach(o, nullptr);
    EXPECT_EQ(filter->mesh, Primitives::Get(PrimitiveType::Capsule));
    ASSERT_EQ(r->MaterialCount(), 1);
    EXPECT_EQ(r->DrawMaterial(0)->Color(), Color::Green());
    EXPECT_FLOAT_EQ(r->blobShadowRadius, 0.4f);
}

} // namespace
} // namespace eng::testing
