#pragma once
// Pictures and fonts named by resource path, as the UI refers to them ("Sprites/ok", "Fonts/Title").
//
// A sprite is a texture (or a part of one) with optional slice borders for sliced images. Paths
// resolve to "<resources>/<path>.png" with borders from "<resources>/<path>.sprite.json"
// ({"border": {"x": left, "y": bottom, "z": right, "w": top}} in texture pixels), where <resources>
// is the root of the packaged resources (Resources::Root); without one, $ORRA_RESOURCES or the
// resources folder next to the executable. Code may also register sprites it builds at run time.
// Lookups are cached; a path that cannot be loaded is logged once and draws white.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/math/rect.h"
#include "platform/math/vector.h"
#include "platform/render/font.h"
#include "platform/render/texture.h"

namespace eng {

struct Sprite {
    std::shared_ptr<Texture2D> texture;
    Rect uv{0, 0, 1, 1};        // the sprite's part of the texture (outer uv)
    Vector4 border{0, 0, 0, 0}; // left, bottom, right, top in texture pixels
    // Size in texture pixels.
    Vector2 Size() const;
};

class SpriteLibrary {
public:
    // Null for an empty path; a white sprite for a path that cannot be loaded.
    static std::shared_ptr<Sprite> Get(std::string_view path);
    static void Register(std::string path, std::shared_ptr<Sprite> sprite);
    // A font by resource path ("<resources>/<path>.ttf"); the default font for an empty or missing one.
    static std::shared_ptr<Font> GetFont(std::string_view path);
    static std::filesystem::path ResourcesRoot();
    static void Clear();
};

} // namespace eng
