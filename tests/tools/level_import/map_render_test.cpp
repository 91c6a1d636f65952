// Every map must open in the editor, not only in our importer: the editor's own renderer draws each
// map of the build's copy of content/levels (and the fixture maps) to a picture, which must exist and
// show more than one colour. The floor layer is drawn alone as well: the renderer draws the objects
// of a map whose tileset it cannot find and still succeeds, but then the floor alone is blank.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/render/bitmap.h"
#include "platform/storage/files.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> MapsIn(const fs::path& levels) {
    std::vector<fs::path> maps;
    for (const char* folder : {"campaign", "bonus", "challenge"}) {
        std::error_code ec;
        if (!fs::is_directory(levels / folder, ec)) {
            continue;
        }
        for (const auto& entry : fs::directory_iterator(levels / folder)) {
            if (entry.path().extension() == ".tmj") {
                maps.push_back(entry.path());
            }
        }
    }
    std::sort(maps.begin(), maps.end());
    return maps;
}

// Renders the map and checks the picture; the failure says why.
std::string RenderProblem(const fs::path& map, const fs::path& png, const std::string& options) {
    fs::remove(png);
    const std::string command = "QT_QPA_PLATFORM=offscreen \"" ORRA_TMXRASTERIZER "\" " + options + " \"" +
                                map.string() + "\" \"" + png.string() + "\" > \"" + png.string() + ".log\" 2>&1";
    const int status = std::system(command.c_str());
    if (status != 0) {
        auto log = eng::ReadAllText(png.string() + ".log");
        return "the renderer failed (status " + std::to_string(status) + "): " + (log ? *log : std::string());
    }
    auto bytes = eng::ReadAllBytes(png);
    if (!bytes || bytes->empty()) {
        return "no picture was written";
    }
    auto image = eng::DecodeImage(*bytes);
    if (!image) {
        return "the picture does not decode: " + image.Message();
    }
    const eng::Color32 first = image->At(0, 0);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const eng::Color32 c = image->At(x, y);
            if (c.r != first.r || c.g != first.g || c.b != first.b || c.a != first.a) {
                return "";
            }
        }
    }
    return "the picture is a single colour";
}

TEST(MapRenderTest, EveryMapDrawsInTheEditorsRenderer) {
    ASSERT_TRUE(std::string(ORRA_TMXRASTERIZER).size() > 0) << "tmxrasterizer is missing: run tools/install-deps.sh";
    const fs::path levels = ORRA_BUILD_LEVEL_MAPS;
    ASSERT_TRUE(fs::exists(levels / "tilesets" / "Level.png")) << "the build did not draw the tileset";

    // The fixture maps go into a scratch copy beside the build's tileset, as if they were real maps.
    // One folder per process: suites of several build trees may run at once on one machine.
    const fs::path scratch = fs::temp_directory_path() / ("map_render_test_" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "out");
    fs::copy(levels / "tilesets", scratch / "tilesets", fs::copy_options::recursive);
    fs::copy(fs::path(ORRA_LEVEL_FIXTURES), scratch, fs::copy_options::recursive | fs::copy_options::skip_existing);

    std::vector<fs::path> maps = MapsIn(levels);
    const std::vector<fs::path> fixtures = MapsIn(scratch);
    ASSERT_FALSE(fixtures.empty());
    maps.insert(maps.end(), fixtures.begin(), fixtures.end());
    for (const fs::path& map : maps) {
        const std::string name = map.parent_path().filename().string() + "_" + map.stem().string();
        EXPECT_EQ(RenderProblem(map, scratch / "out" / (name + ".png"), ""), "") << map;
        EXPECT_EQ(RenderProblem(map, scratch / "out" / (name + "_floor.png"), "--show-layer Floor"), "")
            << map << " (floor alone)";
    }
    fs::remove_all(scratch);
}

} // namespace
