#pragma once
// The list of packaged resources by folder, tags and ids ("Configs/ResourceFiles").
//
// The resources layer cannot enumerate a folder on every platform, so the build writes this list
// from the resources tree (tools/resource_list); it is never edited by hand. How a file gets its
// tags and id, from its name without extension split at '_':
//   - the parts made only of digits: the first is the file's id ("Level_12" -> 12);
//   - the other parts, lower-cased, are its tags, in order ("Money_Small" -> "money", "small");
//   - files without a number get the ids after the largest number of their folder, in name order,
//     so every file has an id that is unique within its folder (a number used twice in one folder
//     is an error of the tree).
// `path` is the resource path without extension (what Resources::Load takes), `dire` its folder
// with a trailing "/" (empty for files at the root, which no folder query matches).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/config/static_config.h"
#include "platform/base/result.h"
#include "platform/data/fields.h"

namespace Torvik {

class ResourceFiles : public StaticConfig<ResourceFiles> {
public:
    struct File {
        std::string path;
        std::string dire;
        std::string name;
        std::vector<std::string> tags;
        std::vector<int> ids;
        ENG_FIELDS(path, dire, name, tags, ids)

        // The first id, or -1 without ids.
        int Id() const { return ids.empty() ? -1 : ids.front(); }
    };
    using Predicate = std::function<bool(const File&)>;

    // An option of the list's builder (every file gets an id); the game does not read it.
    bool justFilesWithId = true;
    std::vector<File> files;
    ENG_FIELDS(justFilesWithId, files)

    // Files of the folder `dire` ("Musics" and "Musics/" alike), sorted by Id (files without ids
    // first). Without `subfolders` the folder must match exactly (case-sensitive); with it every
    // folder that starts with `dire`, ignoring case, matches.
    static std::vector<File> FindAll(std::string_view dire, bool subfolders);
    static std::vector<File> FindAll(std::string_view dire, bool subfolders, const Predicate& predicate);
    // The first matching file in list order (not sorted), or none.
    static std::optional<File> Find(std::string_view dire, bool subfolders, const Predicate& predicate);

    // The same queries over a given list.
    std::vector<File> FindAllIn(std::string_view dire, bool subfolders, const Predicate& predicate) const;
    std::optional<File> FindIn(std::string_view dire, bool subfolders, const Predicate& predicate) const;

    // Builds the list from a resources tree (the build's tool calls this). Hidden files and folders
    // and the list itself are left out; files sharing a path without extension are listed once.
    static eng::ResultOf<ResourceFiles> Scan(const std::filesystem::path& root);
    // The list as written to "Configs/ResourceFiles.json" (with the asset's version).
    std::string ToJsonText() const;
};

} // namespace Torvik
