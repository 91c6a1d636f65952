#pragma once
// A headless world with a temporary resources root, and the components the template tests use.

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/resources/asset_ref.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"
#include "platform/resources/template.h"
#include "platform/storage/files.h"
#include "platform/testing/world_fixture.h"

namespace eng::testing {

struct Marker : Behaviour {
    int value = 0;
    float speed = 1.0f;
    std::string label = "none";
    ENG_FIELDS(value, speed, label)
};

// Reads its references in Awake, to show they are set before the first callback.
struct Linker : Component {
    Ref<eng::SceneObject> target;
    Ref<Marker> marker;
    Marker* rawMarker = nullptr;
    eng::Transform* rawTransform = nullptr;
    bool awakeSawTarget = false;
    int awakeMarkerValue = -1;
    void Awake() override {
        awakeSawTarget = target.Get() != nullptr;
        awakeMarkerValue = marker ? marker->value : -1;
    }
    ENG_FIELDS(target, marker, rawMarker, rawTransform)
};

// Registered without fields.
struct Plain : Component {
    int untouched = 7;
};

// Never registered.
struct Unlisted : Component {};

struct IconAsset {
    std::string file;
    int size = 0;
    ENG_FIELDS(file, size)
};

struct Holder : Component {
    AssetRef<IconAsset> icon;
    std::vector<Ref<Marker>> markers;
    ENG_FIELDS(icon, markers)
};

class ResourcesTest : public WorldTest {
protected:
    ResourcesTest() {
        root_ = Headless().DataDir().parent_path() / "resources";
        std::filesystem::create_directories(root_);
        Resources::ResetForTests();
        Resources::SetRoot(root_);
        Resources::RegisterJsonAsset<IconAsset>();
        ComponentRegistry& r = ComponentRegistry::Global();
        r.Register<Marker>("Marker");
        r.Register<Linker>("Linker");
        r.RegisterWithoutFields<Plain>("Plain");
        r.Register<Holder>("Holder");
    }
    ~ResourcesTest() override { Resources::ResetForTests(); }

    // Writes a file below the resources root, creating its folders.
    void Write(std::string_view path, std::string_view text) {
        const std::filesystem::path file = root_ / std::filesystem::path(path);
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(WriteAllText(file, text).IsOk()) << path;
    }

    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
};

} // namespace eng::testing
