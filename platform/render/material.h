#pragma once
// Materials: a built-in shader plus its properties (colour, main texture, a few floats).
//
// Shaders (by name, as written in material files):
//   "Lit"             one directional light plus ambient, receives blob shadows; opaque
//   "Unlit"           colour x texture x vertex colour; opaque
//   "Transparent"     unlit, alpha-blended (stains, fades, UI-like quads in the world)
//   "LitTransparent"  lit, alpha-blended
//   "Additive"        unlit, added to what is behind (particles, beams)
//   "Cone"            unlit, alpha-blended, alpha fades from the mesh's v = 0 to v = 1 (view cones)
// Material files are JSON:
//   {"shader": "Lit", "color": {"r":1,"g":0.5,"b":0,"a":1}, "mainTexture": "Textures/Stone",
//    "tiling": {"x":1,"y":1}, "offset": {"x":0,"y":0}, "renderQueue": 0, "fadePower": 1}
// A renderQueue of 0 takes the shader's default (2000 opaque, 3000 blended); blended queues draw back
// to front after every opaque queue.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/math/color.h"
#include "platform/math/vector.h"
#include "platform/render/texture.h"

namespace eng {

enum class ShaderKind : std::uint8_t { Lit, Unlit, Transparent, LitTransparent, Additive, Cone, Count };
enum class BlendMode : std::uint8_t { Opaque, Alpha, Additive };

const char* ShaderName(ShaderKind kind);
// Unknown names fail.
ResultOf<ShaderKind> ShaderFromName(std::string_view name);
BlendMode ShaderBlend(ShaderKind kind);
bool ShaderIsLit(ShaderKind kind);

class Material {
public:
    explicit Material(ShaderKind shader = ShaderKind::Lit);

    // An independent copy; the copy's changes never reach the original (per-renderer instances).
    std::shared_ptr<Material> Clone() const;

    std::string name;
    ShaderKind Shader() const { return shader_; }
    void SetShader(ShaderKind s) { shader_ = s; }
    BlendMode Blend() const { return ShaderBlend(shader_); }
    bool Transparent() const { return Blend() != BlendMode::Opaque; }

    eng::Color Color() const { return color_; }
    void SetColor(eng::Color c) { color_ = c; }
    // Named properties, as scripts address them: "_Color" (the main colour), "_MainTex".
    void SetColor(std::string_view property, eng::Color c);
    eng::Color GetColor(std::string_view property) const;
    bool HasProperty(std::string_view property) const;

    // Never null: a material without a texture draws with the white texture.
    const std::shared_ptr<Texture2D>& MainTexture() const;
    void SetMainTexture(std::shared_ptr<Texture2D> t) { mainTexture_ = std::move(t); }
    void SetTexture(std::string_view property, std::shared_ptr<Texture2D> t);
    Vector2 MainTextureScale() const { return tiling_; }
    Vector2 MainTextureOffset() const { return offset_; }
    void SetMainTextureScale(Vector2 s) { tiling_ = s; }
    void SetMainTextureOffset(Vector2 o) { offset_ = o; }

    void SetFloat(std::string_view property, float v);
    float GetFloat(std::string_view property, float fallback = 0) const;
    // Exponent of the cone fade: alpha x (1 - v)^fadePower.
    float FadePower() const { return GetFloat("_FadePower", 1.0f); }

    int RenderQueue() const;
    void SetRenderQueue(int queue) { renderQueue_ = queue; }

    // Reads a material file. `loadTexture` resolves a texture path of the file (null: textures are
    // left unset with a warning).
    using TextureLoader = std::function<std::shared_ptr<Texture2D>(const std::string& path)>;
    static ResultOf<std::shared_ptr<Material>> FromJson(std::string_view text, const TextureLoader& loadTexture = {});

    // A shared default material per shader (white). Callers must not change them.
    static const std::shared_ptr<Material>& Default(ShaderKind shader = ShaderKind::Lit);

private:
    ShaderKind shader_;
    eng::Color color_ = Color::White();
    std::shared_ptr<Texture2D> mainTexture_;
    Vector2 tiling_ = Vector2::One();
    Vector2 offset_ = Vector2::Zero();
    int renderQueue_ = 0;
    std::map<std::string, eng::Color, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
};

} // namespace eng
