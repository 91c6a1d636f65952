#pragma once
// Turns one level map of the map editor (a JSON map with its external JSON tileset, authored by the
// conventions of docs/levels.md) into a level template in our template format (docs/templates.md).
//
// Units: the map is in pixels, 64 px = 1 tile = 1 metre. Map x grows right (world +X), map y grows
// down (world -Z), the map's centre is the world origin; a rotation (degrees, clockwise on screen)
// becomes the same angle about +Y. Floors are at y = 0.
//
// The import checks the whole map first and writes nothing when anything is wrong: every error
// names the map file as given, the layer, the object (id, type and name) and the property.
// The output depends on nothing but the map, its tileset and the counted resource tree: the same
// input gives the same bytes (numbers are rounded to 0.1 mm so that libm differences cannot show).

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace LevelImport {

// What the checks look up in the resource tree the levels are built into.
struct ResourceTree {
    int enemyTemplates = 0;          // .json files directly in Enemies/
    int bossTemplates = 0;           // .json files directly in BossFights/
    std::set<std::string> templates; // every .json below Props/, as a resource path ("Props/Sofa")
    std::set<std::string> breakable; // those whose root carries the destructible marker (ExplodableObject)

    // Counts a tree on disk; missing folders count as empty. Fails only when a folder exists but
    // cannot be listed.
    static eng::ResultOf<ResourceTree> Scan(const std::filesystem::path& root);
};

// A rectangle of cells: column x, row y (from the map's top left), width and height in cells.
struct CellRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const CellRect&, const CellRect&) = default;
};

// Covers every cell whose value is not `empty` with rectangles of equal values, greedily: rows top
// to bottom, each uncovered cell starts a rectangle that grows right as far as the value holds, then
// down while the whole span of the next row holds it. Rectangles come out in the order they start.
// `cells` is row-major, width * height values.
std::vector<CellRect> MergeCells(const std::vector<int>& cells, int width, int height, int empty = -1);

struct ImportResult {
    std::string templateText;        // the level template (only when errors is empty), ends in '\n'
    std::string templatePath;        // where it goes in the resource tree: "Levels/CampaignLevels/Kitchen_1"
    std::vector<std::string> errors; // every error found, in map order
    bool Ok() const { return errors.empty(); }
};

// Reads, checks and converts the map. The mode is the name of the map's folder (campaign, bonus or
// challenge); the template name is the file name without extension.
ImportResult Import(const std::filesystem::path& mapFile, const ResourceTree& tree);

} // namespace LevelImport
