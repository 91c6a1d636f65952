// The UI art as the build lays it out (tools/ui_art draws content/ui/ into "Sprites/"): every sprite
// a screen template names is in the built tree and the packaged list and loads the way the game loads
// it, without a warning; every sliced image names a sprite with slice borders, and every sprite's
// borders leave a middle to stretch inside its picture. A typo in a template, a drawing that was not
// drawn or a sidecar that does not read would otherwise show only as a white box on the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/data/json_reader.h"
#include "platform/render/sprite_library.h"
#include "platform/storage/files.h"

namespace {

namespace fs = std::filesystem;
using eng::json::Value;

// An Image of a screen template.
struct ImageUse {
    std::string where; // the object's path from the template's root ("State_Playing/Joystick/Base")
    std::string sprite;
    int type = 0; // eng::ImageType: 0 simple, 1 sliced, 2 filled
};

Value ReadJson(const fs::path& file) {
    auto text = eng::ReadAllText(file);
    if (!text) {
        ADD_FAILURE() << file << ": " << text.Message();
        return {};
    }
    auto parsed = eng::json::Parse(*text);
    if (!parsed) {
        ADD_FAILURE() << file << ": " << parsed.Message();
        return {};
    }
    return std::move(*parsed);
}

// A sprite field as templates write it: {"asset": path}, a plain path, or null.
std::string SpritePath(const Value* field) {
    if (field == nullptr) {
        return {};
    }
    if (field->IsString()) {
        return field->AsString();
    }
    const Value* asset = field->Find("asset");
    return asset != nullptr && asset->IsString() ? asset->AsString() : std::string{};
}

void CollectImages(const Value& object, const std::string& parent, std::vector<ImageUse>& out) {
    const Value* name = object.Find("name");
    const std::string where = parent + (parent.empty() ? "" : "/") + (name != nullptr ? name->AsString() : "?");
    if (const Value* components = object.Find("components"); components != nullptr && components->IsArray()) {
        for (const Value& component : components->Items()) {
            const Value* type = component.Find("type");
            const Value* fields = component.Find("fields");
            if (type == nullptr || !type->IsString() || type->AsString() != "Image" || fields == nullptr) {
                continue;
            }
            const Value* imageType = fields->Find("type");
            out.push_back({where, SpritePath(fields->Find("sprite")),
                           static_cast<int>(imageType != nullptr ? imageType->AsInt64(0) : 0)});
        }
    }
    if (const Value* children = object.Find("children"); children != nullptr && children->IsArray()) {
        for (const Value& child : children->Items()) {
            CollectImages(child, where, out);
        }
    }
}

std::vector<ImageUse> ScreenImages() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(eng::SpriteLibrary::ResourcesRoot() / "States")) {
        if (entry.path().extension() == ".json") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<ImageUse> uses;
    for (const fs::path& file : files) {
        const Value doc = ReadJson(file);
        if (const Value* root = doc.Find("root")) {
            CollectImages(*root, "", uses);
        } else {
            ADD_FAILURE() << file << " has no root object";
        }
    }
    return uses;
}

// The sprite as the renderer gets it, failing the test on anything logged as a warning or an error
// (a missing picture, a sidecar that does not read) and on the white stand-in.
std::shared_ptr<eng::Sprite> LoadQuietly(const std::string& path) {
    eng::LogCapture log;
    std::shared_ptr<eng::Sprite> sprite = eng::SpriteLibrary::Get(path);
    for (const auto& entry : log.Entries()) {
        EXPECT_EQ(entry.level, eng::LogLevel::Info) << path << ": " << entry.text;
    }
    EXPECT_TRUE(sprite != nullptr && sprite->texture != eng::Texture2D::White()) << path << " did not load";
    return sprite;
}

TEST(UiArt, EverySpriteTheScreensNameIsBuiltListedAndLoads) {
    const std::vector<ImageUse> uses = ScreenImages();
    std::set<std::string> sprites;
    for (const ImageUse& use : uses) {
        if (!use.sprite.empty()) {
            sprites.insert(use.sprite);
        }
    }
    ASSERT_FALSE(sprites.empty()) << "the screen templates name no sprites";

    // The packaged list names files by resource path without extension.
    std::set<std::string> listed;
    const Value list = ReadJson(eng::SpriteLibrary::ResourcesRoot() / "Configs/ResourceFiles.json");
    if (const Value* files = list.Find("files"); files != nullptr && files->IsArray()) {
        for (const Value& file : files->Items()) {
            if (const Value* path = file.Find("path"); path != nullptr && path->IsString()) {
                listed.insert(path->AsString());
            }
        }
    }
    for (const std::string& path : sprites) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(fs::is_regular_file(eng::SpriteLibrary::ResourcesRoot() / (path + ".png"))) << "not built";
        EXPECT_TRUE(listed.contains(path)) << "not in Configs/ResourceFiles.json";
        LoadQuietly(path);
    }
}

TEST(UiArt, SlicedSpritesHaveBordersThatLeaveAMiddleInsideThePicture) {
    // Every sprite a sliced image names, and every sprite that comes with borders.
    std::set<std::string> sliced;
    for (const ImageUse& use : ScreenImages()) {
        if (use.type == 1) {
            EXPECT_FALSE(use.sprite.empty()) << use.where << " is sliced without a sprite";
            if (!use.sprite.empty()) {
                sliced.insert(use.sprite);
            }
        }
    }
    std::set<std::string> withBorders;
    for (const auto& entry : fs::directory_iterator(eng::SpriteLibrary::ResourcesRoot() / "Sprites")) {
        const std::string name = entry.path().filename().string();
        if (const auto at = name.rfind(".sprite.json"); at != std::string::npos && at + 12 == name.size()) {
            withBorders.insert("Sprites/" + name.substr(0, at));
        }
    }
    ASSERT_FALSE(withBorders.empty()) << "no slice borders in the built tree";
    for (const std::string& path : sliced) {
        EXPECT_TRUE(withBorders.contains(path)) << path << " is drawn sliced but has no borders: it just stretches";
    }
    withBorders.insert(sliced.begin(), sliced.end());
    for (const std::string& path : withBorders) {
        SCOPED_TRACE(path);
        std::shared_ptr<eng::Sprite> sprite = LoadQuietly(path);
        if (sprite == nullptr) {
            continue;
        }
        const eng::Vector4 b = sprite->border; // left, bottom, right, top
        const eng::Vector2 size = sprite->Size();
        EXPECT_TRUE(b.x > 0 || b.y > 0 || b.z > 0 || b.w > 0) << "every border is 0";
        EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.z >= 0 && b.w >= 0) << "a negative border";
        EXPECT_LT(b.x + b.z, size.x) << "left and right borders leave no middle column";
        EXPECT_LT(b.y + b.w, size.y) << "bottom and top borders leave no middle row";
    }
}

} // namespace
