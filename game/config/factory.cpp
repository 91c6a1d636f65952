/*
 * Turns packaged content into live scene objects, a sorted list of power-up definitions and the
 * names of music clips. Creation runs in two steps: a folder listing yields one file, by wrapped
 * index or by first tag, and that file's path is then instantiated under the parent. Failed
 * lookups and copies throw FactoryError, while a power-up file that does not load is only logged
 * and skipped. The power-up list is the one piece of state kept between calls; music and template
 * lookups list their folder again each time.
 */
#include "game/config/factory.h"

#include <algorithm>

#include "game/config/config.h"
#include "game/config/play_info.h"
#include "platform/base/log.h"
#include "platform/core/static_reset.h"
#include "platform/core/world.h"
#include "platform/resources/resources.h"

namespace Orra {

namespace {

// Empty doubles as "not loaded yet", so a load that yields nothing is repeated on the next
// request.
std::vector<PowerUpConfig> gPowerUps;

const bool gResetRegistered = [] {
    eng::RegisterStaticReset([] { gPowerUps.clear(); });
    return true;
}();

std::vector<Factory::File> FilesOf(std::string_view folder) {
    return Torvik::ResourceFiles::FindAll(folder, false);
}

std::string Quoted(std::string_view folder) {
    return "\"" + std::string(folder) + "\"";
}

} // namespace

Factory::File Factory::FileAt(std::string_view folder, int index) {
    const std::vector<File> files = FilesOf(folder);
    if (files.empty()) {
        throw FactoryError("Factory: the folder " + Quoted(folder) + " has no files (index " + std::to_string(index) +
                           ")");
    }
    if (index < 0) {
        throw FactoryError("Factory: index " + std::to_string(index) + " is negative (folder " + Quoted(folder) + ", " +
                           std::to_string(files.size()) + " files)");
    }
    // Wraps past the end: with 3 files, index 7 gives file 1. The checks above must come first,
    // since an empty list would mean modulo by zero and a negative index would turn into a huge
    // unsigned number.
    return files[static_cast<std::size_t>(index) % files.size()];
}

Factory::File Factory::TaggedFile(std::string_view folder, std::string_view tag) {
    for (const File& file : FilesOf(folder)) {
        if (file.tags.empty()) {
            throw FactoryError("Factory: " + file.path + " in " + Quoted(folder) + " has no tag (looking for tag \"" +
                               std::string(tag) + "\")");
        }
        if (file.tags.front() == tag) {
            return file;
        }
    }
    throw FactoryError("Factory: no file in " + Quoted(folder) + " has the first tag \"" + std::string(tag) + "\"");
}

eng::SceneObject* Factory::Instantiate(const File& file, eng::Transform* parent) {
    eng::ResultOf<eng::SceneObject*> copy = eng::Resources::TryInstantiate(file.path, parent);
    // Two failures are caught here: an error result, and a successful result that holds a null
    // object.
    if (!copy || *copy == nullptr) {
        throw FactoryError("Factory: " + file.path + " (folder " + Quoted(file.dire) + ", id " +
                           std::to_string(file.Id()) + ") could not be created: " + copy.Message());
    }
    return *copy;
}

void Factory::DiscardWithout(eng::SceneObject* copy, const File& file, const std::string& type) {
    // The copy already exists in the world, so it is destroyed before the throw; the caller never
    // receives a pointer to clean up.
    copy->World().Destroy(copy);
    throw FactoryError("Factory: " + file.path + " (folder " + Quoted(file.dire) + ", id " + std::to_string(file.Id()) +
                       ") has no " + type + " on its root");
}

// --- Power-ups ---

const std::vector<PowerUpConfig>& Factory::PowerUps::GetAllPowerUps() {
    if (gPowerUps.empty()) {
        LoadPowerUps();
    }
    return gPowerUps;
}

// Returns a copy, so the caller can change it without touching the shared list.
std::optional<PowerUpConfig> Factory::PowerUps::GetPowerUp(PowerUpType type) {
    for (const PowerUpConfig& config : GetAllPowerUps()) {
        if (config.type == type) {
            return config;
        }
    }
    return std::nullopt;
}

void Factory::PowerUps::LoadPowerUps() {
    const bool noCoin = Config::Gameplay().rcNoCoin;
    // Built in a local list and moved over at the end, so an exception on the way leaves the
    // previous list as it was. The move replaces the elements, so references into the old list
    // must not be held across a reload.
    std::vector<PowerUpConfig> loaded;
    for (const File& file : FilesOf(POWER_UP_PATH)) {
        std::shared_ptr<PowerUpConfig> config = eng::Resources::Load<PowerUpConfig>(file.path);
        if (config == nullptr) {
            eng::Log::Error("[Factory] " + file.path + " is not a power-up definition");
            continue;
        }
        if (noCoin && config->type == PowerUpType::Money) {
            continue;
        }
        loaded.push_back(*config);
    }
    std::stable_sort(loaded.begin(), loaded.end(), [](const PowerUpConfig& a, const PowerUpConfig& b) {
        return static_cast<std::int32_t>(a.type) < static_cast<std::int32_t>(b.type);
    });
    gPowerUps = std::move(loaded);
}

// --- Music ---

namespace {

std::string FirstTag(const Factory::File& file) {
    if (file.tags.empty()) {
        throw FactoryError("Factory: the music clip " + file.path + " has no tag to name it by");
    }
    return file.tags.front();
}

} // namespace

std::string Factory::Musics::GetMusicLevelIndex() {
    const std::vector<File> clips = FilesOf(MUSICS_PATH);
    const int level = PlayInfo::level.number;
    if (clips.empty()) {
        throw FactoryError("Factory: the folder " + Quoted(MUSICS_PATH) + " has no clips (level " +
                           std::to_string(level) + ")");
    }
    const int levelClips = static_cast<int>(clips.size()) - 1; // the last one is the action music
    // With a single clip the modulo below would divide by zero. Level 0 then shares that clip with
    // the action music.
    if (levelClips == 0) {
        if (level != 0) {
            throw FactoryError("Factory: the folder " + Quoted(MUSICS_PATH) +
                               " has only the action music, no music for level " + std::to_string(level));
        }
        return FirstTag(clips.front());
    }
    // The remainder of a negative number is negative in C++, hence the second step: with 3 level
    // clips, level -1 gives -1, then 2, and level 4 gives 1.
    const int index = ((level % levelClips) + levelClips) % levelClips;
    return FirstTag(clips[static_cast<std::size_t>(index)]);
}

std::string Factory::Musics::GetActionMusicIndex() {
    const std::vector<File> clips = FilesOf(MUSICS_PATH);
    if (clips.empty()) {
        throw FactoryError("Factory: the folder " + Quoted(MUSICS_PATH) + " has no clips (action music)");
    }
    return FirstTag(clips.back());
}

} // namespace Orra
