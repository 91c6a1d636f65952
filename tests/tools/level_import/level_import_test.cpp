/*
 * Tests the importer that turns a tile map, in the map editor's JSON form, into a level template.
 * A test takes TestMap, a small valid map, changes what it needs, and passes its JSON to
 * ImportText, which writes it into a scratch folder and imports it against a scanned resource
 * tree. Error tests look for fragments in the reported lines; others parse the template and walk
 * it with Child, ComponentOf and Position. On the 12 x 12 maps used here, pixels become metres as
 * X = x / 64 - 6 and Z = 6 - y / 64.
 */
#include "tools/level_import/level_import.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/json_reader.h"
#include "platform/data/json_value.h"
#include "platform/data/json_writer.h"
#include "platform/storage/files.h"

namespace {

namespace fs = std::filesystem;
using eng::json::Value;
using LevelImport::CellRect;

// A scratch folder with a resource tree (2 enemy templates, 1 boss template, a few props) and the
// real tileset beside the map folders, as in content/levels/.
class LevelImportTest : public ::testing::Test {
protected:
    // The order matters: the resource files must exist before the scan that counts them, and the
    // tileset before a map is imported, since TestMap names it by the relative path
    // ../tilesets/Level.tsj.
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folder.
        root_ =
            fs::temp_directory_path() / ("level_import_" + std::to_string(getpid()) + "_" +
                                         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        for (const char* file : {"Enemies/1_Melee", "Enemies/2_Ranged", "BossFights/1_Boss", "Props/Sofa", "Props/Door",
                                 "Props/Elevator", "Props/Dirt", "Props/Kitchen/Counter"}) {
            Write(root_ / "resources" / (std::string(file) + ".json"), "{}");
        }
        // A file that is not JSON, beside the two enemy templates, to show that the scan counts
        // templates and not files.
        Write(root_ / "resources" / "Enemies" / "notes.txt", "not a template");
        fs::create_directories(root_ / "levels" / "tilesets");
        fs::copy_file(ORRA_LEVEL_TILESET, root_ / "levels" / "tilesets" / "Level.tsj");
        auto tree = LevelImport::ResourceTree::Scan(root_ / "resources");
        ASSERT_TRUE(tree) << tree.Message();
        tree_ = *tree;
    }
    void TearDown() override { fs::remove_all(root_); }

    // Returns void because the fatal ASSERT macros need it; a failed write ends this function but
    // not its caller.
    static void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(eng::WriteAllText(path, text));
    }

    // Writes the map as levels/<folder>/<name>.tmj and imports it.
    LevelImport::ImportResult ImportText(const std::string& text, const std::string& folder = "campaign",
                                         const std::string& name = "Kitchen_1") {
        // The folder is part of the input: the importer checks the map's mode against it, and the
        // output path depends on it. The file's name matters as well, since it seeds the scatter
        // of dirt.
        const fs::path map = root_ / "levels" / folder / (name + ".tmj");
        Write(map, text);
        return LevelImport::Import(map, tree_);
    }

    fs::path root_;
    LevelImport::ResourceTree tree_;
};

// --- Building maps in the editor's JSON form ---

Value Prop(const char* name, const char* type, Value value) {
    // The type is stated beside the value because the importer checks it: an enemyId given as type
    // string is refused.
    Value p = Value::Object();
    p.Set("name", name);
    p.Set("type", type);
    p.Set("value", std::move(value));
    return p;
}

// The common part of the object kinds: no size, no rotation, visible. Point, Rect and Polyline add
// or overwrite what sets them apart, so a field set twice must keep its last value.
Value Object(int id, const char* type, const char* name, double x, double y, std::vector<Value> props = {}) {
    Value o = Value::Object();
    o.Set("id", id);
    o.Set("name", name);
    o.Set("type", type);
    o.Set("x", x);
    o.Set("y", y);
    o.Set("width", 0);
    o.Set("height", 0);
    o.Set("rotation", 0);
    o.Set("visible", true);
    if (!props.empty()) {
        // Set returns a reference to the stored value, so the properties are pushed into the
        // object itself and not into a copy.
        Value& list = o.Set("properties", Value::Array());
        for (Value& p : props) {
            list.Push(std::move(p));
        }
    }
    return o;
}

// The point flag is what separates this from a rectangle of zero size; the importer refuses a
// marker of the wrong shape.
Value Point(int id, const char* type, const char* name, double x, double y, std::vector<Value> props = {}) {
    Value o = Object(id, type, name, x, y, std::move(props));
    o.Set("point", true);
    return o;
}

// Rectangles get no name, so the importer's messages show them as "object 9 (Elevator)" without a
// quoted name, and a prop made this way is named from its prefab and id, such as Sofa_40.
Value Rect(int id, const char* type, double x, double y, double w, double h, std::vector<Value> props = {}) {
    Value o = Object(id, type, "", x, y, std::move(props));
    o.Set("width", w);
    o.Set("height", h);
    return o;
}

// The points are offsets from (x, y): starting at (352, 352), {0, 0} and {128, 0} describe a path
// two tiles to the right.
Value Polyline(int id, const char* name, double x, double y, std::vector<std::pair<double, double>> points) {
    Value o = Object(id, "Path", name, x, y);
    Value& line = o.Set("polyline", Value::Array());
    for (auto [px, py] : points) {
        Value p = Value::Object();
        p.Set("x", px);
        p.Set("y", py);
        line.Push(std::move(p));
    }
    return o;
}

// A 12 x 12 map: wood floor everywhere, brick walls on the border, one player spawn, an elevator
// and a dead zone; tests add or change what they need.
struct TestMap {
    // Tests that change these must also resize floor and walls, which are already filled for 12 x
    // 12 = 144 cells.
    int width = 12, height = 12;
    // Cells hold global tile ids: 0 is an empty cell, and since firstgid is 1, the tileset's tile
    // n is stored as n + 1. The 1 here is therefore tile 0.
    std::vector<std::uint32_t> floor = std::vector<std::uint32_t>(144, 1);
    std::vector<std::uint32_t> walls = std::vector<std::uint32_t>(144, 0);
    std::vector<Value> properties;
    std::vector<std::pair<std::string, std::vector<Value>>> objectLayers;
    bool base64 = false; // the editor's other uncompressed layer format

    TestMap() {
        // Stays the first property, because tests replace the mode through properties[0].
        properties.push_back(Prop("mode", "string", "campaign"));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (x == 0 || y == 0 || x == width - 1 || y == height - 1) {
                    walls[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                        10;
                }
            }
        }
        // (160, 608) is the centre of cell (2, 9), as 2.5 x 64 = 160 and 9.5 x 64 = 608. Ids 1 to
        // 3 are taken here, so tests use other ids for what they add, and refer to object 1 where
        // they need something that is neither a path nor a boss.
        Layer("Markers").push_back(Point(1, "PlayerSpawn", "", 160, 608));
        Layer("Markers").push_back(Rect(2, "Elevator", 576, 576, 128, 128));
        // The map is 768 px wide; the zone runs from -32 to 800 and so reaches half a tile past it
        // on each side.
        Layer("Markers").push_back(Rect(3, "Deadzone", -32, -32, 832, 832));
    }

    // Creates the layer if it is not there yet, which is enough to make a case of an unknown
    // layer. Adding a layer can move the others in memory, so a returned reference must not be
    // kept across a call that adds one; the tests ask for the layer again for each object.
    std::vector<Value>& Layer(const std::string& name) {
        for (auto& [n, objects] : objectLayers) {
            if (n == name) {
                return objects;
            }
        }
        return objectLayers.emplace_back(name, std::vector<Value>{}).second;
    }
    Value& Find(int id) {
        for (auto& [n, objects] : objectLayers) {
            for (Value& o : objects) {
                if (o.Find("id")->AsInt64() == id) {
                    return o;
                }
            }
        }
        // An unknown id ends in this shared null value, not in the map, so a change made through
        // it would not show up in Text.
        static Value none;
        return none;
    }
    // The index uses the current width: with 12 columns, cell (5, 5) is 5 * 12 + 5 = 65.
    std::uint32_t& Floor(int x, int y) {
        return floor[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }

    // Gids as 32-bit little-endian words in base64.
    static std::string Base64(const std::vector<std::uint32_t>& gids) {
        static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t g : gids) {
            // Lowest byte first, whatever the host's byte order: gid 3 becomes 03 00 00 00.
            for (int shift = 0; shift < 32; shift += 8) {
                bytes.push_back(static_cast<std::uint8_t>((g >> shift) & 0xFFu));
            }
        }
        std::string out;
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            // Three bytes make four digits; 1 to 3 bytes are left here, and a short last group is
            // padded with '='. The bytes 01 00 00 give the chunk 0x010000 and the digits AQAA. A
            // 12 x 12 layer has 576 bytes, which is 192 whole groups, and needs no padding.
            const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
            std::uint32_t chunk = std::uint32_t{bytes[i]} << 16;
            chunk |= n > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0u;
            chunk |= n > 2 ? std::uint32_t{bytes[i + 2]} : 0u;
            out += kDigits[(chunk >> 18) & 63u];
            out += kDigits[(chunk >> 12) & 63u];
            out += n > 1 ? kDigits[(chunk >> 6) & 63u] : '=';
            out += n > 2 ? kDigits[chunk & 63u] : '=';
        }
        return out;
    }

    std::string Text() const {
        Value map = Value::Object();
        map.Set("type", "map");
        map.Set("orientation", "orthogonal");
        map.Set("infinite", false);
        map.Set("width", width);
        map.Set("height", height);
        map.Set("tilewidth", 64);
        map.Set("tileheight", 64);
        Value& props = map.Set("properties", Value::Array());
        for (const Value& p : properties) {
            props.Push(p);
        }
        Value tileset = Value::Object();
        tileset.Set("firstgid", 1);
        // Relative to the map file: from levels/campaign/ it leads to the tileset that SetUp
        // copied.
        tileset.Set("source", "../tilesets/Level.tsj");
        map.Set("tilesets", Value::Array()).Push(std::move(tileset));
        Value& layers = map.Set("layers", Value::Array());
        for (auto [name, cells] : {std::pair{"Floor", &floor}, std::pair{"Walls", &walls}}) {
            Value layer = Value::Object();
            layer.Set("name", name);
            layer.Set("type", "tilelayer");
            // The same cells, either as one base64 string with an encoding field or as a plain
            // array without one.
            if (base64) {
                layer.Set("encoding", "base64");
                layer.Set("data", Base64(*cells));
            } else {
                Value& data = layer.Set("data", Value::Array());
                for (std::uint32_t c : *cells) {
                    data.Push(c);
                }
            }
            layers.Push(std::move(layer));
        }
        // Layers without objects are written too; the unknown layer of the error cases is an empty
        // one.
        for (const auto& [name, objects] : objectLayers) {
            Value layer = Value::Object();
            layer.Set("name", name);
            layer.Set("type", "objectgroup");
            Value& list = layer.Set("objects", Value::Array());
            for (const Value& o : objects) {
                list.Push(o);
            }
            layers.Push(std::move(layer));
        }
        return eng::json::Write(map);
    }
};

// --- Reading the output ---

const Value* Child(const Value& object, std::string_view name) {
    // A missing children list counts as an empty one. The first child with the name is returned as
    // a pointer into the given object, so it is valid only while the parsed value lives unchanged;
    // null means there is none.
    for (const Value& c : object.Find("children") ? object.Find("children")->Items() : std::span<const Value>{}) {
        if (c.Find("name")->AsString() == name) {
            return &c;
        }
    }
    return nullptr;
}

const Value* ComponentOf(const Value& object, std::string_view type) {
    for (const Value& c : object.Find("components") ? object.Find("components")->Items() : std::span<const Value>{}) {
        if (c.Find("type")->AsString() == type) {
            return &c;
        }
    }
    return nullptr;
}

// A null array gives an empty list, so a missing position or scale shows as a failed comparison
// instead of a crash.
std::vector<double> Numbers(const Value* array) {
    std::vector<double> out;
    for (const Value& v : array != nullptr ? array->Items() : std::span<const Value>{}) {
        out.push_back(v.AsDouble());
    }
    return out;
}

std::vector<double> Position(const Value& object) {
    return Numbers(object.Find("transform")->Find("position"));
}

// EXPECT instead of ASSERT, because the function returns a value. After a failed parse the caller
// goes on with a default-constructed Value.
Value ParseOutput(const LevelImport::ImportResult& result) {
    auto parsed = eng::json::Parse(result.templateText);
    EXPECT_TRUE(parsed) << parsed.Message();
    return parsed ? *parsed : Value();
}

// --- Merging ---

TEST(MergeCellsTest, CoversEveryCellWithRectanglesOfOneValue) {
    struct Case {
        const char* what;
        int width, height;
        // Row by row, with -1 for an empty cell; the rectangles are x, y, width and height in
        // cells.
        std::vector<int> cells;
        std::vector<CellRect> rects;
    };
    // A rectangle starts at the first free cell in row order, widens to the right and then grows
    // down. In the L, cell (0, 0) cannot widen and grows to 1 x 3, which leaves the 2 x 1 rest at
    // (1, 2). Where cell (2, 2) is empty, the span of 3 stops after two rows and the last row
    // gives {0, 2, 2, 1}. The order of the rectangles is compared too.
    const Case cases[] = {
        {"one value everywhere is one rectangle", 3, 2, {1, 1, 1, 1, 1, 1}, {{0, 0, 3, 2}}},
        {"empty cells are left out", 3, 2, {-1, 1, 1, -1, 1, 1}, {{1, 0, 2, 2}}},
        {"two values side by side", 4, 2, {1, 1, 2, 2, 1, 1, 2, 2}, {{0, 0, 2, 2}, {2, 0, 2, 2}}},
        {"a row grows down only while its whole span holds",
         3,
         3,
         {1, 1, 1, 1, 1, 1, 1, 1, -1},
         {{0, 0, 3, 2}, {0, 2, 2, 1}}},
        {"an L of one value", 3, 3, {1, -1, -1, 1, -1, -1, 1, 1, 1}, {{0, 0, 1, 3}, {1, 2, 2, 1}}},
        {"a checker board is one rectangle per cell",
         2,
         2,
         {1, 2, 2, 1},
         {{0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}}},
        {"nothing", 2, 2, {-1, -1, -1, -1}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LevelImport::MergeCells(c.cells, c.width, c.height), c.rects) << c.what;
    }
}

// --- Counting the resource tree ---

TEST_F(LevelImportTest, ScanCountsTemplatesAndListsProps) {
    EXPECT_EQ(tree_.enemyTemplates, 2); // notes.txt is no template
    EXPECT_EQ(tree_.bossTemplates, 1);
    EXPECT_TRUE(tree_.templates.contains("Props/Sofa"));
    EXPECT_TRUE(tree_.templates.contains("Props/Kitchen/Counter"));
    EXPECT_FALSE(tree_.templates.contains("Enemies/1_Melee"));
}

// --- Errors ---

TEST_F(LevelImportTest, EveryErrorNamesTheFileTheObjectAndTheProperty) {
    struct Case {
        const char* what;
        std::function<void(TestMap&)> change;
        std::vector<std::string> expected; // fragments of one error line
    };
    // The enemy stands at the centre of cell (5, 5), since 352 = 5.5 x 64; the case of a marker
    // outside the floor clears just that cell.
    const auto enemy = [](std::vector<Value> props) {
        return Point(12, "EnemySpawn", "Guard", 352, 352, std::move(props));
    };
    const auto path = [](int id, const char* name) { return Polyline(id, name, 352, 352, {{0, 0}, {128, 0}}); };
    // The station refers to object 30, so a case that uses this helper also adds a boss with that
    // id; otherwise the station's own reference would be at fault.
    const auto station = [](int id, int order) {
        return Point(id, "BossStation", "", 224, 224, {Prop("boss", "object", 30), Prop("order", "int", order)});
    };
    // A case takes the valid base map and adds the fault it names, so the expected line can be
    // traced to that change.
    const Case cases[] = {
        {"no player spawn",
         [](TestMap& m) { m.Layer("Markers").erase(m.Layer("Markers").begin()); },
         {"layer Markers: no PlayerSpawn"}},
        {"two player spawns",
         [](TestMap& m) { m.Layer("Markers").push_back(Point(9, "PlayerSpawn", "Second", 224, 224)); },
         {"layer Markers: object 9 (PlayerSpawn \"Second\")", "a second PlayerSpawn (object 1 is the first)"}},
        {"two elevators",
         [](TestMap& m) { m.Layer("Markers").push_back(Rect(9, "Elevator", 128, 128, 64, 64)); },
         {"object 9 (Elevator)", "a second Elevator"}},
        {"no dead zone", [](TestMap& m) { m.Layer("Markers").erase(m.Layer("Markers").begin() + 2); }, {"no Deadzone"}},
        {"two dead zones",
         [](TestMap& m) { m.Layer("Markers").push_back(Rect(9, "Deadzone", -64, -64, 900, 900)); },
         {"object 9 (Deadzone)", "a second Deadzone"}},
        {"an enemy id out of range",
         [&](TestMap& m) { m.Layer("Markers").push_back(enemy({Prop("enemyId", "int", 2)})); },
         {"layer Markers: object 12 (EnemySpawn \"Guard\"): property enemyId: 2 is out of range (2 enemy templates)"}},
        {"a negative enemy id",
         [&](TestMap& m) { m.Layer("Markers").push_back(enemy({Prop("enemyId", "int", -1)})); },
         {"object 12 (EnemySpawn \"Guard\"): property enemyId: -1 is out of range"}},
        {"no enemy id",
         [&](TestMap& m) { m.Layer("Markers").push_back(enemy({})); },
         {"object 12", "property enemyId: missing"}},
        {"an enemy id of the wrong type",
         [&](TestMap& m) { m.Layer("Markers").push_back(enemy({Prop("enemyId", "string", "1")})); },
         {"object 12", "property enemyId: expected type int, found string"}},
        {"a boss fight id out of range",
         [&](TestMap& m) {
             // With one boss template the only valid id is 0. The boss still gets a station, so
             // that the error about missing stations does not join in.
             m.Layer("Markers").push_back(Point(30, "BossSpawn", "Chef", 352, 352, {Prop("bossFightId", "int", 1)}));
             m.Layer("Markers").push_back(station(31, 0));
         },
         {"object 30 (BossSpawn \"Chef\"): property bossFightId: 1 is out of range (1 boss templates)"}},
        {"a path with one point",
         [&](TestMap& m) {
             m.Layer("Markers").push_back(enemy({Prop("enemyId", "int", 0), Prop("path", "object", 20)}));
             m.Layer("Paths").push_back(Polyline(20, "Patrol", 352, 352, {{0, 0}}));
         },
         {"layer Paths: object 20 (Path \"Patrol\")", "at least 2 points, this one has 1"}},
        {"a path referred to twice",
         [&](TestMap& m) {
             m.Layer("Markers").push_back(enemy({Prop("enemyId", "int", 0), Prop("path", "object", 20)}));
             m.Layer("Markers").push_back(
                 Point(13, "EnemySpawn", "", 288, 288, {Prop("enemyId", "int", 1), Prop("path", "object", 20)}));
             m.Layer("Paths").push_back(path(20, "Patrol"));
         },
         {"object 20 (Path \"Patrol\")", "more than once (property path of objects 12, 13)"}},
        {"a path nobody refers to",
         [&](TestMap& m) { m.Layer("Paths").push_back(path(20, "Lonely")); },
         {"object 20 (Path \"Lonely\")", "no EnemySpawn or BossStation refers to the path (property path)"}},
        {"a reference to a missing object",
         [&](TestMap& m) {
             m.Layer("Markers").push_back(enemy({Prop("enemyId", "int", 0), Prop("path", "object", 99)}));
         },
         {"object 12 (EnemySpawn \"Guard\"): property path: object 99 does not exist"}},
        {"a path reference to something else",
         [&](TestMap& m) {
             // Object 1 exists, but it is the player spawn, so this is told apart from a reference
             // to nothing.
             m.Layer("Markers").push_back(enemy({Prop("enemyId", "int", 0), Prop("path", "object", 1)}));
         },
         {"object 12", "property path: object 1 is no path of layer Paths"}},
        {"a marker outside the floor",
         [&](TestMap& m) {
             m.Floor(5, 5) = 0;
             m.Layer("Markers").push_back(enemy({Prop("enemyId", "int", 0)}));
         },
         {"object 12 (EnemySpawn \"Guard\")", "the spawn point at (352, 352) px lies outside the floor"}},
        {"a prop outside the map",
         [](TestMap& m) {
             m.Layer("Props").push_back(Point(40, "Prop", "", 900, 100, {Prop("prefab", "string", "Props/Sofa")}));
         },
         {"layer Props: object 40 (Prop)", "the prop at (900, 100) px lies outside the floor"}},
        {"a dirt field reaching off the floor",
         [](TestMap& m) {
             // The field covers cells 2 and 3 in both directions, so clearing (3, 3) takes the
             // floor from under one corner.
             m.Floor(3, 3) = 0;
             m.Layer("Dirt").push_back(Rect(50, "DirtField", 128, 128, 128, 128, {Prop("count", "int", 3)}));
         },
         {"layer Dirt: object 50 (DirtField)", "the field's corner", "lies outside the floor"}},
        {"a dirt piece outside the floor",
         [](TestMap& m) {
             m.Floor(2, 2) = 0;
             m.Layer("Dirt").push_back(Point(51, "Dirt", "", 160, 160));
         },
         {"layer Dirt: object 51 (Dirt)", "the piece at (160, 160) px lies outside the floor"}},
        {"a boss without stations",
         [](TestMap& m) {
             m.Layer("Markers").push_back(Point(30, "BossSpawn", "Chef", 352, 352, {Prop("bossFightId", "int", 0)}));
         },
         {"object 30 (BossSpawn \"Chef\")", "the boss has no stations"}},
        {"two boss spawns",
         [&](TestMap& m) {
             m.Layer("Markers").push_back(Point(30, "BossSpawn", "", 352, 352, {Prop("bossFightId", "int", 0)}));
             m.Layer("Markers").push_back(Point(33, "BossSpawn", "", 288, 352, {Prop("bossFightId", "int", 0)}));
             m.Layer("Markers").push_back(station(31, 0));
         },
         {"object 33 (BossSpawn)", "a second BossSpawn (object 30 is the first)"}},
        {"station orders used twice",
         [&](TestMap& m) {
             m.Layer("Markers").push_back(Point(30, "BossSpawn", "", 352, 352, {Prop("bossFightId", "int", 0)}));
             m.Layer("Markers").push_back(station(31, 0));
             m.Layer("Markers").push_back(station(32, 0));
         },
         {"object 32 (BossStation): property order: 0 is the order of object 31 too"}},
        {"a station whose boss is no boss",
         [&](TestMap& m) {
             // Built by hand because station() points to object 30, and this one must point to the
             // player spawn.
             m.Layer("Markers").push_back(
                 Point(31, "BossStation", "", 224, 224, {Prop("boss", "object", 1), Prop("order", "int", 0)}));
         },
         {"object 31 (BossStation): property boss: object 1 is no BossSpawn"}},
        {"an unknown layer", [](TestMap& m) { m.Layer("Furniture"); }, {"layer Furniture: unknown layer"}},
        {"an unknown object type",
         [](TestMap& m) { m.Layer("Markers").push_back(Point(9, "Spawn", "", 224, 224)); },
         {"object 9 (Spawn)", "unknown object type \"Spawn\" in layer Markers"}},
        {"an object type in the wrong layer",
         [](TestMap& m) { m.Layer("Props").push_back(Point(9, "PlayerSpawn", "", 224, 224)); },
         {"layer Props: object 9 (PlayerSpawn)", "unknown object type"}},
        {"an unknown property",
         [&](TestMap& m) {
             m.Layer("Markers").push_back(enemy({Prop("enemyId", "int", 0), Prop("speed", "float", 2.0)}));
         },
         {"object 12 (EnemySpawn \"Guard\"): property speed: unknown property"}},
        {"an unknown prop path",
         [](TestMap& m) {
             m.Layer("Props").push_back(Point(40, "Prop", "", 224, 224, {Prop("prefab", "string", "Props/Sofaa")}));
         },
         {"object 40 (Prop): property prefab: \"Props/Sofaa\" is no template of Props/"}},
        {"a prefab outside Props/",
         [](TestMap& m) {
             // A template that exists in the resource tree but not among the props.
             m.Layer("Props").push_back(Point(40, "Prop", "", 224, 224, {Prop("prefab", "string", "Enemies/1_Melee")}));
         },
         {"object 40 (Prop): property prefab"}},
        {"a mode that is not the folder's",
         [](TestMap& m) { m.properties[0] = Prop("mode", "string", "bonus"); },
         {"Kitchen_1.tmj: property mode: \"bonus\" does not match the folder \"campaign\""}},
        {"a time on a campaign level",
         [](TestMap& m) { m.properties.push_back(Prop("time", "int", 30)); },
         {"Kitchen_1.tmj: property time: unknown property"}},
        {"an unknown power-up",
         [](TestMap& m) { m.properties.push_back(Prop("powerUps", "string", "Heal,Laser")); },
         {"property powerUps: unknown power-up \"Laser\""}},
        {"a tile without kind",
         [](TestMap& m) { m.Floor(4, 4) = 21; },
         {"layer Floor: cell (4, 4): property kind: tile 20 has no kind in the tileset"}},
        {"a wall tile in the floor layer",
         [](TestMap& m) { m.Floor(4, 4) = 9; },
         {"layer Floor: cell (4, 4): property kind: tile 8 is a wall tile"}},
        {"a wall on no floor inside the map",
         [](TestMap& m) {
             m.Floor(4, 4) = 0;
             m.walls[4 * 12 + 4] = 9;
         },
         {"layer Walls: cell (4, 4): the wall stands on no floor cell"}},
        {"a dead zone leaving out floor",
         [](TestMap& m) { m.Find(3).Set("width", 600); },
         {"object 3 (Deadzone)", "leaves out the floor cell (8, 0)"}},
        {"a marker of the wrong shape",
         [](TestMap& m) { m.Layer("Markers").push_back(Rect(9, "PlayerSpawn", 128, 128, 64, 64)); },
         {"object 9 (PlayerSpawn)", "must be a point, not a rectangle"}},
        {"a map too small",
         [](TestMap& m) {
             // The three change together so that the layers hold 11 x 12 = 132 cells and still
             // match the stated size. The walls are emptied since their border was laid out for
             // rows of 12.
             m.width = 11;
             m.floor.resize(132);
             m.walls.assign(132, 0);
         },
         {"Kitchen_1.tmj: map size: 11 x 12 tiles"}},
    };
    for (const Case& c : cases) {
        TestMap map;
        c.change(map);
        const LevelImport::ImportResult result = ImportText(map.Text());
        EXPECT_FALSE(result.Ok()) << c.what;
        // A refused map must leave no text that could be written out as a level.
        EXPECT_TRUE(result.templateText.empty()) << c.what;
        std::string all;
        // One matching line is enough, as a broken map may report further errors.
        bool found = false;
        for (const std::string& line : result.errors) {
            all += line + "\n";
            // Each fragment has to be in this same line; fragments spread over several lines would
            // not show that one message names the file, the object and the property together.
            bool every = line.starts_with((root_ / "levels" / "campaign" / "Kitchen_1.tmj").generic_string() + ": ");
            for (const std::string& fragment : c.expected) {
                every = every && line.find(fragment) != std::string::npos;
            }
            found = found || every;
        }
        EXPECT_TRUE(found) << c.what << ": no error line holds every expected fragment; the errors are:\n" << all;
    }
}

TEST_F(LevelImportTest, TheBaseMapOfTheErrorCasesImports) {
    // Without this, a fault in the base map would satisfy the error cases above by accident.
    const auto result = ImportText(TestMap().Text());
    // The message is evaluated only when the check fails, so front() is not called on the empty
    // error list of a good import.
    ASSERT_TRUE(result.Ok()) << result.errors.front();
    EXPECT_EQ(result.templatePath, "Levels/CampaignLevels/Kitchen_1");
}

TEST_F(LevelImportTest, Base64TileDataReadsLikeCsv) {
    // Carpet in one corner, flipped cells (high gid bits) and a plaster wall on it: the flags only
    // turn the picture, the cell keeps its tile.
    TestMap csv;
    csv.Floor(1, 1) = 3;
    // The top bit marks a flip; masked off, the gid is 3 again, the same tile as in the cell to
    // the left.
    csv.Floor(2, 1) = 0x80000000u | 3u;
    csv.walls[5 * 12 + 5] = 9;
    // Copied after the edits, so the two maps differ in nothing but the encoding of their tile
    // data.
    TestMap base64 = csv;
    base64.base64 = true;
    const auto a = ImportText(csv.Text());
    const auto b = ImportText(base64.Text());
    ASSERT_TRUE(a.Ok()) << a.errors.front();
    ASSERT_TRUE(b.Ok()) << b.errors.front();
    EXPECT_EQ(a.templateText, b.templateText);
    // Equal outputs alone would also pass if both encodings lost these cells; the names show that
    // both materials arrived.
    EXPECT_NE(a.templateText.find("\"name\": \"Floor_Carpet_"), std::string::npos);
    EXPECT_NE(a.templateText.find("\"name\": \"Wall_Plaster_"), std::string::npos);
}

TEST_F(LevelImportTest, AMapOutsideTheModeFoldersIsRefused) {
    // The map lands in levels/levels/, which is no mode's folder, although its mode property still
    // says campaign.
    const auto result = ImportText(TestMap().Text(), "levels", "Kitchen_1");
    ASSERT_FALSE(result.Ok());
    EXPECT_NE(result.errors.front().find("must lie in a folder campaign, bonus or challenge"), std::string::npos);
}

// --- A good map ---

class SampleLevelTest : public LevelImportTest {
protected:
    // The base SetUp comes first: it makes the folder, the tileset copy and the tree that
    // ImportText needs. The sample's text is then written into the scratch folder and imported
    // from there.
    void SetUp() override {
        LevelImportTest::SetUp();
        auto text = eng::ReadAllText(fs::path(ORRA_LEVEL_FIXTURES) / "campaign" / "Sample_1.tmj");
        ASSERT_TRUE(text) << text.Message();
        result_ = ImportText(*text, "campaign", "Sample_1");
        ASSERT_TRUE(result_.Ok()) << result_.errors.front();
        output_ = ParseOutput(result_);
        // level_ points into output_, so output_ must not be assigned again after this.
        level_ = output_.Find("root");
        ASSERT_NE(level_, nullptr);
    }
    LevelImport::ImportResult result_;
    Value output_;
    const Value* level_ = nullptr;
};

TEST_F(SampleLevelTest, FloorsAndWallsAreMergedSlabsOfTheirMaterial) {
    struct Slab {
        const char* group;
        const char* material;
        // Centre and size in metres. Columns 0-5 are 6 wide with their centre at 3 - 6 = -3; a
        // floor 0.2 thick with its centre at -0.1 has its top at 0, and walls 1.2 high with their
        // centre at 0.6 stand on it. The top border row takes both corners, so the side walls are
        // 11 long, from row 1 down, and the bottom one is 10 wide between them.
        std::vector<double> position, scale;
    };
    // Wood covers columns 0-5 and kitchen tiles 6-11; brick runs round the border; the plaster wall at
    // column 6 has a door gap at row 3, so it is two blocks.
    const Slab expected[] = {
        {"Floor", "Materials/Floor_Wood", {-3, -0.1, 0}, {6, 0.2, 12}},
        {"Floor", "Materials/Floor_Tiles", {3, -0.1, 0}, {6, 0.2, 12}},
        {"Walls", "Materials/Wall_Brick", {0, 0.6, 5.5}, {12, 1.2, 1}},
        {"Walls", "Materials/Wall_Brick", {-5.5, 0.6, -0.5}, {1, 1.2, 11}},
        {"Walls", "Materials/Wall_Plaster", {0.5, 0.6, 4}, {1, 1.2, 2}},
        {"Walls", "Materials/Wall_Brick", {5.5, 0.6, -0.5}, {1, 1.2, 11}},
        {"Walls", "Materials/Wall_Plaster", {0.5, 0.6, 1.5}, {1, 1.2, 1}},
        {"Walls", "Materials/Wall_Brick", {0, 0.6, -5.5}, {10, 1.2, 1}},
    };
    // Floors first, then walls, both in the order of the output, so that index i matches the
    // expected list.
    std::vector<const Value*> slabs;
    for (const char* group : {"Floor", "Walls"}) {
        const Value* g = Child(*level_, group);
        ASSERT_NE(g, nullptr) << group;
        for (const Value& s : g->Find("children")->Items()) {
            slabs.push_back(&s);
        }
    }
    ASSERT_EQ(slabs.size(), std::size(expected));
    for (std::size_t i = 0; i < slabs.size(); ++i) {
        const Value& s = *slabs[i];
        const Slab& e = expected[i];
        SCOPED_TRACE(s.Find("name")->AsString());
        EXPECT_EQ(Position(s), e.position);
        EXPECT_EQ(Numbers(s.Find("transform")->Find("scale")), e.scale);
        EXPECT_EQ(s.Find("layer")->AsString(), std::string(e.group) == "Floor" ? "Default" : "Obstacle");
        EXPECT_EQ(ComponentOf(s, "MeshFilter")->Find("fields")->Find("meshName")->AsString(), "Cube");
        EXPECT_EQ((*ComponentOf(s, "MeshRenderer")->Find("fields")->Find("materials"))[0].Find("asset")->AsString(),
                  e.material);
        EXPECT_NE(ComponentOf(s, "BoxCollider"), nullptr);
    }
}

TEST_F(SampleLevelTest, MarkersCarryTheirComponentsAtWorldPositions) {
    const Value* config = ComponentOf(*level_, "LevelConfig");
    ASSERT_NE(config, nullptr);
    const Value& powerUps = *config->Find("fields")->Find("powerUps");
    ASSERT_EQ(powerUps.size(), 2u); // "Rage, Gun:ad"
    // The order of the property's list is kept, and the suffix :ad on the second entry becomes
    // claimWithAd.
    EXPECT_EQ(powerUps[0].Find("type")->AsInt64(), 6);
    EXPECT_FALSE(powerUps[0].Find("claimWithAd")->AsBool());
    EXPECT_EQ(powerUps[1].Find("type")->AsInt64(), 2);
    EXPECT_TRUE(powerUps[1].Find("claimWithAd")->AsBool());

    const Value* markers = Child(*level_, "Markers");
    ASSERT_NE(markers, nullptr);
    // Map (160, 608) px on a 12 x 12 map: X = 2.5 - 6, Z = 6 - 9.5.
    const Value* player = Child(*markers, "PlayerSpawn");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Find("template")->AsString(), "Props/Marker_Player");
    EXPECT_EQ(Position(*player), (std::vector<double>{-3.5, 0, -3.5}));
    EXPECT_NE(ComponentOf(*player, "PlayerSpawnPoint"), nullptr);

    const Value* guard = Child(*markers, "Guard");
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->Find("template")->AsString(), "Props/Marker_Enemy");
    EXPECT_EQ(Position(*guard), (std::vector<double>{2.5, 0, 2.5}));
    EXPECT_EQ(Numbers(guard->Find("transform")->Find("rotation")), (std::vector<double>{0, 90, 0}));
    const Value* spawn = ComponentOf(*guard, "EnemySpawnPoint");
    ASSERT_NE(spawn, nullptr);
    EXPECT_EQ(spawn->Find("fields")->Find("enemyId")->AsInt64(), 1);
    EXPECT_EQ(spawn->Find("fields")->Find("groupId")->AsInt64(), 2);
    EXPECT_TRUE(spawn->Find("fields")->Find("hasKey")->AsBool());
    EXPECT_NE(ComponentOf(*guard, "Spline"), nullptr);
    // The patrol runs 2 m east, then 2 m south, in world terms; the guard faces east (90 degrees), so
    // in its own frame the points lie ahead (+Z) and then to its right (+X).
    const std::vector<std::vector<double>> points{{0, 0, 0}, {0, 0, 2}, {2, 0, 2}};
    const Value& children = *guard->Find("children");
    // Three points, the first at the guard itself. They are stored in the guard's frame because
    // children inherit its turn of 90 degrees; offsets left in the map's axes would be turned a
    // second time.
    ASSERT_EQ(children.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(Position(children[i]), points[i]) << "point " << i;
        EXPECT_NE(ComponentOf(children[i], "SplinePoint"), nullptr);
        EXPECT_EQ(children[i].Find("template")->AsString(), "Props/Marker_PathPoint");
    }

    // The boss spawn point lists the stations in their order; they sit in a sibling group.
    const Value* boss = Child(*markers, "Boss");
    ASSERT_NE(boss, nullptr);
    const Value& refs = *ComponentOf(*boss, "BossFightSpawnPoint")->Find("fields")->Find("points");
    const Value* stations = Child(*level_, "BossStations");
    ASSERT_NE(stations, nullptr);
    ASSERT_EQ(refs.size(), 2u);
    const Value* first = Child(*stations, "Station_0");
    const Value* second = Child(*stations, "Station_1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The boss refers to its stations by id, not by name, so the ids written in both places have
    // to agree.
    EXPECT_EQ(refs[0].Find("ref")->AsInt64(), first->Find("id")->AsInt64());
    EXPECT_EQ(refs[1].Find("ref")->AsInt64(), second->Find("id")->AsInt64());
    EXPECT_EQ(Position(*first), (std::vector<double>{1.5, 0, 0.5})); // object 5, order 0, at (480, 352) px
}

TEST_F(SampleLevelTest, PropsDirtNavigationAndDeadzone) {
    const Value* props = Child(*level_, "Props");
    ASSERT_NE(props, nullptr);
    const Value* exit = Child(*props, "Exit");
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->Find("template")->AsString(), "Props/Elevator");
    EXPECT_EQ(Position(*exit), (std::vector<double>{4, 0, -4})); // centred in its 2 x 2 m rectangle
    const Value* sofa = Child(*props, "Sofa");
    ASSERT_NE(sofa, nullptr);
    EXPECT_EQ(Position(*sofa), (std::vector<double>{-3, 0, 3.5}));
    EXPECT_NE(ComponentOf(*sofa, "ExplodableObject"), nullptr);
    EXPECT_EQ(ComponentOf(*sofa, "MoneySpawner")->Find("fields")->Find("count")->AsInt64(), 3);
    // A prop without a name in the map is called after its prefab and its object id, here 21.
    const Value* door = Child(*props, "Door_21");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(ComponentOf(*door, "ExplodableObject"), nullptr); // explode: false
    EXPECT_EQ(Position(*door), (std::vector<double>{0.5, 0, 2.5}));

    // Four scattered pieces inside the field (3..5, 6..8 tiles) and one placed piece.
    const Value& dirt = *Child(*level_, "Dirt")->Find("children");
    ASSERT_EQ(dirt.size(), 5u);
    // Where a piece lands depends on the seed, so only the bounds are checked: tiles 3 to 5 give X
    // from -3 to -1, and tiles 6 to 8 give Z from 0 down to -2.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::vector<double> p = Position(dirt[i]);
        EXPECT_GE(p[0], -3.0);
        EXPECT_LE(p[0], -1.0);
        EXPECT_GE(p[2], -2.0);
        EXPECT_LE(p[2], 0.0);
        EXPECT_EQ(dirt[i].Find("template")->AsString(), "Props/Dirt");
        EXPECT_EQ(dirt[i].Find("layer")->AsString(), "Shredded");
    }
    EXPECT_EQ(Position(dirt[4]), (std::vector<double>{-1.5, 0, -2.5}));

    const Value* navigation = Child(*level_, "Navigation");
    ASSERT_NE(navigation, nullptr);
    const Value* surface = ComponentOf(*navigation, "NavMeshSurface");
    ASSERT_NE(surface, nullptr);
    EXPECT_FALSE(surface->Find("enabled")->AsBool(true));
    // The navigator has to refer to the surface by the id of the component, not by that of the
    // object that holds both.
    EXPECT_EQ(ComponentOf(*navigation, "Navigator")->Find("fields")->Find("surface")->Find("ref")->AsInt64(),
              surface->Find("id")->AsInt64());

    const Value* zone = Child(*level_, "Deadzone");
    ASSERT_NE(zone, nullptr);
    // 10 high with its centre at 5, the zone starts at floor level; 13 wide on a 12 m map, it
    // reaches 0.5 m past each side.
    EXPECT_EQ(Position(*zone), (std::vector<double>{0, 5, 0}));
    EXPECT_EQ(Numbers(zone->Find("transform")->Find("scale")), (std::vector<double>{13, 10, 13}));
    EXPECT_NE(ComponentOf(*zone, "Deadzone"), nullptr);
    EXPECT_TRUE(ComponentOf(*zone, "BoxCollider")->Find("fields")->Find("isTrigger")->AsBool());
}

TEST_F(SampleLevelTest, TheSameMapGivesTheSameBytes) {
    auto text = eng::ReadAllText(fs::path(ORRA_LEVEL_FIXTURES) / "campaign" / "Sample_1.tmj");
    ASSERT_TRUE(text);
    // A second import of the same text under the same name, so anything that varies from run to
    // run would show as a difference.
    const auto again = ImportText(*text, "campaign", "Sample_1");
    EXPECT_EQ(again.templateText, result_.templateText);
    // The scatter is seeded by the map's name: another name moves the pieces, nothing else.
    const auto renamed = ImportText(*text, "campaign", "Sample_2");
    ASSERT_TRUE(renamed.Ok());
    EXPECT_NE(renamed.templateText, result_.templateText);
}

TEST_F(LevelImportTest, ATurnedRectangleIsPlacedAtItsCentre) {
    // A 2 x 1 m rectangle with its corner at (128, 128) px, turned 90 degrees clockwise about that
    // corner: its centre is 0.5 m left of and 1 m below the corner on screen.
    TestMap map;
    Value sofa = Rect(40, "Prop", 128, 128, 128, 64, {Prop("prefab", "string", "Props/Sofa")});
    // Turning the half size (64, 32) px clockwise, with Y pointing down, gives (-32, 64), so the
    // centre is at (96, 192) px: X = 1.5 - 6 = -4.5 and Z = 6 - 3 = 3.
    sofa.Set("rotation", 90);
    map.Layer("Props").push_back(std::move(sofa));
    const auto result = ImportText(map.Text());
    ASSERT_TRUE(result.Ok()) << result.errors.front();
    const Value out = ParseOutput(result);
    const Value* prop = Child(*Child(*out.Find("root"), "Props"), "Sofa_40");
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(Position(*prop), (std::vector<double>{-4.5, 0, 3}));
    EXPECT_EQ(Numbers(prop->Find("transform")->Find("rotation")), (std::vector<double>{0, 90, 0}));
}

TEST_F(LevelImportTest, BonusLevelsCarryTheirTime) {
    struct Case {
        const char* what;
        std::vector<Value> extra;
        std::int64_t time;
    };
    const Case cases[] = {
        {"default", {}, 60},
        {"given", {Prop("time", "int", 45)}, 45},
    };
    for (const Case& c : cases) {
        TestMap map;
        // Replaces the mode set by the constructor; it must match the folder "bonus" that the map
        // is imported from.
        map.properties[0] = Prop("mode", "string", "bonus");
        for (const Value& v : c.extra) {
            map.properties.push_back(v);
        }
        const auto result = ImportText(map.Text(), "bonus", "Garden_1");
        ASSERT_TRUE(result.Ok()) << c.what << ": " << result.errors.front();
        EXPECT_EQ(result.templatePath, "Levels/BonusLevels/Garden_1");
        const Value out = ParseOutput(result);
        const Value* config = ComponentOf(*out.Find("root"), "BonusLevelConfig");
        ASSERT_NE(config, nullptr) << c.what;
        EXPECT_EQ(config->Find("fields")->Find("time")->AsInt64(), c.time) << c.what;
        // A bonus level gets its own config in place of the campaign's, not both.
        EXPECT_EQ(ComponentOf(*out.Find("root"), "LevelConfig"), nullptr) << c.what;
    }
}

} // namespace

TEST_F(LevelImportTest, EveryPropEndsWithOneDestructibleMarkerOrNone) {
    // A prop whose template already carries the marker is never given a second one; `explode` false
    // switches the template's marker off instead of leaving it counted.
    Write(root_ / "resources" / "Props" / "Vase.json",
          R"({"root": {"id": 1, "name": "Vase", "components": [{"type": "ExplodableObject"}]}})");
    // SetUp scanned before Vase.json existed, so the tree has to be scanned again to know the new
    // prop and its marker.
    auto tree = LevelImport::ResourceTree::Scan(root_ / "resources");
    ASSERT_TRUE(tree) << tree.Message();
    tree_ = *tree;
    EXPECT_TRUE(tree_.breakable.contains("Props/Vase"));
    EXPECT_FALSE(tree_.breakable.contains("Props/Sofa"));
    struct Case {
        const char* prefab;
        bool explode;
        // Vase with explode gets nothing, as its template has the marker; Vase without it gets an
        // override that switches the marker off. Sofa with explode gets the component added, and
        // Sofa without it needs nothing.
        bool addsMarker;
        bool switchesOff;
    };
    const Case cases[] = {
        {"Props/Vase", true, false, false},
        {"Props/Vase", false, false, true},
        {"Props/Sofa", true, true, false},
        {"Props/Sofa", false, false, false},
    };
    for (const Case& c : cases) {
        TestMap map;
        map.Layer("Props").push_back(Point(40, "Prop", "Piece", 256, 256,
                                           {Prop("prefab", "string", c.prefab), Prop("explode", "bool", c.explode)}));
        const auto result = ImportText(map.Text());
        const std::string what = std::string(c.prefab) + (c.explode ? " explode" : " no explode");
        ASSERT_TRUE(result.Ok()) << what << ": " << result.errors.front();
        const Value out = ParseOutput(result);
        const Value* prop = Child(*Child(*out.Find("root"), "Props"), "Piece");
        ASSERT_NE(prop, nullptr) << what;
        EXPECT_EQ(ComponentOf(*prop, "ExplodableObject") != nullptr, c.addsMarker) << what;
        const Value* overrides = prop->Find("overrides");
        EXPECT_EQ(overrides != nullptr, c.switchesOff) << what;
        if (overrides != nullptr) {
            // One override, for the marker and nothing else; the component stays in the template
            // and is disabled on this prop.
            ASSERT_EQ(overrides->size(), 1u) << what;
            const Value& off = (*overrides)[0];
            EXPECT_EQ(off.Find("path")->AsString(), "");
            EXPECT_EQ(off.Find("component")->AsString(), "ExplodableObject");
            EXPECT_FALSE(off.Find("enabled")->AsBool());
        }
    }
}
