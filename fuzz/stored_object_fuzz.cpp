// Stored object files with any content, in both forms. The first byte picks the form and the type
// (a list of records, one record or a map wrapped in {"obj": ...}, or a plain record); the rest is the
// text, enciphered and written as the file the game would find. Reading either yields a value or
// falls back (the wrapped form may throw StorageError); a value read then survives a save and a read
// unchanged.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "framework/config/core.h"
#include "framework/config/crypto_int.h"
#include "framework/config/player_prefs_ex.h"
#include "fuzz/fuzz_support.h"
#include "platform/data/fields.h"
#include "platform/storage/directories.h"

namespace {

struct Entry {
    std::string sku;
    std::int64_t time = 0;
    std::optional<float> weight;
    ENG_FIELDS(sku, time, weight)
};

// The kinds of members stored records carry.
struct Record {
    std::string name = "robot";
    int coins = 0;
    float volume = 1.0f;
    bool muted = false;
    std::uint8_t skin = 0;
    std::vector<int> levels;
    std::map<std::string, int> counters;
    std::vector<Entry> entries;
    std::array<std::uint8_t, 3> colour{};
    Torvik::CryptoInt gems = 0;
    ENG_FIELDS(name, coins, volume, muted, skin, levels, counters, entries, colour, gems)
};

constexpr std::string_view kKey = "Fuzz.Object";

std::filesystem::path DataDir() {
    return fuzz::ScratchDir() / "data";
}

void StoreRaw(std::span<const std::uint8_t> text) {
    Torvik::PlayerPrefsEx::SaveData(Torvik::PlayerPrefsEx::FileName(kKey), Torvik::Core::Encrypt(text));
}

// Damaged files are moved aside under new names: clear them so the folder stays small.
void ClearDataDir() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(DataDir(), ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
}

template <class T>
void Wrapped() {
    std::optional<T> first;
    try {
        first = Torvik::PlayerPrefsEx::GetObject<T>(kKey, T{});
    } catch (const Torvik::StorageError&) {
        return;
    }
    const std::string text = eng::ToJson(*first);
    Torvik::PlayerPrefsEx::SetObject(kKey, *first);
    try {
        const T second = Torvik::PlayerPrefsEx::GetObject<T>(kKey, T{});
        fuzz::Check(eng::ToJson(second) == text, "a saved object reads back changed",
                    text + "\n" + eng::ToJson(second));
    } catch (const Torvik::StorageError& e) {
        fuzz::Fail("a saved object does not read back", std::string(e.what()) + "\n" + text);
    }
}

void Plain() {
    const Record first = Torvik::PlayerPrefsEx::GetObject(kKey, Torvik::TypeOf<Record>, Record{});
    const std::string text = eng::ToJson(first);
    Torvik::PlayerPrefsEx::SetObject(kKey, Torvik::TypeOf<Record>, first);
    Record fallback;
    fallback.name = "not read";
    const Record second = Torvik::PlayerPrefsEx::GetObject(kKey, Torvik::TypeOf<Record>, fallback);
    fuzz::Check(eng::ToJson(second) == text, "a saved record reads back changed", text + "\n" + eng::ToJson(second));
}

} // namespace

void fuzz::Prepare() {
    eng::StorageDirectories::Settings dirs;
    dirs.dataDirOverride = DataDir().string();
    eng::StorageDirectories::Configure(dirs);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    StoreRaw({data + 1, size - 1});
    switch (data[0] % 4) {
    case 0:
        Wrapped<std::vector<Record>>();
        break;
    case 1:
        Wrapped<Record>();
        break;
    case 2:
        Wrapped<std::map<std::string, float>>();
        break;
    default:
        Plain();
        break;
    }
    ClearDataDir();
    return 0;
}
