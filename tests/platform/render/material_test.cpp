// Material files, named properties and per-renderer instances.

#include "platform/render/material.h"
#include "tests/platform/render/render_fixture.h"

namespace eng::testing {
namespace {

TEST(Material, ReadsItsFileAndResolvesTheTexture) {
    auto tex = std::make_shared<Texture2D>(2, 2);
    std::string asked;
    auto m = Material::FromJson(
        R"({"shader":"Cone","color":{"r":1,"g":0.5,"b":0,"a":0.25},"mainTexture":"Textures/Beam","fadePower":2})",
        [&](const std::string& path) {
            asked = path;
            return tex;
        });
    ASSERT_TRUE(m) << m.Message();
    EXPECT_EQ((*m)->Shader(), ShaderKind::Cone);
    EXPECT_EQ((*m)->Color(), (Color{1, 0.5f, 0, 0.25f}));
    EXPECT_EQ(asked, "Textures/Beam");
    EXPECT_EQ((*m)->MainTexture(), tex);
    EXPECT_FLOAT_EQ((*m)->FadePower(), 2);
    EXPECT_EQ((*m)->RenderQueue(), 3000);
}

TEST(Material, RejectsUnknownShadersAndBadFiles) {
    EXPECT_FALSE(Material::FromJson(R"({"shader":"Glass"})"));
    EXPECT_FALSE(Material::FromJson(R"({"shader":"Lit","color":"red"})"));
    EXPECT_FALSE(Material::FromJson("{"));
    auto noTexture = Material::FromJson(R"({"shader":"Unlit","mainTexture":"Missing"})");
    ASSERT_TRUE(noTexture);
    EXPECT_EQ((*noTexture)->MainTexture(), Texture2D::White());
}

TEST(Material, NamedPropertiesReachTheMainColourAndTexture) {
    Material m(ShaderKind::Lit);
    m.SetColor("_Color", Color::Red());
    EXPECT_EQ(m.Color(), Color::Red());
    m.SetColor("_EmissionColor", Color::Blue());
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color::Blue());
    auto tex = std::make_shared<Texture2D>(1, 1);
    m.SetTexture("_MainTex", tex);
    EXPECT_EQ(m.MainTexture(), tex);
    EXPECT_TRUE(m.HasProperty("_MainTex"));
    EXPECT_FALSE(m.HasProperty("_Nothing"));
    EXPECT_EQ(m.RenderQueue(), 2000);
}

class RendererMaterialTest : public RenderTest {};

TEST_F(RendererMaterialTest, InstancesArePerRendererAndPerSlot) {
    auto shared = std::make_shared<Material>(ShaderKind::Lit);
    auto second = std::make_shared<Material>(ShaderKind::Unlit);
    SceneObject* a = AddMesh(PrimitiveType::Cube, shared);
    SceneObject* b = AddMesh(PrimitiveType::Cube, shared);
    auto* ra = a->GetComponent<MeshRenderer>();
    ra->SetSharedMaterial(second, 1);
    ra->SetColor(Color::Red(), 1);
    auto tex = std::make_shared<Texture2D>(1, 1);
    ra->SetMainTexture(tex, 0);
    EXPECT_EQ(shared->Color(), Color::White());
    EXPECT_EQ(shared->MainTexture(), Texture2D::White());
    EXPECT_EQ(second->Color(), Color::White());
    EXPECT_EQ(ra->DrawMaterial(1)->Color(), Color::Red());
    EXPECT_EQ(ra->DrawMaterial(1)->Shader(), ShaderKind::Unlit);
    EXPECT_EQ(ra->DrawMaterial(0)->MainTexture(), tex);
    EXPECT_EQ(b->GetComponent<MeshRenderer>()->DrawMaterial(0), shared.get());
    // Replacing the shared material of a slot drops that slot's instance.
    ra->SetSharedMaterial(shared, 1);
    EXPECT_EQ(ra->DrawMaterial(1), shared.get());
}

} // namespace
} // namespace eng::testing
