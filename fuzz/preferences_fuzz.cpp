// The preferences file with any content. Opening it either reads the entries or moves the file
// aside and starts empty; either way the store then saves a file that the next open reads back
// whole: the entry this target adds and every entry of the input it kept.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "fuzz/fuzz_support.h"
#include "platform/storage/preferences.h"

namespace {

std::filesystem::path Folder() {
    return fuzz::ScratchDir() / "prefs";
}

void ClearFolder() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
}

// The keys the seeds and the game use, each asked as every type.
constexpr std::string_view kKeys[] = {"level", "music", "name", "sound", "vibration", "language", ""};

std::string Snapshot(const eng::Preferences& prefs) {
    std::string out;
    for (std::string_view key : kKeys) {
        out += std::string(key) + "=" + (prefs.HasKey(key) ? "1" : "0") + "," + std::to_string(prefs.GetInt(key, -1)) +
               "," + std::to_string(prefs.GetFloat(key, -1.0f)) + "," + prefs.GetString(key, "-") + "\n";
    }
    return out;
}

} // namespace

void fuzz::Prepare() {
    std::filesystem::create_directories(Folder());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = Folder() / std::string(eng::Preferences::kFileName);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string kept;
    {
        eng::Preferences prefs(file);
        kept = Snapshot(prefs);
        prefs.SetInt("fuzz.written", 1);
        const eng::Result saved = prefs.Save();
        fuzz::Check(saved.IsOk(), "the store cannot save", saved.Message());
    }
    {
        eng::Preferences reopened(file);
        fuzz::Check(reopened.GetInt("fuzz.written", 0) == 1, "a saved entry does not read back");
        fuzz::Check(Snapshot(reopened) == kept, "entries change across a save", kept + "\n" + Snapshot(reopened));
    }
    ClearFolder();
    return 0;
}
