#include "platform/render/sprite_library.h"

#include <cstdlib>
#include <map>

#include "platform/base/log.h"
#include "platform/core/static_reset.h"
#include "platform/data/math_json.h"
#include "platform/resources/resources.h"
#include "platform/storage/files.h"

namespace eng {

namespace {

struct SpriteFile {
    Vector4 border{0, 0, 0, 0};
    ENG_FIELDS(border)
};

std::map<std::string, std::shared_ptr<Sprite>, std::less<>>& Sprites() {
    static std::map<std::string, std::shared_ptr<Sprite>, std::less<>> m;
    return m;
}

std::map<std::string, std::shared_ptr<Font>, std::less<>>& Fonts() {
    static std::map<std::string, std::shared_ptr<Font>, std::less<>> m;
    return m;
}

const bool gResetRegistered = [] {
    RegisterStaticReset([] { SpriteLibrary::Clear(); });
    return true;
}();

} // namespace

Vector2 Sprite::Size() const {
    if (!texture) {
        return {1, 1};
    }
    return {uv.width * static_cast<float>(texture->Width()), uv.height * static_cast<float>(texture->Height())};
}

std::filesystem::path SpriteLibrary::ResourcesRoot() {
    // The root the templates come from, so that a sprite a template names is found wherever the game
    // found the template (the --resources switch, or the tree beside the executable's folder).
    if (std::filesystem::path root = Resources::Root(); !root.empty()) {
        return root;
    }
    if (const char* res = std::getenv("ORRA_RESOURCES"); res != nullptr && *res != '\0') {
        return res;
    }
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("resources") : exe.parent_path() / "resources";
}

std::shared_ptr<Sprite> SpriteLibrary::Get(std::string_view path) {
    if (path.empty()) {
        return nullptr;
    }
    auto& sprites = Sprites();
    if (auto it = sprites.find(path); it != sprites.end()) {
        return it->second;
    }
    auto sprite = std::make_shared<Sprite>();
    const std::filesystem::path base = ResourcesRoot() / std::string(path);
    auto tex = Texture2D::Load(base.string() + ".png");
    if (tex) {
        sprite->texture = *tex;
        if (auto meta = ReadAllText(base.string() + ".sprite.json")) {
            SpriteFile f;
            if (Result r = FromJson(*meta, f); r) {
                sprite->border = f.border;
            } else {
                Log::Warning("Sprite '" + std::string(path) + "': " + r.Message());
            }
        }
    } else {
        Log::Warning("Sprite '" + std::string(path) + "' not found: " + tex.Message());
        sprite->texture = Texture2D::White();
    }
    sprites.emplace(std::string(path), sprite);
    return sprite;
}

void SpriteLibrary::Register(std::string path, std::shared_ptr<Sprite> sprite) {
    Sprites().insert_or_assign(std::move(path), std::move(sprite));
}

std::shared_ptr<Font> SpriteLibrary::GetFont(std::string_view path) {
    if (path.empty()) {
        return Font::Default();
    }
    auto& fonts = Fonts();
    if (auto it = fonts.find(path); it != fonts.end()) {
        return it->second;
    }
    std::shared_ptr<Font> font;
    if (auto f = Font::Load(ResourcesRoot() / (std::string(path) + ".ttf"))) {
        font = *f;
    } else {
        Log::Warning("Font '" + std::string(path) + "' not found; using the default font");
        font = Font::Default();
    }
    fonts.emplace(std::string(path), font);
    return font;
}

void SpriteLibrary::Clear() {
    Sprites().clear();
    // Fonts are kept: they are immutable apart from their atlas, and loading one costs.
}

} // namespace eng
