/*
 * Turns a room drawn as a JSON tile map into the JSON text of a level template. Import creates an
 * Importer, whose passes run in a fixed order: parse map and tileset, collect objects, check
 * references and counts, build the tree. Problems are gathered as text lines, and the passes stop
 * at two gates when there are some, because later passes index arrays and follow pointers that
 * earlier ones filled. ResourceTree::Scan supplies the template names and counts that a map is
 * checked against. Object ids follow creation order and scattered pieces are seeded from the map's
 * name, so equal input gives equal text.
 */
#include "tools/level_import/level_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <system_error>
#include <utility>

#include "platform/data/json_reader.h"
#include "platform/data/json_value.h"
#include "platform/data/json_writer.h"
#include "platform/storage/files.h"

namespace LevelImport {

namespace {

using eng::json::Value;

// One tile becomes one world unit. ReadSettings and ReadTileset refuse other tile sizes, so the
// pixel-to-world conversions can divide by this constant.
constexpr double kTilePixels = 64.0;
// Both bounds are allowed sizes: a side of 12 or 40 tiles passes, 11 or 41 is an error.
constexpr int kMinTiles = 12;
constexpr int kMaxTiles = 40;
// Heights are in world units. Floor blocks reach from -0.2 up to 0, so their top is the height at
// which Pose puts objects by default.
constexpr double kFloorThickness = 0.2;
constexpr double kWallHeight = 1.2;
constexpr double kDeadzoneHeight = 10.0;
// A field scatters its pieces one by one into the template; far above any sensible room's dirt.
constexpr std::int64_t kMaxDirtPerField = 1000;
// Cell values of the tile layers: the tile id, or none.
constexpr int kNoTile = -1;
// Gid bits that only flip or turn the picture of a cell.
constexpr std::uint64_t kGidFlagMask = 0xF0000000u;

// --- Small helpers ------------------------------------------------------------------------------

// Rounds to 0.1 mm and turns -0 into 0, so the written text does not depend on libm's last bit.
float Metres(double v) {
    // For example 1.23456 becomes 1.2346, while -0.00003 rounds to -0 and is replaced by 0 below.
    const double r = std::round(v * 10000.0) / 10000.0;
    return static_cast<float>(r == 0.0 ? 0.0 : r);
}

// [0, 360), with the four right angles exact.
double NormalDegrees(double degrees) {
    double d = std::fmod(degrees, 360.0);
    // fmod keeps the sign of its first argument: -90 is still -90 here and becomes 270.
    if (d < 0.0) {
        d += 360.0;
    }
    return d;
}

// Sine and cosine of a clockwise-on-screen angle; multiples of 90 degrees are exact.
void SinCos(double degrees, double& s, double& c) {
    const double d = NormalDegrees(degrees);
    // The library functions would leave tiny remainders at these angles, because pi is rounded:
    // the sine of 180 degrees comes out near 1e-16. Exact values keep the corners of
    // quarter-turned rectangles on cell borders, where such a remainder could make FloorAt pick
    // the neighbouring cell.
    if (d == 0.0) {
        s = 0.0, c = 1.0;
    } else if (d == 90.0) {
        s = 1.0, c = 0.0;
    } else if (d == 180.0) {
        s = 0.0, c = -1.0;
    } else if (d == 270.0) {
        s = -1.0, c = 0.0;
    } else {
        const double r = d * 3.14159265358979323846 / 180.0;
        s = std::sin(r);
        c = std::cos(r);
    }
}

// Rotations and scales are built here too, so they get the same rounding as positions.
Value Vec3(double x, double y, double z) {
    Value v = Value::Array();
    v.Push(Metres(x));
    v.Push(Metres(y));
    v.Push(Metres(z));
    return v;
}

// The 64-bit FNV-1a hash, used to seed the dirt scatter. std::hash may give other values with
// another standard library, which would move every piece. Reading bytes as unsigned char keeps
// values above 127 from spreading a sign into the upper bits.
std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char ch : text) {
        h ^= ch;
        h *= 1099511628211ull;
    }
    return h;
}

// A fixed sequence from a seed (the scatter must not depend on the standard library's engines).
struct SplitMix {
    std::uint64_t state;
    // The state advances first and a copy of it is mixed, so equal seeds give equal sequences. All
    // arithmetic is unsigned and wraps, which makes the multiplications well defined for every
    // state.
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // [0, 1) with 53 random bits.
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
};

// Collects 6 bits per character and emits a byte as soon as 8 are waiting. Padding, spaces and
// line ends are skipped wherever they stand, and bits left at the end are dropped, so a text cut
// short still decodes; the caller has to check the byte count. Any other character fails the whole
// text.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char ch : text) {
        int v = -1;
        if (ch >= 'A' && ch <= 'Z') {
            v = ch - 'A';
        } else if (ch >= 'a' && ch <= 'z') {
            v = ch - 'a' + 26;
        } else if (ch >= '0' && ch <= '9') {
            v = ch - '0' + 52;
        } else if (ch == '+') {
            v = 62;
        } else if (ch == '/') {
            v = 63;
        } else if (ch == '=' || ch == '\n' || ch == '\r' || ch == ' ') {
            continue;
        } else {
            return std::nullopt;
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        count += 6;
        // For "AQ==" the two letters give 0 and 16: count reaches 12, drops to 4, and 16 >> 4 is
        // the byte 1. The last 4 bits are not emitted. Bits already used stay in the word until
        // they are shifted out, so the mask has to remove them.
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>((bits >> count) & 0xFFu));
        }
    }
    return out;
}

std::string Quoted(std::string_view s) {
    std::string out = "\"";
    out += s;
    out += '"';
    return out;
}

// Formats coordinates for error texts: 128.0 is shown as 128. The template does not use it; the
// JSON writer formats the numbers there.
std::string Number(double v) {
    std::string out;
    eng::AppendJsonNumber(out, v);
    if (out.size() > 2 && out.ends_with(".0")) {
        out.resize(out.size() - 2);
    }
    return out;
}

// --- Properties ---------------------------------------------------------------------------------

struct Property {
    std::string name;
    std::string type; // the editor's property type: string, int, float, bool, object, ...
    // Points into a parsed document, which must outlive the property: map_ for the map and its
    // objects, the local tileset in ReadTileset for tiles.
    const Value* value = nullptr;
};

// Something that carries custom properties and is named in errors: the map, a tile, an object.
struct Subject {
    std::string label; // "layer Markers: object 12 (EnemySpawn \"Guard\")", empty for the map
    std::vector<Property> properties;

    // When a name is listed twice the first entry wins.
    const Property* Find(std::string_view name) const {
        for (const Property& p : properties) {
            if (p.name == name) {
                return &p;
            }
        }
        return nullptr;
    }
};

// Writes straight into the caller's list, which must outlive it. Any looks at that same list, so
// it covers everything reported so far in this import.
class Errors {
public:
    Errors(std::string file, std::vector<std::string>& out) : file_(std::move(file)), out_(out) {}

    // A line reads file, place, problem, as in "Room.json: layer Floor: must be a tile layer". An
    // empty place, used for the map itself, drops the middle part.
    void Add(std::string_view where, std::string_view what) {
        std::string line = file_ + ": ";
        if (!where.empty()) {
            line.append(where).append(": ");
        }
        line.append(what);
        out_.push_back(std::move(line));
    }
    void Property(const Subject& s, std::string_view name, std::string_view what) {
        Add(s.label, "property " + std::string(name) + ": " + std::string(what));
    }
    bool Any() const { return !out_.empty(); }

private:
    std::string file_;
    std::vector<std::string>& out_;
};

// No list at all is normal and gives an empty result. A broken entry is reported and skipped, so
// the others are still read. An entry without a type counts as a string; whether the value fits
// its type is tested later, in Read.
std::vector<Property> ReadProperties(const Value& owner, std::string_view where, Errors& errors) {
    std::vector<Property> out;
    const Value* list = owner.Find("properties");
    if (list == nullptr) {
        return out;
    }
    if (!list->IsArray()) {
        errors.Add(where, "properties: expected an array");
        return out;
    }
    for (const Value& item : list->Items()) {
        const Value* name = item.Find("name");
        const Value* value = item.Find("value");
        if (name == nullptr || !name->IsString() || value == nullptr) {
            errors.Add(where, "properties: every entry needs a name and a value");
            continue;
        }
        const Value* type = item.Find("type");
        out.push_back({name->AsString(), type != nullptr ? type->AsString() : std::string("string"), value});
    }
    return out;
}

// Reports every property whose name is not in `known`.
void CheckKnown(const Subject& s, std::initializer_list<std::string_view> known, Errors& errors) {
    for (const Property& p : s.properties) {
        if (std::find(known.begin(), known.end(), p.name) == known.end()) {
            std::string list;
            for (std::string_view k : known) {
                list += list.empty() ? "" : ", ";
                list += k;
            }
            errors.Property(s, p.name, "unknown property (known here: " + (list.empty() ? "none" : list) + ")");
        }
    }
}

// Compares the type declared in the editor, not the JSON value: a property declared float is
// refused where int is wanted, even when it holds 3. Null stands for missing or mistyped, and only
// a missing optional property passes without a message.
const Property* Typed(const Subject& s, std::string_view name, std::string_view type, bool required, Errors& errors) {
    const Property* p = s.Find(name);
    if (p == nullptr) {
        if (required) {
            errors.Property(s, name, "missing");
        }
        return nullptr;
    }
    if (p->type != type) {
        errors.Property(s, name, "expected type " + std::string(type) + ", found " + p->type);
        return nullptr;
    }
    return p;
}

// The value of a property of the editor's type `type`, when `get` accepts it; every other case is
// reported (a missing property only when it is required).
template <class T, class Get>
std::optional<T> Read(const Subject& s, std::string_view name, std::string_view type, bool required,
                      std::string_view expected, Errors& errors, Get get) {
    const Property* p = Typed(s, name, type, required, errors);
    if (p == nullptr) {
        return std::nullopt;
    }
    // `out` is handed on only after `get` returned true, so a getter may fill it before it tests
    // the kind of value, as those for bool and string do.
    T out{};
    if (!get(*p->value, out)) {
        errors.Property(s, name, expected);
        return std::nullopt;
    }
    return out;
}

std::optional<std::int64_t> IntProperty(const Subject& s, std::string_view name, bool required, Errors& errors) {
    return Read<std::int64_t>(s, name, "int", required, "expected an integer", errors,
                              [](const Value& v, std::int64_t& out) { return v.TryGetInt64(out); });
}

// Missing is allowed, and the caller supplies the default: false for `hasKey`, true for `explode`.
std::optional<bool> BoolProperty(const Subject& s, std::string_view name, Errors& errors) {
    return Read<bool>(s, name, "bool", false, "expected true or false", errors, [](const Value& v, bool& out) {
        out = v.AsBool();
        return v.IsBool();
    });
}

std::optional<std::string> StringProperty(const Subject& s, std::string_view name, bool required, Errors& errors) {
    return Read<std::string>(s, name, "string", required, "expected a string", errors,
                             [](const Value& v, std::string& out) {
                                 out = v.AsString();
                                 return v.IsString();
                             });
}

// An object reference; the editor writes 0 for "none".
std::optional<std::int64_t> RefProperty(const Subject& s, std::string_view name, bool required, Errors& errors) {
    auto id = Read<std::int64_t>(s, name, "object", required, "expected an object id", errors,
                                 [](const Value& v, std::int64_t& out) { return v.TryGetInt64(out); });
    // An optional reference to 0 is treated like a property that was left out, so callers see one
    // form of "none".
    if (id && *id == 0) {
        if (required) {
            errors.Property(s, name, "refers to no object");
        }
        return std::nullopt;
    }
    return id;
}

// An integer with a lower bound; `upper` (exclusive) with its description when given.
std::optional<std::int64_t> RangedInt(const Subject& s, std::string_view name, bool required, std::int64_t upper,
                                      std::string_view what, Errors& errors) {
    std::optional<std::int64_t> v = IntProperty(s, name, required, errors);
    if (!v) {
        return v;
    }
    // An empty `what` switches the upper bound off, and `upper` is then ignored. With 5 enemy
    // templates the ids 0 to 4 pass and 5 is reported as "5 is out of range (5 enemy templates)".
    // When no template was found the bound is 0 and every id fails.
    if (*v < 0 || (!what.empty() && *v >= upper)) {
        std::string message = std::to_string(*v) + " is out of range";
        message += what.empty() ? std::string(" (it must be 0 or more)")
                                : " (" + std::to_string(upper) + " " + std::string(what) + ")";
        errors.Property(s, name, message);
        return std::nullopt;
    }
    return v;
}

// --- The map's pieces ---------------------------------------------------------------------------

enum class Mode { Campaign, Bonus, Challenge };

struct ModeInfo {
    Mode mode;
    std::string_view folder;    // of the map, and the `mode` property's value
    std::string_view outFolder; // under Levels/ in the resource tree
};
// ReadMap selects an entry by the map's folder and keeps a pointer into this array. The folder
// names differ, so at most one entry matches.
constexpr std::array<ModeInfo, 3> kModes{{
    {Mode::Campaign, "campaign", "CampaignLevels"},
    {Mode::Bonus, "bonus", "BonusLevels"},
    {Mode::Challenge, "challenge", "ChallengeLevels"},
}};

// Links a name allowed in the map's `powerUps` list to the number written as `type` in the
// template. The numbers have a gap, so they cannot be derived from the position in the table.
struct PowerUpName {
    std::string_view name;
    int type;
};
// Laser (3) has no effect in the game and is left out on purpose.
constexpr std::array<PowerUpName, 8> kPowerUps{{
    {"ExtraLife", 0},
    {"Heal", 1},
    {"Gun", 2},
    {"Speed", 4},
    {"Money", 5},
    {"Rage", 6},
    {"Blindness", 7},
    {"FrontCamera", 8},
}};

struct PowerUp {
    int type = 0;
    bool claimWithAd = false;
};

// An empty kind marks a tile whose tileset entry has none. ReadTiles refuses cells that use such a
// tile, so a tile that reaches the template has a kind and a material.
struct Tile {
    std::string kind;
    std::string material;
};

enum class Shape { Rectangle, Point, Polyline, Polygon, Ellipse, Text, TileObject };

// The phrases carry their article because Expect joins them into texts such as "must be a
// rectangle or a point, not an ellipse".
std::string_view ShapeName(Shape s) {
    switch (s) {
    case Shape::Rectangle:
        return "a rectangle";
    case Shape::Point:
        return "a point";
    case Shape::Polyline:
        return "a polyline";
    case Shape::Polygon:
        return "a polygon";
    case Shape::Ellipse:
        return "an ellipse";
    case Shape::Text:
        return "a text";
    case Shape::TileObject:
        return "a tile object";
    }
    return "a shape";
}

struct Point {
    double x = 0.0; // map pixels
    double y = 0.0;
};

// All measures are map pixels with y pointing down. (x, y) is the object's origin, and `rotation`
// turns the object about that point, clockwise on screen, not about its centre.
struct MapObject : Subject {
    std::int64_t id = 0;
    std::string type;
    std::string name;
    std::string layer;
    Shape shape = Shape::Rectangle;
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0, rotation = 0.0;
    std::vector<Point> polyline; // relative to (x, y), before rotation

    // The point a marker or prop stands on: a point object's position, a rectangle's centre.
    Point Anchor() const {
        // Because the turn is about the origin corner, it moves the centre too: a 128 x 64
        // rectangle at (0, 0) turned by 90 degrees has its centre at (-32, 64), not at (64, 32).
        if (shape != Shape::Rectangle) {
            return {x, y};
        }
        return Local(width / 2.0, height / 2.0);
    }
    // A point given in the object's own frame (pixels from its origin, before rotation).
    Point Local(double u, double v) const {
        double s = 0.0, c = 1.0;
        SinCos(rotation, s, c);
        // With y pointing down this form turns clockwise on screen: at 90 degrees the offset (1,
        // 0) becomes (0, 1).
        return {x + u * c - v * s, y + u * s + v * c};
    }
    // Whether a map point lies inside the (turned) rectangle, `slack` pixels of tolerance.
    bool Encloses(Point p, double slack) const {
        double s = 0.0, c = 1.0;
        SinCos(rotation, s, c);
        const double dx = p.x - x, dy = p.y - y;
        // The inverse of the turn in Local brings the point into the rectangle's own frame, where
        // plain bounds are enough. Points exactly on an edge count as inside.
        const double u = dx * c + dy * s, v = -dx * s + dy * c;
        return u >= -slack && u <= width + slack && v >= -slack && v <= height + slack;
    }
};

// Names an object in error lines. The brackets are left out when it has neither type nor name; a
// named object without a type shows "no type" before the name.
std::string ObjectLabel(std::string_view layer, std::int64_t id, std::string_view type, std::string_view name) {
    std::string out = "layer " + std::string(layer) + ": object " + std::to_string(id);
    if (!type.empty() || !name.empty()) {
        out += " (";
        out += type.empty() ? std::string("no type") : std::string(type);
        if (!name.empty()) {
            out += " " + Quoted(name);
        }
        out += ")";
    }
    return out;
}

// --- The import ---------------------------------------------------------------------------------

struct Path {
    // Null as long as only references are known: PathRef creates the entry when a marker is read
    // before its path.
    const MapObject* object = nullptr;
    // Ids of the objects whose `path` property names this path. CheckReferences accepts exactly
    // one.
    std::vector<std::int64_t> referrers;
};

struct Enemy {
    const MapObject* object = nullptr;
    std::int64_t enemyId = 0, groupId = 0;
    bool hasKey = false;
    std::int64_t path = 0; // 0: none
};

struct Station {
    const MapObject* object = nullptr;
    // ReadObject stores -1 when the property is missing or refused, and CheckReferences leaves
    // such stations out of its search for duplicates.
    std::int64_t order = 0;
    std::int64_t path = 0;
};

struct Prop {
    const MapObject* object = nullptr;
    std::string prefab;
    // Unset means that no MoneySpawner is written; 0 is a value of its own and writes one with
    // count 0.
    std::optional<std::int64_t> money;
    bool explode = true;
};

// Serves one map: Run fills the members and nothing resets them. The path, the resource tree and
// the result are held by reference and must outlive the object.
class Importer {
public:
    Importer(const std::filesystem::path& mapFile, const ResourceTree& tree, ImportResult& result)
        : mapFile_(mapFile), tree_(tree), errors_(mapFile.generic_string(), result.errors), result_(result) {}

    void Run() {
        ReadMap();
        // First gate. The passes below index floor_ and walls_ by the map's size and resolve ids
        // in tiles_, which holds only after ReadMap finished without a message.
        if (errors_.Any()) {
            return;
        }
        // These four passes run through even when one of them reports something, so a single
        // import lists as many problems as possible.
        CheckWalls();
        ReadObjects();
        CheckReferences();
        CheckCounts();
        // Second gate. BuildTemplate follows player_, elevator_ and deadzone_ without null tests
        // and finds paths and stations with at(), so it depends on everything the checks above
        // established.
        if (errors_.Any()) {
            return;
        }
        result_.templateText = eng::json::Write(BuildTemplate(), {.pretty = true, .indent = 2}) + "\n";
    }

private:
    // --- Reading ---

    std::optional<Value> ParseFile(const std::filesystem::path& path, std::string_view where) {
        // An unreadable file, a text that is not JSON and a top level that is no object each give
        // one message and no value, so callers can use Find on the result at once.
        auto text = eng::ReadAllText(path);
        if (!text) {
            errors_.Add(where, "cannot read " + path.generic_string() + ": " + text.Message());
            return std::nullopt;
        }
        auto parsed = eng::json::Parse(*text);
        if (!parsed) {
            errors_.Add(where, parsed.Message());
            return std::nullopt;
        }
        if (!parsed->IsObject()) {
            errors_.Add(where, "expected a JSON object");
            return std::nullopt;
        }
        return std::move(parsed).Value();
    }

    void ReadMap() {
        auto map = ParseFile(mapFile_, "");
        if (!map) {
            return;
        }
        map_ = std::move(*map);

        name_ = mapFile_.stem().string();
        // The name becomes the last part of the output path, the name of the root object and part
        // of the scatter seed. all_of accepts an empty range, hence the separate test for an empty
        // name.
        const bool nameOk = !name_.empty() && std::all_of(name_.begin(), name_.end(), [](char ch) {
            return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
        });
        if (!nameOk) {
            errors_.Add("", "the file name " + Quoted(name_) + " may hold only letters, digits and '_'");
        }
        // Only the folder directly above the file counts: "maps/bonus/Room.json" gives "bonus". A
        // bare file name gives an empty folder, which matches no mode.
        const std::string folder = mapFile_.parent_path().filename().string();
        for (const ModeInfo& m : kModes) {
            if (m.folder == folder) {
                mode_ = &m;
            }
        }
        // Leaves at once, because the lines below and ReadMapProperties dereference mode_.
        if (mode_ == nullptr) {
            errors_.Add("", "the map must lie in a folder campaign, bonus or challenge, not " + Quoted(folder));
            return;
        }
        // Set before the remaining checks, so the result names its target even when it ends up
        // holding only errors.
        result_.templatePath = "Levels/" + std::string(mode_->outFolder) + "/" + name_;

        ReadSettings();
        ReadMapProperties();
        ReadTileset();
        // Without a valid size and tileset the layers could not be checked cell by cell; they
        // would only add follow-up errors.
        if (errors_.Any()) {
            return;
        }
        ReadLayers();
    }

    void ReadSettings() {
        const Value& m = map_;
        const Value* orientation = m.Find("orientation");
        if (orientation == nullptr || orientation->AsString() != "orthogonal") {
            errors_.Add("", "orientation: the map must be orthogonal");
        }
        if (const Value* infinite = m.Find("infinite"); infinite != nullptr && infinite->AsBool()) {
            errors_.Add("", "infinite: the map must be finite");
        }
        // A missing number is read as 0, which fails the comparison below, so it needs no message
        // of its own. The same holds for the map's width and height.
        const std::int64_t tw = m.Find("tilewidth") ? m.Find("tilewidth")->AsInt64() : 0;
        const std::int64_t th = m.Find("tileheight") ? m.Find("tileheight")->AsInt64() : 0;
        if (tw != 64 || th != 64) {
            errors_.Add("", "tile size: " + std::to_string(tw) + " x " + std::to_string(th) + " px, must be 64 x 64");
        }
        width_ = static_cast<int>(m.Find("width") ? m.Find("width")->AsInt64() : 0);
        height_ = static_cast<int>(m.Find("height") ? m.Find("height")->AsInt64() : 0);
        // The limit also bounds the work: a tile layer has at most 40 x 40 = 1600 cells.
        if (width_ < kMinTiles || width_ > kMaxTiles || height_ < kMinTiles || height_ > kMaxTiles) {
            errors_.Add("", "map size: " + std::to_string(width_) + " x " + std::to_string(height_) +
                                " tiles, each side must be " + std::to_string(kMinTiles) + " to " +
                                std::to_string(kMaxTiles));
        }
    }

    void ReadMapProperties() {
        Subject s;
        s.properties = ReadProperties(map_, "", errors_);
        const bool bonus = mode_->mode == Mode::Bonus;
        const bool powerUps = mode_->mode != Mode::Challenge;
        // The allowed names depend on the mode. A challenge map with `powerUps` is reported by
        // CheckKnown, and the early return further down then leaves the list unread.
        if (bonus) {
            CheckKnown(s, {"mode", "time", "powerUps"}, errors_);
        } else if (powerUps) {
            CheckKnown(s, {"mode", "powerUps"}, errors_);
        } else {
            CheckKnown(s, {"mode"}, errors_);
        }
        // The mode is given twice, by folder and by property, and both must agree. A map moved to
        // another folder fails until its property is changed too.
        if (auto mode = StringProperty(s, "mode", true, errors_); mode && *mode != mode_->folder) {
            errors_.Property(s, "mode", Quoted(*mode) + " does not match the folder " + Quoted(mode_->folder));
        }
        if (bonus) {
            // Without the property time_ keeps its default of 60.
            if (auto time = IntProperty(s, "time", false, errors_)) {
                if (*time <= 0) {
                    errors_.Property(s, "time", std::to_string(*time) + " seconds: must be more than 0");
                } else {
                    time_ = *time;
                }
            }
        }
        if (!powerUps || s.Find("powerUps") == nullptr) {
            return;
        }
        auto text = StringProperty(s, "powerUps", false, errors_);
        if (!text) {
            return;
        }
        // Cuts the list at commas: "Heal, Gun:ad" gives type 1 without an ad and type 2 with one.
        // A trailing comma simply ends the loop, but an empty entry between two commas is looked
        // up and reported. The views point into `text`, which lives until the loop is done.
        std::string_view rest = *text;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            std::string_view entry = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            while (!entry.empty() && entry.front() == ' ') {
                entry.remove_prefix(1);
            }
            while (!entry.empty() && entry.back() == ' ') {
                entry.remove_suffix(1);
            }
            PowerUp p;
            // Spaces are trimmed before the suffix is removed and not again afterwards, so "Gun
            // :ad" leaves "Gun " and is reported as unknown. Repeated entries are all kept, in the
            // order listed.
            if (entry.ends_with(":ad")) {
                p.claimWithAd = true;
                entry.remove_suffix(3);
            }
            const auto* found =
                std::find_if(kPowerUps.begin(), kPowerUps.end(), [&](const PowerUpName& n) { return n.name == entry; });
            if (found == kPowerUps.end()) {
                errors_.Property(s, "powerUps", "unknown power-up " + Quoted(entry));
                continue;
            }
            p.type = found->type;
            powerUps_.push_back(p);
        }
    }

    void ReadTileset() {
        const Value* list = map_.Find("tilesets");
        // Tile ids are computed as gid minus the one firstGid_; a second tileset would need an
        // offset of its own.
        if (list == nullptr || list->size() != 1) {
            errors_.Add("", "tilesets: the map must use exactly one tileset (../tilesets/Level.tsj)");
            return;
        }
        const Value& ref = (*list)[0];
        const Value* source = ref.Find("source");
        if (source == nullptr || !source->IsString()) {
            errors_.Add("", "tilesets: the tileset must be an external file (../tilesets/Level.tsj)");
            return;
        }
        firstGid_ = ref.Find("firstgid") ? ref.Find("firstgid")->AsInt64() : 0;
        const std::string where = "tileset " + source->AsString();
        // The source is taken relative to the map's folder.
        const auto path = mapFile_.parent_path() / source->AsString();
        auto tileset = ParseFile(path, where);
        if (!tileset) {
            return;
        }
        const std::int64_t tw = tileset->Find("tilewidth") ? tileset->Find("tilewidth")->AsInt64() : 0;
        const std::int64_t th = tileset->Find("tileheight") ? tileset->Find("tileheight")->AsInt64() : 0;
        if (tw != 64 || th != 64) {
            errors_.Add(where, "tile size: must be 64 x 64 px");
        }
        const std::int64_t count = tileset->Find("tilecount") ? tileset->Find("tilecount")->AsInt64() : 0;
        // The clamp bounds the allocation whatever the file claims: -1 gives no tiles and 1000000
        // gives 4096. Tiles start without a kind, so ids that have no entry in the `tiles` list
        // are caught when a cell uses them.
        tiles_.assign(static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, 4096)), Tile{});
        const Value* tiles = tileset->Find("tiles");
        if (tiles == nullptr) {
            return;
        }
        for (const Value& t : tiles->Items()) {
            // A missing id becomes -1, which the range test below turns into an error.
            const std::int64_t id = t.Find("id") ? t.Find("id")->AsInt64(-1) : -1;
            if (id < 0 || id >= static_cast<std::int64_t>(tiles_.size())) {
                errors_.Add(where, "tile " + std::to_string(id) + ": outside the tileset");
                continue;
            }
            Subject s;
            s.label = where + ": tile " + std::to_string(id);
            s.properties = ReadProperties(t, s.label, errors_);
            Tile& tile = tiles_[static_cast<std::size_t>(id)];
            if (s.Find("kind") == nullptr) {
                continue; // reported where a map uses the tile
            }
            if (auto kind = StringProperty(s, "kind", true, errors_)) {
                if (*kind != "floor" && *kind != "wall") {
                    errors_.Property(s, "kind", Quoted(*kind) + " must be floor or wall");
                }
                // A refused value is stored as well; the message already recorded ends the import
                // before a layer could use it.
                tile.kind = *kind;
            }
            if (auto material = StringProperty(s, "material", true, errors_)) {
                if (!material->starts_with("Materials/")) {
                    errors_.Property(s, "material", Quoted(*material) + " must name a Materials/ asset");
                }
                tile.material = *material;
            }
        }
    }

    void ReadLayers() {
        const Value* layers = map_.Find("layers");
        if (layers == nullptr || !layers->IsArray()) {
            errors_.Add("", "layers: expected an array");
            return;
        }
        static constexpr std::array<std::string_view, 6> kLayers{"Floor", "Walls", "Markers", "Paths", "Props", "Dirt"};
        std::set<std::string> seen;
        // Tile layers are decoded at once, while object layers are only remembered. Objects are
        // tested against the finished floor, and Floor may come after them in the file.
        for (const Value& layer : layers->Items()) {
            const std::string name = layer.Find("name") ? layer.Find("name")->AsString() : std::string();
            const std::string type = layer.Find("type") ? layer.Find("type")->AsString() : std::string();
            const std::string where = "layer " + name;
            if (std::find(kLayers.begin(), kLayers.end(), name) == kLayers.end()) {
                errors_.Add(where, "unknown layer (known: Floor, Walls, Markers, Paths, Props, Dirt)");
                continue;
            }
            if (!seen.insert(name).second) {
                errors_.Add(where, "a second layer of this name");
                continue;
            }
            const bool tiles = name == "Floor" || name == "Walls";
            // The first half catches Floor or Walls with another type and an object layer's name
            // on a tile layer. The second half catches object layer names on some third type, such
            // as an image layer.
            if (tiles != (type == "tilelayer") || (!tiles && type != "objectgroup")) {
                errors_.Add(where, tiles ? "must be a tile layer" : "must be an object layer");
                continue;
            }
            if (tiles) {
                ReadTiles(layer, name, name == "Floor" ? floor_ : walls_);
            } else {
                // Keeps a pointer into map_, not a copy of the layer.
                objectLayers_.emplace_back(name, &layer);
            }
        }
        // The other layers may be absent. Floor may not, because CheckWalls and CheckCounts index
        // floor_ without testing its size.
        if (!seen.contains("Floor")) {
            errors_.Add("", "no layer Floor");
        }
    }

    // Fills `cells` row by row with tile ids. When the data cannot be read, or has the wrong
    // length, `cells` stays as it was, which is empty.
    void ReadTiles(const Value& layer, const std::string& name, std::vector<int>& cells) {
        const std::string where = "layer " + name;
        const std::size_t n = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
        std::vector<std::uint64_t> gids;
        const Value* data = layer.Find("data");
        const Value* encoding = layer.Find("encoding");
        if (layer.Find("compression") != nullptr && !layer.Find("compression")->AsString().empty()) {
            errors_.Add(where, "compressed tile data: save the layer as CSV");
            return;
        }
        if (encoding != nullptr && encoding->AsString() == "base64") {
            auto bytes = DecodeBase64(data != nullptr ? data->AsString() : std::string());
            if (!bytes || bytes->size() % 4 != 0) {
                errors_.Add(where, "data: not valid base64 tile data");
                return;
            }
            // Four bytes make one gid, lowest byte first: 5, 1, 0, 0 is 5 + 256 = 261. The bytes
            // are widened before the shift, so the top one cannot reach the sign bit of an int.
            for (std::size_t i = 0; i < bytes->size(); i += 4) {
                gids.push_back(std::uint64_t{(*bytes)[i]} | std::uint64_t{(*bytes)[i + 1]} << 8 |
                               std::uint64_t{(*bytes)[i + 2]} << 16 | std::uint64_t{(*bytes)[i + 3]} << 24);
            }
        } else if (data != nullptr && data->IsArray()) {
            for (const Value& v : data->Items()) {
                gids.push_back(v.AsUInt64());
            }
        }
        // Data that is missing, or is neither base64 nor an array, leaves the list empty and is
        // reported here as 0 cells. After this test the loop below may index up to n.
        if (gids.size() != n) {
            errors_.Add(where, "data: " + std::to_string(gids.size()) + " cells, the map has " + std::to_string(n));
            return;
        }
        const std::string_view kind = name == "Floor" ? "floor" : "wall";
        cells.assign(n, kNoTile);
        // Limits the messages to one per tile id and layer: a wrong tile painted over 300 cells is
        // reported at the first of them only.
        std::set<std::int64_t> reported;
        for (std::size_t i = 0; i < n; ++i) {
            // Clearing the flag bits turns 0x80000003 into 3, which is tile 2 when the first gid
            // is 1. Turning a tile's picture therefore changes nothing in the level. A gid of 0 is
            // an empty cell and keeps kNoTile.
            const std::uint64_t gid = gids[i] & ~kGidFlagMask;
            if (gid == 0) {
                continue;
            }
            const std::int64_t id = static_cast<std::int64_t>(gid) - firstGid_;
            // Cells are stored by rows: on a map 20 tiles wide, index 45 is column 5 of row 2.
            const std::string cell = where + ": cell (" + std::to_string(i % static_cast<std::size_t>(width_)) + ", " +
                                     std::to_string(i / static_cast<std::size_t>(width_)) + ")";
            if (id < 0 || id >= static_cast<std::int64_t>(tiles_.size())) {
                if (reported.insert(id).second) {
                    errors_.Add(cell, "gid " + std::to_string(gid) + " is no tile of the tileset");
                }
                continue;
            }
            const Tile& tile = tiles_[static_cast<std::size_t>(id)];
            if (tile.kind.empty()) {
                if (reported.insert(id).second) {
                    errors_.Add(cell, "property kind: tile " + std::to_string(id) + " has no kind in the tileset");
                }
                continue;
            }
            if (tile.kind != kind) {
                if (reported.insert(id).second) {
                    errors_.Add(cell, "property kind: tile " + std::to_string(id) + " is a " + tile.kind +
                                          " tile, the layer takes " + std::string(kind) + " tiles");
                }
                continue;
            }
            cells[i] = static_cast<int>(id);
        }
    }

    bool FloorAt(Point p) const {
        // Rounding down sends x = -1 to cell -1, which is refused; a plain cast would give cell 0.
        // The right and lower edges of the map lie outside: on a map 20 tiles wide x = 1280 gives
        // cell 20.
        const double cx = std::floor(p.x / kTilePixels), cy = std::floor(p.y / kTilePixels);
        if (floor_.empty() || cx < 0 || cy < 0 || cx >= width_ || cy >= height_) {
            return false;
        }
        return floor_[static_cast<std::size_t>(cy) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(cx)] !=
               kNoTile;
    }

    // Walls on the map's outermost cells may stand without a floor, those further in may not. A
    // map without a Walls layer leaves walls_ empty and passes. Reading floor_ by the same index
    // is valid because both layers were checked against the map's size.
    void CheckWalls() {
        if (walls_.empty()) {
            return;
        }
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const std::size_t i =
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
                const bool border = x == 0 || y == 0 || x == width_ - 1 || y == height_ - 1;
                if (walls_[i] != kNoTile && !border && floor_[i] == kNoTile) {
                    errors_.Add("layer Walls: cell (" + std::to_string(x) + ", " + std::to_string(y) + ")",
                                "the wall stands on no floor cell and not on the map's border");
                }
            }
        }
    }

    // --- Objects ---

    void ReadObjects() {
        // This first pass fills every object's own data and byId_, and only then does ReadObject
        // interpret them. A marker can therefore refer to a path or boss that comes later in the
        // file.
        for (const auto& [layer, json] : objectLayers_) {
            const Value* list = json->Find("objects");
            for (const Value& o : list != nullptr ? list->Items() : std::span<const Value>{}) {
                // Objects live on the heap because byId_, the marker slots and the collected lists
                // keep raw pointers to them. When objects_ grows, only the owning pointers move.
                auto object = std::make_unique<MapObject>();
                MapObject& m = *object;
                m.layer = layer;
                m.id = o.Find("id") ? o.Find("id")->AsInt64() : 0;
                m.name = o.Find("name") ? o.Find("name")->AsString() : std::string();
                m.type = o.Find("type") ? o.Find("type")->AsString() : std::string();
                // The type may come under either key; `class` is used only when `type` is missing
                // or empty.
                if (m.type.empty() && o.Find("class") != nullptr) {
                    m.type = o.Find("class")->AsString();
                }
                m.x = o.Find("x") ? o.Find("x")->AsDouble() : 0.0;
                m.y = o.Find("y") ? o.Find("y")->AsDouble() : 0.0;
                m.width = o.Find("width") ? o.Find("width")->AsDouble() : 0.0;
                m.height = o.Find("height") ? o.Find("height")->AsDouble() : 0.0;
                m.rotation = o.Find("rotation") ? o.Find("rotation")->AsDouble() : 0.0;
                // An object with none of these marks stays a rectangle, the default of the struct.
                if (o.Find("point") != nullptr && o.Find("point")->AsBool()) {
                    m.shape = Shape::Point;
                } else if (const Value* line = o.Find("polyline")) {
                    m.shape = Shape::Polyline;
                    for (const Value& p : line->Items()) {
                        m.polyline.push_back(
                            {p.Find("x") ? p.Find("x")->AsDouble() : 0.0, p.Find("y") ? p.Find("y")->AsDouble() : 0.0});
                    }
                } else if (o.Find("polygon") != nullptr) {
                    m.shape = Shape::Polygon;
                } else if (o.Find("ellipse") != nullptr && o.Find("ellipse")->AsBool()) {
                    m.shape = Shape::Ellipse;
                } else if (o.Find("text") != nullptr) {
                    m.shape = Shape::Text;
                } else if (o.Find("gid") != nullptr) {
                    m.shape = Shape::TileObject;
                }
                m.label = ObjectLabel(layer, m.id, m.type, m.name);
                m.properties = ReadProperties(o, m.label, errors_);
                byId_[m.id] = object.get();
                objects_.push_back(std::move(object));
            }
        }
        for (const auto& object : objects_) {
            ReadObject(*object);
        }
    }

    // Returning false lets callers skip the tests that need the right geometry, so a wrong shape
    // does not also produce a misleading floor error.
    bool Expect(const MapObject& m, std::initializer_list<Shape> shapes) {
        if (std::find(shapes.begin(), shapes.end(), m.shape) != shapes.end()) {
            return true;
        }
        std::string wanted;
        for (Shape s : shapes) {
            wanted += wanted.empty() ? "" : " or ";
            wanted += ShapeName(s);
        }
        errors_.Add(m.label, "must be " + wanted + ", not " + std::string(ShapeName(m.shape)));
        return false;
    }

    void OnFloor(const MapObject& m, Point p, std::string_view what) {
        if (!FloorAt(p)) {
            errors_.Add(m.label,
                        std::string(what) + " at (" + Number(p.x) + ", " + Number(p.y) + ") px lies outside the floor");
        }
    }

    // A single object of a kind that a map has once: the first is kept, later ones are errors.
    void Single(const MapObject*& slot, const MapObject& m) {
        if (slot != nullptr) {
            errors_.Add(m.label, "a second " + m.type + " (object " + std::to_string(slot->id) + " is the first)");
            return;
        }
        slot = &m;
    }

    // Layer and type are matched together, so a known type in the wrong layer reaches the last
    // branch and is reported. Refused properties are replaced by defaults and reading goes on, to
    // gather more errors in one run. Those defaults do not reach a template, because Run stops at
    // its second gate.
    void ReadObject(const MapObject& m) {
        const std::string& t = m.type;
        const std::string& layer = m.layer;
        if (layer == "Markers" && t == "PlayerSpawn") {
            CheckKnown(m, {}, errors_);
            // Only a point can take the slot. A map whose one PlayerSpawn has another shape gets
            // two messages: the shape here and the missing marker from CheckCounts.
            if (Expect(m, {Shape::Point})) {
                OnFloor(m, m.Anchor(), "the spawn point");
                Single(player_, m);
            }
        } else if (layer == "Markers" && t == "EnemySpawn") {
            CheckKnown(m, {"enemyId", "groupId", "hasKey", "path"}, errors_);
            Enemy e{&m};
            auto id = RangedInt(m, "enemyId", true, tree_.enemyTemplates, "enemy templates", errors_);
            e.enemyId = id.value_or(0);
            // No upper bound: the number is not checked against anything in the resource tree.
            e.groupId = RangedInt(m, "groupId", false, 0, "", errors_).value_or(0);
            e.hasKey = BoolProperty(m, "hasKey", errors_).value_or(false);
            e.path = PathRef(m);
            if (Expect(m, {Shape::Point})) {
                OnFloor(m, m.Anchor(), "the spawn point");
            }
            enemies_.push_back(e);
        } else if (layer == "Markers" && t == "BossSpawn") {
            CheckKnown(m, {"bossFightId"}, errors_);
            bossFightId_ =
                RangedInt(m, "bossFightId", true, tree_.bossTemplates, "boss templates", errors_).value_or(0);
            if (Expect(m, {Shape::Point})) {
                OnFloor(m, m.Anchor(), "the spawn point");
                Single(boss_, m);
            }
        } else if (layer == "Markers" && t == "BossStation") {
            CheckKnown(m, {"boss", "order", "path"}, errors_);
            Station s{&m};
            s.order = RangedInt(m, "order", true, 0, "", errors_).value_or(-1);
            s.path = PathRef(m);
            if (auto boss = RefProperty(m, "boss", true, errors_)) {
                const MapObject* target = Referenced(m, "boss", *boss);
                // Looks only at fields filled by the first pass of ReadObjects, so the boss may
                // still be waiting to be interpreted.
                if (target != nullptr && (target->type != "BossSpawn" || target->layer != "Markers")) {
                    errors_.Property(m, "boss", "object " + std::to_string(*boss) + " is no BossSpawn");
                } else if (target != nullptr) {
                    // This is the index the station gets from the push at the end of the branch.
                    // That push must stay unconditional, or the recorded indices would point at
                    // the wrong stations. Indices also survive the growth of stations_, which
                    // pointers to its elements would not.
                    stationBosses_[target->id].push_back(stations_.size());
                }
            }
            if (Expect(m, {Shape::Point})) {
                OnFloor(m, m.Anchor(), "the station");
            }
            stations_.push_back(s);
        } else if (layer == "Markers" && (t == "Elevator" || t == "Deadzone")) {
            CheckKnown(m, {}, errors_);
            if (Expect(m, {Shape::Rectangle})) {
                // The dead zone is exempt because its test runs the other way round: CheckCounts
                // demands that it covers the floor.
                if (t == "Elevator") {
                    OnFloor(m, m.Anchor(), "the centre");
                }
                Single(t == "Elevator" ? elevator_ : deadzone_, m);
            }
        } else if (layer == "Paths" && t == "Path") {
            CheckKnown(m, {}, errors_);
            if (Expect(m, {Shape::Polyline})) {
                if (m.polyline.size() < 2) {
                    errors_.Add(m.label,
                                "a path needs at least 2 points, this one has " + std::to_string(m.polyline.size()));
                }
                // The entry may already exist with a referrer from an earlier marker; setting only
                // the object keeps that.
                paths_[m.id].object = &m;
            }
        } else if (layer == "Props" && t == "Prop") {
            CheckKnown(m, {"prefab", "money", "explode"}, errors_);
            Prop p{&m};
            if (auto prefab = StringProperty(m, "prefab", true, errors_)) {
                // The tree stores names without extension, in the form "Props/Elevator", so a
                // value ending in ".json" is refused.
                if (!prefab->starts_with("Props/") || !tree_.templates.contains(*prefab)) {
                    errors_.Property(m, "prefab", Quoted(*prefab) + " is no template of Props/ in the resource tree");
                }
                p.prefab = *prefab;
            }
            p.money = RangedInt(m, "money", false, 0, "", errors_);
            p.explode = BoolProperty(m, "explode", errors_).value_or(true);
            if (Expect(m, {Shape::Rectangle, Shape::Point})) {
                OnFloor(m, m.Anchor(), "the prop");
            }
            props_.push_back(p);
        } else if (layer == "Dirt" && t == "DirtField") {
            CheckKnown(m, {"count"}, errors_);
            auto count = RangedInt(m, "count", true, 0, "", errors_);
            if (count && *count > kMaxDirtPerField) {
                errors_.Property(m, "count",
                                 std::to_string(*count) + " is more than " + std::to_string(kMaxDirtPerField));
                // Keeps the scatter below from running with the refused number. The shape is still
                // checked, because Expect stands first in that condition.
                count.reset();
            }
            if (Expect(m, {Shape::Rectangle}) && count) {
                ScatterDirt(m, *count);
            }
        } else if (layer == "Dirt" && t == "Dirt") {
            CheckKnown(m, {}, errors_);
            if (Expect(m, {Shape::Point})) {
                OnFloor(m, m.Anchor(), "the piece");
                // Pieces placed by hand get yaw 0, unlike scattered ones; the point's own rotation
                // is not used.
                dirt_.push_back({m.Anchor(), 0.0});
            }
        } else {
            errors_.Add(m.label, "unknown object type " + Quoted(t) + " in layer " + layer);
        }
    }

    // Proves only that the object exists. What kind of object it is remains for the caller to
    // check.
    const MapObject* Referenced(const MapObject& m, std::string_view property, std::int64_t id) {
        auto it = byId_.find(id);
        if (it == byId_.end()) {
            errors_.Property(m, property, "object " + std::to_string(id) + " does not exist");
            return nullptr;
        }
        return it->second;
    }

    // Returns 0 both for no path and for every refused one, and AddPath takes 0 as "write
    // nothing". Any other result is the id of a polyline of type Path in layer Paths, registered
    // with this object as a referrer.
    std::int64_t PathRef(const MapObject& m) {
        auto ref = RefProperty(m, "path", false, errors_);
        if (!ref) {
            return 0;
        }
        const MapObject* target = Referenced(m, "path", *ref);
        if (target == nullptr) {
            return 0;
        }
        if (target->type != "Path" || target->layer != "Paths" || target->shape != Shape::Polyline) {
            errors_.Property(m, "path", "object " + std::to_string(*ref) + " is no path of layer Paths");
            return 0;
        }
        paths_[*ref].referrers.push_back(m.id);
        return *ref;
    }

    void ScatterDirt(const MapObject& m, std::int64_t count) {
        // Every corner (a pixel inside, so edges on a floor border count) must be on the floor.
        const double inset = std::min({1.0, m.width / 2.0, m.height / 2.0});
        // FloorAt refuses the map's right edge: on a map 20 tiles wide, a field ending at x = 1280
        // would fail, while its tested corner at 1279 passes. Half the size caps the inset, so the
        // corners of a field narrower than 2 pixels do not change sides.
        for (Point corner : {Point{inset, inset}, Point{m.width - inset, inset}, Point{inset, m.height - inset},
                             Point{m.width - inset, m.height - inset}}) {
            OnFloor(m, m.Local(corner.x, corner.y), "the field's corner");
        }
        // The seed comes from a text such as "Room1/12", map name and object id. Changing other
        // fields leaves this one's pieces where they are, while renaming the map moves them all.
        SplitMix random{Fnv1a(name_ + "/" + std::to_string(m.id))};
        for (std::int64_t i = 0; i < count; ++i) {
            // Each piece takes three draws in a fixed order: across, down, then yaw. Adding,
            // removing or swapping a draw moves pieces in existing maps.
            const double u = random.Unit() * m.width, v = random.Unit() * m.height;
            const Point p = m.Local(u, v);
            // Four good corners do not rule out a hole inside the field, so each piece is tested
            // as well.
            OnFloor(m, p, "a scattered piece");
            dirt_.push_back({p, random.Unit() * 360.0});
        }
    }

    void CheckReferences() {
        // Demands exactly one referrer for each path, because AddPath writes the points as
        // children of that one object, relative to its position and rotation.
        for (const auto& [id, path] : paths_) {
            if (path.object == nullptr) {
                continue;
            }
            if (path.referrers.empty()) {
                errors_.Add(path.object->label, "no EnemySpawn or BossStation refers to the path (property path)");
            } else if (path.referrers.size() > 1) {
                std::string list;
                for (std::int64_t r : path.referrers) {
                    list += (list.empty() ? "" : ", ") + std::to_string(r);
                }
                errors_.Add(path.object->label,
                            "the path is referred to more than once (property path of objects " + list + ")");
            }
        }
        if (boss_ != nullptr) {
            const auto it = stationBosses_.find(boss_->id);
            // BuildTemplate looks the boss up in stationBosses_ with at(), which this test makes
            // valid.
            if (it == stationBosses_.end()) {
                errors_.Add(boss_->label, "the boss has no stations (no BossStation refers to it by property boss)");
            } else {
                std::map<std::int64_t, std::int64_t> orders; // order -> station object id
                for (std::size_t index : it->second) {
                    const Station& s = stations_[index];
                    // The unreadable order already has its message; comparing several -1 values
                    // would add false duplicates.
                    if (s.order < 0) {
                        continue;
                    }
                    // emplace leaves an existing entry alone. With the orders 1, 2, 2 the third
                    // station is reported and the message names the second. Gaps such as 1, 5 are
                    // accepted, since only the sequence counts.
                    auto [at, fresh] = orders.emplace(s.order, s.object->id);
                    if (!fresh) {
                        errors_.Property(*s.object, "order",
                                         std::to_string(s.order) + " is the order of object " +
                                             std::to_string(at->second) + " too");
                    }
                }
            }
        }
    }

    void CheckCounts() {
        // BossSpawn is not in this list: a level may do without a boss.
        for (auto [slot, type] :
             {std::pair{player_, "PlayerSpawn"}, std::pair{elevator_, "Elevator"}, std::pair{deadzone_, "Deadzone"}}) {
            if (slot == nullptr) {
                errors_.Add("layer Markers", std::string("no ") + type + " (a level needs exactly one)");
            }
        }
        if (deadzone_ == nullptr) {
            return;
        }
        // A rectangle is convex, so if it holds the four corners of a cell it holds the whole
        // cell. Half a pixel of slack absorbs rounding when the zone is turned. The first cell
        // left out ends the search, which keeps a badly placed zone to one message.
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (floor_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                           static_cast<std::size_t>(x)] == kNoTile) {
                    continue;
                }
                const double px = x * kTilePixels, py = y * kTilePixels;
                for (Point corner : {Point{px, py}, Point{px + kTilePixels, py}, Point{px, py + kTilePixels},
                                     Point{px + kTilePixels, py + kTilePixels}}) {
                    if (!deadzone_->Encloses(corner, 0.5)) {
                        errors_.Add(deadzone_->label, "the dead zone leaves out the floor cell (" + std::to_string(x) +
                                                          ", " + std::to_string(y) + ")");
                        return;
                    }
                }
            }
        }
    }

    // --- Writing ---

    double WorldX(double px) const { return px / kTilePixels - width_ / 2.0; }
    // Map y grows downwards and world z upwards, hence the reversed difference: on a map 12 tiles
    // high, y = 0 gives 6.
    double WorldZ(double py) const { return height_ / 2.0 - py / kTilePixels; }

    // Ids come from one counter, starting with 1 for the root, so they are unique within the
    // template. They follow the order of the calls: creating objects in another order renumbers
    // the output of existing maps.
    Value NewObject(std::string_view name) {
        Value o = Value::Object();
        o.Set("id", nextId_++);
        o.Set("name", name);
        return o;
    }

    // A component without fields is written with its type alone.
    static Value Component(std::string_view type, Value fields = Value()) {
        Value c = Value::Object();
        c.Set("type", type);
        if (!fields.IsNull()) {
            c.Set("fields", std::move(fields));
        }
        return c;
    }

    // The list is created with the first component, so objects that have none carry no empty list.
    static void AddComponent(Value& object, Value component) {
        Value* list = object.Find("components");
        if (list == nullptr) {
            list = &object.Set("components", Value::Array());
        }
        list->Push(std::move(component));
    }

    // Children keep the order in which they are added, as components do.
    static void AddChild(Value& object, Value child) {
        Value* list = object.Find("children");
        if (list == nullptr) {
            list = &object.Set("children", Value::Array());
        }
        list->Push(std::move(child));
    }

    // A pose on the floor at a map point, turned by the object's rotation.
    Value Pose(Point p, double rotation, double y = 0.0) const {
        Value t = Value::Object();
        t.Set("position", Vec3(WorldX(p.x), y, WorldZ(p.y)));
        // Flipping y into z keeps a clockwise turn clockwise when seen from above, so the map
        // angle is used without changing its sign; -90 is written as 270. AddPath undoes a turn of
        // this same direction.
        t.Set("rotation", Vec3(0.0, NormalDegrees(rotation), 0.0));
        return t;
    }

    Value Group(std::string_view name) { return NewObject(name); }

    // Writes one scaled cube with a collider per merged rectangle, reaching from `bottom` to
    // `top`. For the floor that is a height of 0.2 centred at -0.1. A map without a Walls layer
    // passes no cells and still gets its empty group.
    Value Blocks(std::string_view group, const std::vector<int>& cells, double bottom, double top,
                 std::string_view layer) {
        Value g = Group(group);
        if (cells.empty()) {
            return g;
        }
        int index = 0;
        for (const CellRect& r : MergeCells(cells, width_, height_, kNoTile)) {
            // All cells of a merged rectangle share one tile id, so its upper left cell gives the
            // material for the whole block.
            const std::string& material =
                tiles_[static_cast<std::size_t>(cells[static_cast<std::size_t>(r.y) * static_cast<std::size_t>(width_) +
                                                      static_cast<std::size_t>(r.x)])]
                    .material;
            // "Materials/Brick" names the first block "Brick_1". The counter runs on across
            // materials within the group.
            const std::string leaf = material.substr(material.rfind('/') + 1);
            Value block = NewObject(leaf + "_" + std::to_string(++index));
            block.Set("layer", layer);
            Value t = Value::Object();
            // The position is the centre of the block: a rectangle 3 tiles wide starting at column
            // 2 has its centre at 3.5 tiles, which is -6.5 on a map 20 tiles wide.
            t.Set("position", Vec3(WorldX((r.x + r.width / 2.0) * kTilePixels), (bottom + top) / 2.0,
                                   WorldZ((r.y + r.height / 2.0) * kTilePixels)));
            t.Set("scale", Vec3(r.width, top - bottom, r.height));
            block.Set("transform", std::move(t));
            Value mesh = Value::Object();
            mesh.Set("meshName", "Cube");
            AddComponent(block, Component("MeshFilter", std::move(mesh)));
            Value asset = Value::Object();
            asset.Set("asset", material);
            Value renderer = Value::Object();
            renderer.Set("materials", Value::Array()).Push(std::move(asset));
            AddComponent(block, Component("MeshRenderer", std::move(renderer)));
            AddComponent(block, Component("BoxCollider"));
            AddChild(g, std::move(block));
        }
        return g;
    }

    // A nested-template instance. Markers get unit scale so that their path points sit where the map says.
    Value Instance(std::string_view templatePath, std::string_view name, Value transform, bool unitScale) {
        Value o = NewObject(name);
        o.Set("template", templatePath);
        if (unitScale) {
            transform.Set("scale", Vec3(1.0, 1.0, 1.0));
        }
        o.Set("transform", std::move(transform));
        return o;
    }

    // An unnamed enemy marker with id 12 becomes "EnemySpawn_12"; a name given in the editor is
    // used as it is.
    static std::string NameOr(const MapObject& m, std::string_view fallback) {
        return m.name.empty() ? std::string(fallback) + "_" + std::to_string(m.id) : m.name;
    }

    // The path's points as SplinePoint children of `owner`, in its local frame.
    void AddPath(Value& owner, const MapObject& at, std::int64_t pathId) {
        // Without a path the owner gets no Spline component either.
        if (pathId == 0) {
            return;
        }
        AddComponent(owner, Component("Spline"));
        // The id came from PathRef, which accepts only path objects, so the entry exists and its
        // object is set by now.
        const MapObject& path = *paths_.at(pathId).object;
        const Point origin = at.Anchor();
        double s = 0.0, c = 1.0;
        SinCos(at.rotation, s, c);
        int index = 0;
        for (const Point& local : path.polyline) {
            const Point p = path.Local(local.x, local.y);
            // The point's distance from the owner in world units. The y difference is reversed for
            // the same reason as in WorldZ.
            const double dx = (p.x - origin.x) / kTilePixels, dz = (origin.y - p.y) / kTilePixels;
            Value t = Value::Object();
            // Turns the offset back by the owner's yaw, since children are placed in its frame. A
            // point 2 tiles to the right of an owner turned by 90 degrees gets the local position
            // (0, 0, 2), and the owner's yaw brings it back to the right.
            t.Set("position", Vec3(dx * c - dz * s, 0.0, dx * s + dz * c));
            Value point = Instance("Props/Marker_PathPoint", "Point_" + std::to_string(++index), std::move(t), false);
            AddComponent(point, Component("SplinePoint"));
            AddChild(owner, std::move(point));
        }
    }

    // Relies on all checks having passed. Each Value is completed before it is moved into its
    // parent, because the local variable no longer holds the object afterwards. The order of the
    // statements also decides the ids.
    Value BuildTemplate() {
        Value root = NewObject(name_);
        Value powerUps = Value::Array();
        for (const PowerUp& p : powerUps_) {
            Value entry = Value::Object();
            entry.Set("type", p.type);
            entry.Set("claimWithAd", p.claimWithAd);
            powerUps.Push(std::move(entry));
        }
        Value config = Value::Object();
        config.Set("powerUps", std::move(powerUps));
        if (mode_->mode == Mode::Bonus) {
            config.Set("time", time_);
        }
        AddComponent(root,
                     Component(mode_->mode == Mode::Bonus ? "BonusLevelConfig" : "LevelConfig", std::move(config)));

        AddChild(root, Blocks("Floor", floor_, -kFloorThickness, 0.0, "Default"));
        AddChild(root, Blocks("Walls", walls_, 0.0, kWallHeight, "Obstacle"));

        Value navigation = Group("Navigation");
        Value surface = Component("NavMeshSurface");
        // Taken from the same counter as the object ids, so the Navigator's `ref` below names this
        // component and nothing else.
        const std::int64_t surfaceId = nextId_++;
        surface.Set("id", surfaceId);
        surface.Set("enabled", false);
        AddComponent(navigation, std::move(surface));
        Value navigator = Value::Object();
        Value ref = Value::Object();
        ref.Set("ref", surfaceId);
        navigator.Set("surface", std::move(ref));
        AddComponent(navigation, Component("Navigator", std::move(navigator)));
        AddChild(root, std::move(navigation));

        Value props = Group("Props");
        AddChild(props, Instance("Props/Elevator", NameOr(*elevator_, "Elevator"),
                                 Pose(elevator_->Anchor(), elevator_->rotation), false));
        for (const Prop& p : props_) {
            const std::string leaf = p.prefab.substr(p.prefab.rfind('/') + 1);
            Value o = Instance(p.prefab, NameOr(*p.object, leaf), Pose(p.object->Anchor(), p.object->rotation), false);
            // A breakable prop carries its one destructible marker in its own template; `explode`
            // false switches it off (it then never counts towards the destruction rate), and a prop
            // authored without one gets it when the map asks for it.
            const bool breakable = tree_.breakable.contains(p.prefab);
            // The other two cases need no entry: a breakable prop that should explode, and an
            // unbreakable one that should not.
            if (p.explode && !breakable) {
                AddComponent(o, Component("ExplodableObject"));
            } else if (!p.explode && breakable) {
                Value off = Value::Object();
                off.Set("path", "");
                off.Set("component", "ExplodableObject");
                off.Set("enabled", false);
                Value overrides = Value::Array();
                overrides.Push(std::move(off));
                o.Set("overrides", std::move(overrides));
            }
            if (p.money) {
                Value fields = Value::Object();
                fields.Set("count", *p.money);
                AddComponent(o, Component("MoneySpawner", std::move(fields)));
            }
            AddChild(props, std::move(o));
        }
        AddChild(root, std::move(props));

        Value dirt = Group("Dirt");
        int index = 0;
        for (const auto& [at, yaw] : dirt_) {
            Value piece = Instance("Props/Dirt", "Dirt_" + std::to_string(++index), Pose(at, yaw), false);
            piece.Set("layer", "Shredded");
            AddChild(dirt, std::move(piece));
        }
        AddChild(root, std::move(dirt));

        // Stations first (their ids go into the boss spawn point), written after the markers.
        std::vector<const Station*> stations;
        if (boss_ != nullptr) {
            // The pointers stay valid because stations_ no longer grows once the objects have been
            // read.
            for (std::size_t i : stationBosses_.at(boss_->id)) {
                stations.push_back(&stations_[i]);
            }
            // Equal orders were refused earlier, so the result does not depend on how the sort
            // treats ties: 5, 1, 3 becomes 1, 3, 5.
            std::sort(stations.begin(), stations.end(),
                      [](const Station* a, const Station* b) { return a->order < b->order; });
        }
        Value stationGroup = Group("BossStations");
        Value points = Value::Array();
        for (const Station* s : stations) {
            Value o = NewObject("Station_" + std::to_string(s->order));
            Value ref = Value::Object();
            // Reads back the id that NewObject just assigned. The references are pushed in sorted
            // order, which is how the station sequence reaches the boss.
            ref.Set("ref", o.Find("id")->AsInt64());
            points.Push(std::move(ref));
            o.Set("transform", Pose(s->object->Anchor(), s->object->rotation));
            AddPath(o, *s->object, s->path);
            AddChild(stationGroup, std::move(o));
        }

        Value markers = Group("Markers");
        Value player = Instance("Props/Marker_Player", "PlayerSpawn", Pose(player_->Anchor(), player_->rotation), true);
        AddComponent(player, Component("PlayerSpawnPoint"));
        AddChild(markers, std::move(player));
        for (const Enemy& e : enemies_) {
            Value o = Instance("Props/Marker_Enemy", NameOr(*e.object, "EnemySpawn"),
                               Pose(e.object->Anchor(), e.object->rotation), true);
            Value fields = Value::Object();
            fields.Set("enemyId", e.enemyId);
            fields.Set("groupId", e.groupId);
            fields.Set("hasKey", e.hasKey);
            AddComponent(o, Component("EnemySpawnPoint", std::move(fields)));
            AddPath(o, *e.object, e.path);
            AddChild(markers, std::move(o));
        }
        // Without a boss the list of points stays empty and is dropped, while the BossStations
        // group is still written, without children.
        if (boss_ != nullptr) {
            Value o = Instance("Props/Marker_Boss", NameOr(*boss_, "BossSpawn"), Pose(boss_->Anchor(), boss_->rotation),
                               true);
            Value fields = Value::Object();
            fields.Set("bossFightId", bossFightId_);
            fields.Set("points", std::move(points));
            AddComponent(o, Component("BossFightSpawnPoint", std::move(fields)));
            AddChild(markers, std::move(o));
        }
        AddChild(root, std::move(markers));
        AddChild(root, std::move(stationGroup));

        Value zone = NewObject("Deadzone");
        // Raised by half its height, so the box reaches from the floor's level at 0 up to 10.
        Value t = Pose(deadzone_->Anchor(), deadzone_->rotation, kDeadzoneHeight / 2.0);
        t.Set("scale", Vec3(deadzone_->width / kTilePixels, kDeadzoneHeight, deadzone_->height / kTilePixels));
        zone.Set("transform", std::move(t));
        AddComponent(zone, Component("Deadzone"));
        Value trigger = Value::Object();
        trigger.Set("isTrigger", true);
        AddComponent(zone, Component("BoxCollider", std::move(trigger)));
        AddChild(root, std::move(zone));

        Value file = Value::Object();
        file.Set("format", 1);
        file.Set("root", std::move(root));
        return file;
    }

    const std::filesystem::path& mapFile_;
    const ResourceTree& tree_;
    Errors errors_;
    ImportResult& result_;

    // objectLayers_ and the properties of all objects point into this document, so it must not be
    // replaced once the layers have been read.
    Value map_;
    std::string name_;
    // Set by ReadMap; it is non-null in all passes after the first gate.
    const ModeInfo* mode_ = nullptr;
    std::int64_t time_ = 60;
    std::vector<PowerUp> powerUps_;
    std::int64_t firstGid_ = 1;
    std::vector<Tile> tiles_;
    int width_ = 0, height_ = 0;
    std::vector<int> floor_, walls_; // tile id per cell (row-major), kNoTile where empty
    std::vector<std::pair<std::string, const Value*>> objectLayers_;

    // Owns the objects. The other members and lists only point to them.
    std::vector<std::unique_ptr<MapObject>> objects_;
    std::map<std::int64_t, const MapObject*> byId_;
    // Filled by Single with the first marker of each kind. Of these four, only boss_ may still be
    // null when the template is built.
    const MapObject* player_ = nullptr;
    const MapObject* boss_ = nullptr;
    const MapObject* elevator_ = nullptr;
    const MapObject* deadzone_ = nullptr;
    std::int64_t bossFightId_ = 0;
    std::vector<Enemy> enemies_;
    // Entries may only be appended, since stationBosses_ refers to them by index.
    std::vector<Station> stations_;
    std::map<std::int64_t, std::vector<std::size_t>> stationBosses_; // boss object id -> indices into stations_
    std::map<std::int64_t, Path> paths_;
    std::vector<Prop> props_;
    std::vector<std::pair<Point, double>> dirt_; // map point, yaw in degrees
    std::int64_t nextId_ = 1;
};

// The comparison is exact: a file ending in ".JSON" is not counted.
int CountJsonFiles(const std::vector<std::filesystem::path>& files) {
    return static_cast<int>(std::count_if(files.begin(), files.end(),
                                          [](const std::filesystem::path& p) { return p.extension() == ".json"; }));
}

// True when the template file's root lists a component of that type. An unreadable or malformed
// file answers false: the import of a level never depends on it, and the game reports the file itself.
bool RootCarries(const std::filesystem::path& file, std::string_view type) {
    auto text = eng::ReadAllText(file);
    if (!text) {
        return false;
    }
    auto parsed = eng::json::Parse(*text);
    if (!parsed || !parsed->IsObject()) {
        return false;
    }
    const Value* root = parsed->Find("root");
    // Only components of the root itself count, not those of its children. Each level is tested
    // for its kind first, so a file of unexpected structure gives false.
    const Value* components = root != nullptr && root->IsObject() ? root->Find("components") : nullptr;
    if (components == nullptr || !components->IsArray()) {
        return false;
    }
    for (const Value& c : components->Items()) {
        const Value* name = c.IsObject() ? c.Find("type") : nullptr;
        if (name != nullptr && name->IsString() && name->AsString() == type) {
            return true;
        }
    }
    return false;
}

} // namespace

// A missing folder is no failure: its count stays 0 or its set stays empty, and the import then
// refuses every id or prefab that would need it. Only a folder that exists but cannot be listed
// fails the scan.
eng::ResultOf<ResourceTree> ResourceTree::Scan(const std::filesystem::path& root) {
    ResourceTree tree;
    for (auto [folder, count] :
         {std::pair{"Enemies", &tree.enemyTemplates}, std::pair{"BossFights", &tree.bossTemplates}}) {
        std::error_code ec;
        if (!std::filesystem::is_directory(root / folder, ec)) {
            continue;
        }
        auto files = eng::ListFiles(root / folder);
        if (!files) {
            return eng::ResultOf<ResourceTree>::Fail(files.Message());
        }
        *count = CountJsonFiles(*files);
    }
    std::error_code ec;
    const auto props = root / "Props";
    if (std::filesystem::is_directory(props, ec)) {
        // Subfolders are searched too, so "Props/Yard/Crate.json" becomes "Props/Yard/Crate".
        // Listing errors go into `ec`, end the loop and are turned into a failure below instead of
        // an exception.
        for (auto it = std::filesystem::recursive_directory_iterator(props, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec) && it->path().extension() == ".json") {
                auto rel = std::filesystem::relative(it->path(), root, ec);
                rel.replace_extension();
                // generic_string writes forward slashes on every platform, matching the form in
                // which maps name their prefabs.
                tree.templates.insert(rel.generic_string());
                if (RootCarries(it->path(), "ExplodableObject")) {
                    tree.breakable.insert(rel.generic_string());
                }
            }
        }
        if (ec) {
            return eng::ResultOf<ResourceTree>::Fail("cannot list " + props.generic_string() + ": " + ec.message());
        }
    }
    return tree;
}

// Covers all non-empty cells with rectangles of one value each, without overlap. From each cell
// still free, taken row by row, it grows as far right as possible and then down. The rows 1 1 0
// and 1 1 1, with 0 empty, give a 2 x 2 rectangle at (0, 0) and a single cell at (2, 1). The
// result is not always the smallest possible number. `cells` must hold width x height entries.
std::vector<CellRect> MergeCells(const std::vector<int>& cells, int width, int height, int empty) {
    std::vector<CellRect> out;
    const auto w = static_cast<std::size_t>(width);
    std::vector<bool> used(cells.size(), false);
    const auto free = [&](int x, int y, int value) {
        const std::size_t i = static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
        return !used[i] && cells[i] == value;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int value = cells[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
            if (value == empty || !free(x, y, value)) {
                continue;
            }
            int right = x + 1;
            while (right < width && free(right, y, value)) {
                ++right;
            }
            int bottom = y + 1;
            while (bottom < height) {
                // A further row is taken only when every cell across the rectangle's width is free
                // and has the same value; one failing cell ends the growth, which keeps the shape
                // a rectangle.
                bool whole = true;
                for (int i = x; i < right && whole; ++i) {
                    whole = free(i, bottom, value);
                }
                if (!whole) {
                    break;
                }
                ++bottom;
            }
            // Marking the cells keeps later start cells from covering them again.
            for (int j = y; j < bottom; ++j) {
                for (int i = x; i < right; ++i) {
                    used[static_cast<std::size_t>(j) * w + static_cast<std::size_t>(i)] = true;
                }
            }
            out.push_back({x, y, right - x, bottom - y});
        }
    }
    return out;
}

// Runs the whole import for one map. The caller tells success by an empty error list; the template
// path may be set in either case.
ImportResult Import(const std::filesystem::path& mapFile, const ResourceTree& tree) {
    ImportResult result;
    Importer(mapFile, tree, result).Run();
    // Keeps the two outcomes apart: a result with errors carries no template text.
    if (!result.errors.empty()) {
        result.templateText.clear();
    }
    return result;
}

} // namespace LevelImport
