#include "platform/storage/preferences.h"

#include "platform/base/log.h"
#include "platform/data/json_reader.h"
#include "platform/data/json_value.h"
#include "platform/data/json_writer.h"
#include "platform/storage/directories.h"
#include "platform/storage/files.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

namespace eng {

namespace fs = std::filesystem;

namespace {

// One-letter tags keep the file small and make the stored type explicit.
constexpr std::string_view kIntTag = "i";
constexpr std::string_view kFloatTag = "f";
constexpr std::string_view kStringTag = "s";

// Non-finite floats as strings: the JSON writer would turn them into null.
const char* NonFiniteName(float value) {
    if (std::isnan(value)) {
        return "nan";
    }
    return value > 0 ? "inf" : "-inf";
}

bool ParseNonFinite(std::string_view text, float& out) {
    if (text == "nan") {
        out = std::numeric_limits<float>::quiet_NaN();
    } else if (text == "inf") {
        out = std::numeric_limits<float>::infinity();
    } else if (text == "-inf") {
        out = -std::numeric_limits<float>::infinity();
    } else {
        return false;
    }
    return true;
}

// Doubles from here up round to infinity as floats: FLT_MAX plus half its ulp (2^104); the exact tie
// rounds to even, which is away from FLT_MAX's odd mantissa. FLT_MAX's own shortest text,
// "3.4028235e38", reads as a double just above FLT_MAX, so the limit cannot be FLT_MAX itself.
constexpr double kFloatRoundsToInfinity = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;

// The reader hands numbers over as doubles, and "shortest float text -> nearest double -> float" is not
// always the original float (7.038531e-26 lands one float off). The file holds the shortest text of
// the float that was saved, so the right float is the one next to the double whose shortest text reads
// as exactly this double. Hand-written text that is no float's shortest form gets the nearest float.
float FloatFromShortestText(double d) {
    const float nearest = static_cast<float>(d);
    const float candidates[] = {nearest, std::nextafter(nearest, -std::numeric_limits<float>::infinity()),
                                std::nextafter(nearest, std::numeric_limits<float>::infinity())};
    for (float candidate : candidates) {
        char buffer[32];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, candidate);
        double back = 0.0;
        if (ec == std::errc() && std::from_chars(buffer, end, back).ec == std::errc() && back == d) {
            return candidate;
        }
    }
    return nearest;
}

struct Decoded {
    std::map<std::string, std::variant<std::int32_t, float, std::string>, std::less<>> entries;
    std::string error;   // empty when the document is usable
    bool future = false; // the error is a version this code does not know
};

// Checks the whole document before taking anything from it: a file that is wrong anywhere is treated as
// damaged rather than half-loaded.
Decoded Decode(const json::Value& root) {
    Decoded out;
    if (!root.IsObject()) {
        out.error = "the top level is not an object";
        return out;
    }
    const json::Value* version = root.Find("version");
    std::int64_t v = 0;
    if (version == nullptr || !version->IsInteger() || !version->TryGetInt64(v)) {
        out.error = "no integer \"version\"";
        return out;
    }
    if (v > Preferences::kFormatVersion) {
        out.error = "version " + std::to_string(v) + " is newer than this build understands";
        out.future = true;
        return out;
    }
    if (v < 1) {
        out.error = "version " + std::to_string(v) + " is not valid";
        return out;
    }
    const json::Value* entries = root.Find("entries");
    if (entries == nullptr || !entries->IsObject()) {
        out.error = "no \"entries\" object";
        return out;
    }
    for (const json::Member& member : entries->Members()) {
        const json::Value& box = member.value;
        if (!box.IsObject() || box.size() != 1) {
            out.error = "entry \"" + member.name + "\" is not an object with one typed value";
            return out;
        }
        const json::Member& typed = box.Members()[0];
        const json::Value& value = typed.value;
        if (typed.name == kIntTag) {
            std::int64_t i = 0;
            if (!value.IsInteger() || !value.TryGetInt64(i) || i < std::numeric_limits<std::int32_t>::min() ||
                i > std::numeric_limits<std::int32_t>::max()) {
                out.error = "entry \"" + member.name + "\" is not a 32-bit integer";
                return out;
            }
            out.entries.emplace(member.name, static_cast<std::int32_t>(i));
        } else if (typed.name == kFloatTag) {
            float f = 0.0f;
            double d = 0.0;
            if (value.IsString() && ParseNonFinite(value.AsString(), f)) {
                out.entries.emplace(member.name, f);
            } else if (value.IsNumber() && value.TryGetDouble(d) && std::abs(d) < kFloatRoundsToInfinity) {
                out.entries.emplace(member.name, FloatFromShortestText(d));
            } else {
                out.error = "entry \"" + member.name + "\" is not a float";
                return out;
            }
        } else if (typed.name == kStringTag) {
            if (!value.IsString()) {
                out.error = "entry \"" + member.name + "\" is not a string";
                return out;
            }
            out.entries.emplace(member.name, value.AsString());
        } else {
            out.error = "entry \"" + member.name + "\" has the unknown type tag \"" + typed.name + "\"";
            return out;
        }
    }
    return out;
}

std::unique_ptr<Preferences>& SharedStore() {
    static std::unique_ptr<Preferences> store;
    return store;
}

} // namespace

Preferences::Preferences(fs::path file) : file_(std::move(file)) {
    if (file_.empty()) {
        saveBlocked_ = "preferences: no file to save to";
    }
}

void Preferences::EnsureLoaded() const {
    if (!loaded_) {
        loaded_ = true;
        Load();
    }
}

void Preferences::Load() const {
    entries_.clear();
    if (file_.empty()) {
        return;
    }
    ResultOf<bool> exists = Exists(file_);
    if (exists && !*exists) {
        return; // first run
    }
    std::string problem;
    bool tooLarge = false;
    if (!exists) {
        problem = exists.Message();
    } else if (ResultOf<std::string> text = ReadAllText(file_, kMaxFileBytes, &tooLarge); !text) {
        if (tooLarge) {
            // Possibly fine, just not ours to parse: keep it whole and never save over it.
            saveBlocked_ = "preferences: not overwriting '" + file_.string() + "': " + text.Message();
            Log::Warning("preferences: " + text.Message() + "; left in place, starting empty without saving");
            return;
        }
        problem = text.Message();
    } else if (ResultOf<json::Value> doc = json::Parse(*text); !doc) {
        problem = doc.Message();
    } else {
        Decoded decoded = Decode(*doc);
        if (decoded.error.empty()) {
            entries_ = std::move(decoded.entries);
            return;
        }
        problem = decoded.error;
    }

    ResultOf<fs::path> aside = MoveAside(file_);
    if (aside) {
        Log::Warning("preferences: '" + file_.string() + "' is unusable (" + problem + "); moved it to '" +
                     aside->string() + "' and starting empty");
        return;
    }
    // Saving now would replace the only copy of whatever the file holds: keep it and refuse to save.
    saveBlocked_ = "preferences: '" + file_.string() + "' is unusable and could not be moved aside (" +
                   aside.Message() + "); not overwriting it";
    Log::Warning("preferences: '" + file_.string() + "' is unusable (" + problem + ") and could not be moved aside (" +
                 aside.Message() + "); starting empty without saving");
}

template <class T>
const T* Preferences::Lookup(std::string_view key) const {
    EnsureLoaded();
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        return nullptr;
    }
    return std::get_if<T>(&it->second);
}

void Preferences::Store(std::string_view key, Entry entry) {
    EnsureLoaded();
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        entries_.emplace(std::string(key), std::move(entry));
        dirty_ = true;
        return;
    }
    // Bit-level comparison for floats, so storing NaN twice, or -0.0 over 0.0, is handled sensibly.
    const float* oldFloat = std::get_if<float>(&it->second);
    const float* newFloat = std::get_if<float>(&entry);
    bool same = (oldFloat != nullptr && newFloat != nullptr)
                    ? (std::isnan(*oldFloat) && std::isnan(*newFloat)) ||
                          (*oldFloat == *newFloat && std::signbit(*oldFloat) == std::signbit(*newFloat))
                    : it->second == entry;
    if (!same) {
        it->second = std::move(entry);
        dirty_ = true;
    }
}

std::int32_t Preferences::GetInt(std::string_view key, std::int32_t fallback) const {
    const std::int32_t* v = Lookup<std::int32_t>(key);
    return v != nullptr ? *v : fallback;
}

float Preferences::GetFloat(std::string_view key, float fallback) const {
    const float* v = Lookup<float>(key);
    return v != nullptr ? *v : fallback;
}

std::string Preferences::GetString(std::string_view key, std::string_view fallback) const {
    const std::string* v = Lookup<std::string>(key);
    return v != nullptr ? *v : std::string(fallback);
}

void Preferences::SetInt(std::string_view key, std::int32_t value) {
    Store(key, value);
}

void Preferences::SetFloat(std::string_view key, float value) {
    Store(key, value);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    Store(key, std::string(value));
}

bool Preferences::HasKey(std::string_view key) const {
    EnsureLoaded();
    return entries_.find(key) != entries_.end();
}

void Preferences::DeleteKey(std::string_view key) {
    EnsureLoaded();
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        entries_.erase(it);
        dirty_ = true;
    }
}

void Preferences::DeleteAll() {
    EnsureLoaded(); // a damaged file is moved aside before the empty store can replace it
    if (!entries_.empty()) {
        entries_.clear();
        dirty_ = true;
    }
}

Result Preferences::Save() {
    if (!dirty_) {
        return Result::Ok();
    }
    if (!saveBlocked_.empty()) {
        return Result::Fail(saveBlocked_);
    }
    JsonWriter writer;
    writer.BeginObject();
    writer.Key("version");
    writer.Value(kFormatVersion);
    writer.Key("entries");
    writer.BeginObject();
    for (const auto& [key, entry] : entries_) {
        writer.Key(key);
        writer.BeginObject();
        if (const std::int32_t* i = std::get_if<std::int32_t>(&entry)) {
            writer.Key(kIntTag);
            writer.Value(*i);
        } else if (const float* f = std::get_if<float>(&entry)) {
            writer.Key(kFloatTag);
            if (std::isfinite(*f)) {
                writer.Value(*f);
            } else {
                writer.Value(NonFiniteName(*f));
            }
        } else {
            writer.Key(kStringTag);
            writer.Value(std::get<std::string>(entry));
        }
        writer.EndObject();
    }
    writer.EndObject();
    writer.EndObject();
    std::string text = writer.TakeText();
    text += '\n';
    if (Result r = WriteAllText(file_, text); !r) {
        return Result::Fail("preferences: saving failed: " + r.Message());
    }
    dirty_ = false;
    return Result::Ok();
}

Preferences& Preferences::Current() {
    std::unique_ptr<Preferences>& store = SharedStore();
    if (!store) {
        ResultOf<fs::path> dir = StorageDirectories::PersistentDataPath();
        if (dir) {
            store = std::make_unique<Preferences>(*dir / kFileName);
        } else {
            store = std::make_unique<Preferences>(fs::path());
            store->saveBlocked_ = "preferences: no data directory: " + dir.Message();
            Log::Error("preferences: keeping settings in memory only: " + dir.Message());
        }
    }
    return *store;
}

void Preferences::ResetForTests() {
    SharedStore().reset();
}

} // namespace eng
