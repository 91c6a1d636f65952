#pragma once
// The local key-value store for small settings (volume, last level, player name).
//
// Values are 32-bit ints, floats or strings. A key holds one type at a time: setting it with another
// type replaces the old value, and reading it as another type returns the caller's default (GetInt on a
// float key returns the default; nothing is converted).
//
// The store lives in one JSON file, loaded on first use and written atomically by Save() only; the app
// saves when it pauses or quits. Save() without changes since the last load or save writes nothing.
//
//   {"version":1,"entries":{"level":{"i":3},"music":{"f":0.5},"name":{"s":"Ada"}}}
//
// Floats are written as the shortest text that reads back as the same float; NaN and the infinities,
// which JSON cannot hold as numbers, are stored as the strings "nan", "inf" and "-inf". Strings must be
// UTF-8: invalid bytes come back as U+FFFD after a save and load.
// A file that cannot be read or parsed, or that carries a version newer than this code knows, is moved
// aside (MoveAside) with one warning and the store starts empty; the aside file is never overwritten.
// A file larger than kMaxFileBytes is not read at all: it stays where it is, untouched, the store starts
// empty with one warning, and Save() refuses to write over it for the rest of the run (it reports why),
// so nothing in it is lost.
//
// Thread-safety: main thread only.

#include "platform/base/result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace eng {

class Preferences {
public:
    static constexpr int kFormatVersion = 1;
    static constexpr std::string_view kFileName = "prefs.json";
    // A few thousand settings take a few hundred KiB; anything beyond this is not a settings file.
    static constexpr std::size_t kMaxFileBytes = std::size_t{4} * 1024 * 1024;

    // A store kept in `file`; nothing is read until first use. An empty path keeps the store in memory
    // and makes Save() fail.
    explicit Preferences(std::filesystem::path file);
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;
    // Does not save: unsaved changes are dropped, as when the game is killed.
    ~Preferences() = default;

    std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;

    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the file atomically when something changed since the last load or save.
    Result Save();

    const std::filesystem::path& FilePath() const { return file_; }

    // The game's store: "<persistent data>/prefs.json", created on first call from StorageDirectories.
    // When the data directory cannot be resolved the store works in memory and Save() reports why.
    static Preferences& Current();
    // Drops the shared store without saving; the next Current() starts again from the file.
    static void ResetForTests();

private:
    using Entry = std::variant<std::int32_t, float, std::string>;

    void EnsureLoaded() const;
    void Load() const;
    template <class T>
    const T* Lookup(std::string_view key) const;
    void Store(std::string_view key, Entry entry);

    std::filesystem::path file_;
    // Why Save() cannot work (no data directory, a damaged file that could not be moved aside, or a file
    // too large to read).
    mutable std::string saveBlocked_;
    mutable std::map<std::string, Entry, std::less<>> entries_;
    mutable bool loaded_ = false;
    bool dirty_ = false;
};

} // namespace eng
