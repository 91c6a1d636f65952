#pragma once
// A small resources tree written by a test: the files it needs, the packaged game configuration, and
// the resource list built from the tree the way the build builds it. Resources then read from it.

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "framework/http/resource_files.h"
#include "platform/resources/resources.h"

namespace Orra::testing {

class ContentFixture {
public:
    // `root` is created; the build's Configs/Config.json and Core.json are copied into it.
    explicit ContentFixture(std::filesystem::path root) : root_(std::move(root)) {
        EXPECT_TRUE(eng::Resources::Configure());
        std::filesystem::create_directories(root_ / "Configs");
        for (const char* asset : {"Config.json", "Core.json"}) {
            std::filesystem::copy_file(eng::Resources::Root() / "Configs" / asset, root_ / "Configs" / asset,
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }

    // A file below the root (path with its extension).
    ContentFixture& Write(std::string_view path, std::string_view text) {
        const std::filesystem::path file = root_ / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return *this;
    }
    // A template whose root carries the given components (a JSON array's items).
    ContentFixture& Template(std::string_view path, std::string_view components, std::string_view extra = "") {
        std::string name(path.substr(path.rfind('/') + 1));
        return Write(std::string(path) + ".json", R"({"format": 1, "root": {"id": 1, "name": ")" + name +
                                                      R"(", "components": [)" + std::string(components) + "]" +
                                                      std::string(extra) + "}}");
    }
    // Lists the tree into Configs/ResourceFiles.json and makes it the resources root.
    void Index() {
        eng::ResultOf<Torvik::ResourceFiles> list = Torvik::ResourceFiles::Scan(root_);
        ASSERT_TRUE(list) << list.Message();
        Write("Configs/ResourceFiles.json", list->ToJsonText());
        eng::Resources::SetRoot(root_);
        Torvik::ResourceFiles::ResetInstance();
    }

    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
};

} // namespace Orra::testing
