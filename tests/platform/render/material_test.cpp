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
    ASSERT_TRUE(m) << m.message();
    EXPECT_EQ((*m)->shader(), ShaderKind::Cone);
    EXPECT_EQ((*m)->color(), (Color{1, 0.5f, 0, 0.25f}));
    EXPECT_EQ(asked, "Textures/Beam");
    EXPECT_EQ((*m)->mainTexture(), tex);
    EXPECT_FLOAT_EQ((*m)->fadePower(), 2);
    EXPECT_EQ((*m)->renderQueue(), 3000);
}

TEST(Material, RejectsUnknownShadersAndBadFiles) {
    EXPECT_FALSE(Material::FromJson(R"({"shader":"Glass"})"));
    EXPECT_FALSE(Material::FromJson(R"({"shader":"Lit","color":"red"})"));
    EXPECT_FALSE(Material::FromJson("{"));
    auto noTexture = Material::FromJson(R"({"shader":"Unlit","mainTexture":"Missing"})");
    ASSERT_TRUE(noTexture);
    EXPECT_EQ((*noTexture)->mainTexture(), Texture2D::white());
}

TEST(Material, NamedPropertiesReachTheMainColourAndTexture) {
    Material m(ShaderKind::Lit);
    m.SetColor("_Color", Color::red());
    EXPECT_EQ(m.color(), Color::red());
    m.SetColor("_EmissionColor", Color::blue());
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color::blue());
    auto tex = std::make_shared<Texture2D>(1, 1);
    m.SetTexture("_MainTex", tex);
    EXPECT_EQ(m.mainTexture(), tex);
    EXPECT_TRUE(m.HasProperty("_MainTex"));
    EXPECT_FALSE(m.HasProperty("_Nothing"));
    EXPECT_EQ(m.renderQueue(), 2000);
}

class RendererMaterialTest : public RenderTest {};

TEST_F(RendererMaterialTest, InstancesArePerRendererAndPerSlot) {
    auto shared = std::make_shared<Material>(ShaderKind::Lit);
    auto second = std::make_shared<Material>(ShaderKind::Unlit);
    SceneObject* a = AddMesh(PrimitiveType::Cube, shared);
    SceneObject* b = AddMesh(PrimitiveType::Cube, shared);
    auto* ra = a->GetComponent<MeshRenderer>();
    ra->SetSharedMaterial(second, 1);
    ra->SetColor(Color::red(), 1);
    auto tex = std::make_shared<Texture2D>(1, 1);
    ra->SetMainTexture(tex, 0);
    EXPECT_EQ(shared->color(), Color::white());
    EXPECT_EQ(shared->mainTexture(), Texture2D::white());
    EXPECT_EQ(second->color(), Color::white());
    EXPECT_EQ(ra->drawMaterial(1)->color(), Color::red());
    EXPECT_EQ(ra->drawMaterial(1)->shader(), ShaderKind::Unlit);
    EXPECT_EQ(ra->drawMaterial(0)->mainTexture(), tex);
    EXPECT_EQ(b->GetComponent<MeshRenderer>()->drawMaterial(0), shared.get());
    // Replacing the shared material of a slot drops that slot's instance.
    ra->SetSharedMaterial(shared, 1);
    EXPECT_EQ(ra->drawMaterial(1), shared.get());
}

} // namespace
} // namespace eng::testing
