#include "platform/storage/directories.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace eng {

namespace fs = std::filesystem;

namespace {

// XDG values count only when set, non-empty and absolute; anything else means "use the fallback".
std::optional<fs::path> UsableXdg(const EnvironmentLookup& env, const char* name) {
    std::optional<std::string> value = env(name);
    if (!value || value->empty()) {
        return std::nullopt;
    }
    fs::path p(*value);
    if (!p.is_absolute()) {
        return std::nullopt;
    }
    return p.lexically_normal();
}

Result CheckAppFolder(const std::string& folder) {
    if (folder.empty()) {
        return Result::Fail("storage: the app folder name is empty");
    }
    if (folder == "." || folder == ".." || folder.find('/') != std::string::npos ||
        folder.find('\0') != std::string::npos) {
        return Result::Fail("storage: the app folder name '" + folder + "' must be a single path component");
    }
    return Result::Ok();
}

ResultOf<fs::path> XdgOrFallback(const EnvironmentLookup& env, const char* xdgName, const char* fallbackBelowHome,
                                 const std::string& appFolder) {
    if (std::optional<fs::path> xdg = UsableXdg(env, xdgName)) {
        return *xdg / appFolder;
    }
    std::optional<std::string> home = env("HOME");
    if (!home || home->empty()) {
        return ResultOf<fs::path>::Fail(std::string("storage: cannot place app data: ") + xdgName +
                                        " is not usable and HOME is not set");
    }
    fs::path homePath(*home);
    if (!homePath.is_absolute()) {
        return ResultOf<fs::path>::Fail(std::string("storage: cannot place app data: ") + xdgName +
                                        " is not usable and HOME ('" + *home + "') is not an absolute path");
    }
    return homePath.lexically_normal() / fallbackBelowHome / appFolder;
}

struct Facade {
    std::mutex mutex;
    StorageDirectories::Settings settings;
    // Resolved once, on first success, so a later change of the environment cannot move the folders.
    std::optional<StorageDirectories::Paths> paths;
    bool persistentCreated = false;
    bool cacheCreated = false;
};

Facade& TheFacade() {
    static Facade facade;
    return facade;
}

ResultOf<StorageDirectories::Paths> ResolvedLocked(Facade& f) {
    if (!f.paths) {
        ResultOf<StorageDirectories::Paths> paths = StorageDirectories::Resolve(f.settings);
        if (!paths) {
            return paths;
        }
        f.paths = *paths;
    }
    return *f.paths;
}

ResultOf<fs::path> EnsureDirectory(const fs::path& dir, bool& created) {
    if (created) {
        return dir;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        return ResultOf<fs::path>::Fail("storage: cannot create directory '" + dir.string() + "': " + ec.message());
    }
    if (!fs::is_directory(dir, ec)) {
        return ResultOf<fs::path>::Fail("storage: '" + dir.string() + "' exists but is not a directory");
    }
    created = true;
    return dir;
}

} // namespace

std::optional<std::string> ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

ResultOf<StorageDirectories::Paths> StorageDirectories::Resolve(const Settings& settings,
                                                                const EnvironmentLookup& env) {
    if (!settings.dataDirOverride.empty()) {
        std::error_code ec;
        fs::path root = fs::absolute(fs::path(settings.dataDirOverride), ec);
        if (ec) {
            return ResultOf<Paths>::Fail("storage: cannot make the data directory override '" +
                                         settings.dataDirOverride + "' absolute: " + ec.message());
        }
        root = root.lexically_normal();
        if (!root.has_filename()) {
            root = root.parent_path(); // "/x/y/" normalises to "/x/y/"; keep "/x/y" so DIR/cache reads right
        }
        return Paths{root, root / "cache"};
    }
    if (Result r = CheckAppFolder(settings.appFolder); !r) {
        return ResultOf<Paths>::Fail(r.Message());
    }
    ResultOf<fs::path> data = XdgOrFallback(env, "XDG_DATA_HOME", ".local/share", settings.appFolder);
    if (!data) {
        return ResultOf<Paths>::Fail(data.Message());
    }
    ResultOf<fs::path> cache = XdgOrFallback(env, "XDG_CACHE_HOME", ".cache", settings.appFolder);
    if (!cache) {
        return ResultOf<Paths>::Fail(cache.Message());
    }
    return Paths{*data, *cache};
}

ResultOf<std::string> StorageDirectories::DataDirFromArguments(std::span<const std::string_view> args) {
    constexpr std::string_view kOption = "--data-dir";
    std::string found;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == kOption) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                return ResultOf<std::string>::Fail("storage: --data-dir needs a directory");
            }
            found = std::string(args[++i]);
        } else if (arg.size() > kOption.size() && arg.starts_with(kOption) && arg[kOption.size()] == '=') {
            std::string_view value = arg.substr(kOption.size() + 1);
            if (value.empty()) {
                return ResultOf<std::string>::Fail("storage: --data-dir needs a directory");
            }
            found = std::string(value);
        }
    }
    return found; // the last occurrence wins, as with most command-line tools
}

void StorageDirectories::Configure(Settings settings) {
    Facade& f = TheFacade();
    std::lock_guard lock(f.mutex);
    if (!settings.dataDirOverride.empty()) {
        // Pin a relative override to the current directory now, not whenever the first file is written.
        std::error_code ec;
        fs::path absolute = fs::absolute(settings.dataDirOverride, ec);
        if (!ec) {
            settings.dataDirOverride = absolute.string();
        }
    }
    f.settings = std::move(settings);
    f.paths.reset();
    f.persistentCreated = false;
    f.cacheCreated = false;
}

ResultOf<fs::path> StorageDirectories::PersistentDataPath() {
    Facade& f = TheFacade();
    std::lock_guard lock(f.mutex);
    ResultOf<Paths> paths = ResolvedLocked(f);
    if (!paths) {
        return ResultOf<fs::path>::Fail(paths.Message());
    }
    return EnsureDirectory(paths->persistentData, f.persistentCreated);
}

ResultOf<fs::path> StorageDirectories::TemporaryCachePath() {
    Facade& f = TheFacade();
    std::lock_guard lock(f.mutex);
    ResultOf<Paths> paths = ResolvedLocked(f);
    if (!paths) {
        return ResultOf<fs::path>::Fail(paths.Message());
    }
    return EnsureDirectory(paths->temporaryCache, f.cacheCreated);
}

std::vector<fs::path> StorageDirectories::AllowedRoots() {
    Facade& f = TheFacade();
    std::lock_guard lock(f.mutex);
    ResultOf<Paths> paths = ResolvedLocked(f);
    if (!paths) {
        return {};
    }
    return {paths->persistentData, paths->temporaryCache};
}

void StorageDirectories::ResetForTests() {
    Facade& f = TheFacade();
    std::lock_guard lock(f.mutex);
    f.settings = Settings{};
    f.paths.reset();
    f.persistentCreated = false;
    f.cacheCreated = false;
}

} // namespace eng
