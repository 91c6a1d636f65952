#include "platform/render/material.h"

#include "platform/base/log.h"
#include "platform/data/math_json.h"

namespace eng {

namespace {

const char* const kShaderNames[] = {"Lit", "Unlit", "Transparent", "LitTransparent", "Additive", "Cone"};

struct MaterialFile {
    std::string shader = "Lit";
    Color color = Color::White();
    std::string mainTexture;
    Vector2 tiling = Vector2::One();
    Vector2 offset = Vector2::Zero();
    int renderQueue = 0;
    float fadePower = 1.0f;
    ENG_FIELDS(shader, color, mainTexture, tiling, offset, renderQueue, fadePower)
};

} // namespace

const char* ShaderName(ShaderKind kind) {
    int i = static_cast<int>(kind);
    return i >= 0 && i < static_cast<int>(ShaderKind::Count) ? kShaderNames[i] : "?";
}

ResultOf<ShaderKind> ShaderFromName(std::string_view name) {
    for (int i = 0; i < static_cast<int>(ShaderKind::Count); ++i) {
        if (name == kShaderNames[i]) {
            return static_cast<ShaderKind>(i);
        }
    }
    return ResultOf<ShaderKind>::Fail("Unknown shader '" + std::string(name) + "'");
}

BlendMode ShaderBlend(ShaderKind kind) {
    switch (kind) {
    case ShaderKind::Lit:
    case ShaderKind::Unlit:
    case ShaderKind::Count:
        return BlendMode::Opaque;
    case ShaderKind::Additive:
        return BlendMode::Additive;
    case ShaderKind::Transparent:
    case ShaderKind::LitTransparent:
    case ShaderKind::Cone:
        return BlendMode::Alpha;
    }
    return BlendMode::Opaque;
}

bool ShaderIsLit(ShaderKind kind) {
    return kind == ShaderKind::Lit || kind == ShaderKind::LitTransparent;
}

Material::Material(ShaderKind shader) : shader_(shader) {}

std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(shader_);
    *m = *this;
    return m;
}

void Material::SetColor(std::string_view property, eng::Color c) {
    if (property == "_Color") {
        color_ = c;
        return;
    }
    colors_.insert_or_assign(std::string(property), c);
}

Color Material::GetColor(std::string_view property) const {
    if (property == "_Color") {
        return color_;
    }
    auto it = colors_.find(property);
    return it == colors_.end() ? Color::Clear() : it->second;
}

bool Material::HasProperty(std::string_view property) const {
    return property == "_Color" || property == "_MainTex" || colors_.find(property) != colors_.end() ||
           floats_.find(property) != floats_.end();
}

const std::shared_ptr<Texture2D>& Material::MainTexture() const {
    return mainTexture_ ? mainTexture_ : Texture2D::White();
}

void Material::SetTexture(std::string_view property, std::shared_ptr<Texture2D> t) {
    if (property == "_MainTex") {
        mainTexture_ = std::move(t);
    } else {
        Log::Warning("Material '" + name + "': only _MainTex is a texture slot, not '" + std::string(property) + "'");
    }
}

void Material::SetFloat(std::string_view property, float v) {
    floats_.insert_or_assign(std::string(property), v);
}

float Material::GetFloat(std::string_view property, float fallback) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? fallback : it->second;
}

int Material::RenderQueue() const {
    if (renderQueue_ != 0) {
        return renderQueue_;
    }
    return Transparent() ? 3000 : 2000;
}

ResultOf<std::shared_ptr<Material>> Material::FromJson(std::string_view text, const TextureLoader& loadTexture) {
    using R = ResultOf<std::shared_ptr<Material>>;
    MaterialFile file;
    if (Result r = eng::FromJson(text, file); !r) {
        return R::Fail("Material: " + r.Message());
    }
    auto shader = ShaderFromName(file.shader);
    if (!shader) {
        return R::Fail("Material: " + shader.Message());
    }
    auto m = std::make_shared<Material>(*shader);
    m->color_ = file.color;
    m->tiling_ = file.tiling;
    m->offset_ = file.offset;
    m->renderQueue_ = file.renderQueue;
    if (file.fadePower != 1.0f) {
        m->SetFloat("_FadePower", file.fadePower);
    }
    if (!file.mainTexture.empty()) {
        std::shared_ptr<Texture2D> tex = loadTexture ? loadTexture(file.mainTexture) : nullptr;
        if (!tex) {
            Log::Warning("Material: texture '" + file.mainTexture + "' not found; drawing with white");
        }
        m->mainTexture_ = std::move(tex);
    }
    return m;
}

const std::shared_ptr<Material>& Material::Default(ShaderKind shader) {
    static std::shared_ptr<Material> defaults[static_cast<int>(ShaderKind::Count)];
    auto& slot = defaults[static_cast<int>(shader)];
    if (!slot) {
        slot = std::make_shared<Material>(shader);
        slot->name = std::string("Default-") + ShaderName(shader);
    }
    return slot;
}

} // namespace eng
