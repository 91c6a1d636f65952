#pragma once
// Where the game keeps its files: one folder for data that must survive (profile, settings, saves)
// and one for caches the system may wipe at any time.
//
// By default both follow the XDG base directory rules:
//   persistent data  $XDG_DATA_HOME/<app folder>   (fallback $HOME/.local/share/<app folder>)
//   cache            $XDG_CACHE_HOME/<app folder>  (fallback $HOME/.cache/<app folder>)
// An empty or relative XDG value is ignored, as those rules require. Without a usable XDG value and
// without an absolute HOME the lookup fails: the game never falls back to the current directory.
// A data directory override (`--data-dir DIR`) puts persistent data in DIR and the cache in DIR/cache.
//
// Thread-safety: Configure and ResetForTests belong to start-up and tests; the accessors may be called
// from any thread once configured.

#include "platform/base/result.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Looks up one environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment (std::getenv).
std::optional<std::string> ProcessEnvironment(const char* name);

class StorageDirectories {
public:
    struct Settings {
        // One path component, no separators: the folder created under the XDG (or fallback) roots.
        std::string appFolder = "orra";
        // Empty: use the XDG rules. Otherwise persistent data goes here and the cache in <override>/cache.
        // A relative override is taken relative to the current directory at Configure time.
        std::string dataDirOverride;
    };

    struct Paths {
        std::filesystem::path persistentData;
        std::filesystem::path temporaryCache;
    };

    // Computes the two folders without touching the disk. Fails on a bad app folder name or when
    // neither a usable XDG value nor an absolute HOME is available.
    static ResultOf<Paths> Resolve(const Settings& settings, const EnvironmentLookup& env = ProcessEnvironment);

    // Reads `--data-dir DIR` or `--data-dir=DIR` from the command line (program name excluded).
    // Returns an empty string when the option is absent, a Failure when it has no value.
    static ResultOf<std::string> DataDirFromArguments(std::span<const std::string_view> args);

    // Called once at start-up, before the first accessor. Replaces any earlier configuration.
    static void Configure(Settings settings);

    // The folders, created with their parents on first use. A failure (no HOME, permission denied)
    // is returned every time until it succeeds; nothing is cached on failure.
    static ResultOf<std::filesystem::path> PersistentDataPath();
    static ResultOf<std::filesystem::path> TemporaryCachePath();

    // The folders ClearDirectory may work inside: the resolved persistent data and cache folders.
    // Empty when they cannot be resolved.
    static std::vector<std::filesystem::path> AllowedRoots();

    // Back to the default settings with nothing resolved or created.
    static void ResetForTests();
};

} // namespace eng
