#pragma once
// Packaged resources: loading by path and type from the resources root, with a cache.
//
// Paths are relative to the root, separated by '/', and written without extension ("States/Popup",
// "Configs/Core"); the loader registered for the asked type tries its extensions in order. A path may
// also carry one of those extensions ("Sprites/ok.png"). Paths come from data files and remote
// configuration, so they are checked: absolute paths, backslashes and any ".." that would climb above
// the root are refused; "." and ".." that stay inside are folded ("a/../b" is "b").
//
// The root is, in this order: the directory given with `--resources DIR`, the ORRA_RESOURCES
// environment variable, or the first of <exe dir>/resources, <exe dir>/../resources,
// <exe dir>/../share/orra/resources that exists. It is found on first use unless set before.
//
// Loaded assets are cached by (path, type) as shared pointers and handed out shared;
// UnloadUnusedAssets() drops those that only the cache still holds. Failed loads are not cached.
// Thread-safety: any thread; loads are serialised by one lock.

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/base/result.h"
#include "platform/data/fields.h"
#include "platform/storage/files.h"

namespace eng {

class SceneObject;
class Transform;
class Template;

struct RootSearch {
    // The `--resources` switch; empty when not given.
    std::string switchDir;
    // Stands in for the ORRA_RESOURCES variable when set (tests); else the variable is read.
    std::optional<std::string> environmentDir;
    // Where the executable lives; empty: read from the running process.
    std::filesystem::path executableDir;
};

// What a loader is asked to read.
struct AssetFile {
    std::string path;           // the resource path without extension ("States/Popup")
    std::filesystem::path file; // the file found for it
    std::string displayName;    // the path with the file's extension, for messages ("States/Popup.json")
};

class Resources {
public:
    template <class T>
    using LoaderFn = std::function<ResultOf<std::shared_ptr<T>>(const AssetFile&)>;

    // --- The root ---
    // Finds the root as described in the header comment. A switch or variable that names something
    // other than a directory is an error (no quiet fallback).
    static ResultOf<std::filesystem::path> FindRoot(const RootSearch& search = {});
    // Finds and sets the root.
    static Result Configure(const RootSearch& search = {});
    static void SetRoot(std::filesystem::path root);
    // Empty when no root could be found (every load then misses).
    static std::filesystem::path Root();

    // --- Paths ---
    // The folded relative path, or why it is refused. The empty path (the root itself) is refused
    // unless `allowRoot`.
    static ResultOf<std::string> NormalizePath(std::string_view path, bool allowRoot = false);

    // --- Loaders ---
    // Adds (or replaces, per extension) how assets of type T are read from files with these
    // extensions; earlier extensions are tried first. Templates (".json") are built in;
    // RegisterJsonAsset<T>() adds records with ENG_FIELDS.
    template <class T>
    static void RegisterLoader(std::initializer_list<std::string_view> extensions, LoaderFn<T> loader) {
        RegisterErased(std::type_index(typeid(T)), extensions,
                       [loader = std::move(loader)](const AssetFile& file) -> ResultOf<std::shared_ptr<void>> {
                           auto r = loader(file);
                           if (!r) {
                               return ResultOf<std::shared_ptr<void>>::Fail(r.Message());
                           }
                           return std::shared_ptr<void>(std::move(*r));
                       });
    }
    template <HasJsonFields T>
    static void RegisterJsonAsset() {
        RegisterLoader<T>({".json"}, [](const AssetFile& file) -> ResultOf<std::shared_ptr<T>> {
            auto text = ReadAllText(file.file);
            if (!text) {
                return ResultOf<std::shared_ptr<T>>::Fail(text.Message());
            }
            auto asset = std::make_shared<T>();
            if (Result r = FromJson(*text, *asset); !r) {
                return ResultOf<std::shared_ptr<T>>::Fail(file.displayName + ": " + r.Message());
            }
            return asset;
        });
    }

    // --- Loading ---
    // The asset, or null when it does not exist. A file that exists but fails to load is logged as an
    // error (with the loader's message); a missing one is not logged: callers decide.
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return std::static_pointer_cast<T>(LoadErased(path, std::type_index(typeid(T)), nullptr).asset);
    }
    // The asset or the reason it is not there ("not found: X", a refused path, the loader's message).
    template <class T>
    static ResultOf<std::shared_ptr<T>> TryLoad(std::string_view path) {
        std::string error;
        auto outcome = LoadErased(path, std::type_index(typeid(T)), &error);
        if (!outcome.asset) {
            return ResultOf<std::shared_ptr<T>>::Fail(std::move(error));
        }
        return std::static_pointer_cast<T>(std::move(outcome.asset));
    }
    // The raw text of a ".json" or ".txt" file (or of the exact file when the path has an extension);
    // not cached.
    static ResultOf<std::string> LoadText(std::string_view path);
    // True when a file exists for the path with an extension any loader knows (or the exact path).
    static bool Exists(std::string_view path);
    // The resource paths (without extension, duplicates folded) of the files directly inside `folder`
    // ("" is the root), sorted. Hidden files are left out.
    static std::vector<std::string> List(std::string_view folder);

    // Drops the cached assets nothing else references (including templates only referenced by other
    // dropped templates); returns how many were dropped.
    static std::size_t UnloadUnusedAssets();
    static std::size_t CachedCount();

    // --- Templates ---
    // Loads the template and instantiates it under `parent` (a root of the current scene when null).
    // Logs the error and returns null when that fails.
    static SceneObject* Instantiate(std::string_view path, Transform* parent = nullptr);
    static ResultOf<SceneObject*> TryInstantiate(std::string_view path, Transform* parent = nullptr);
    // Replaces the current scene with the template's roots: builds them, then (only if that worked)
    // changes the current scene (named after the last path segment) and puts them in it.
    static ResultOf<std::vector<SceneObject*>> LoadScene(std::string_view path);

    // Forgets the cache and the root (also done by World::ResetStatics); with `loaders` it also drops
    // every registered loader but the built-in ones.
    static void ResetForTests(bool loaders = true);

private:
    using ErasedLoader = std::function<ResultOf<std::shared_ptr<void>>(const AssetFile&)>;
    struct Outcome {
        std::shared_ptr<void> asset;
    };
    static void RegisterErased(std::type_index type, std::initializer_list<std::string_view> extensions,
                               ErasedLoader loader);
    // `error` receives the reason on failure; when it is null a failure other than "missing" is logged.
    static Outcome LoadErased(std::string_view path, std::type_index type, std::string* error);
};

} // namespace eng
