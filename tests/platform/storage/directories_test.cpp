#include "platform/storage/directories.h"

#include "tests/platform/storage/storage_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace eng::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class DirectoriesTest : public StorageTest {};

TEST_F(DirectoriesTest, ResolvesFromXdgVariablesOrFallsBackToHome) {
    struct Case {
        const char* what;
        std::optional<std::string> xdgData;
        std::optional<std::string> xdgCache;
        std::string appFolder;
        std::string expectedData;
        std::string expectedCache;
    };
    const std::vector<Case> cases = {
        {"both XDG values", "/x/data", "/x/cache", "orra", "/x/data/orra", "/x/cache/orra"},
        {"no XDG values", std::nullopt, std::nullopt, "orra", "/h/.local/share/orra", "/h/.cache/orra"},
        {"empty XDG values", "", "", "orra", "/h/.local/share/orra", "/h/.cache/orra"},
        {"relative XDG values are invalid", "rel/data", "./cache", "orra", "/h/.local/share/orra", "/h/.cache/orra"},
        {"one of each", "/x/data/", std::nullopt, "orra", "/x/data/orra", "/h/.cache/orra"},
        {"another app folder", std::nullopt, "/x/cache", "game2", "/h/.local/share/game2", "/x/cache/game2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetEnv("HOME", "/h");
        SetEnv("XDG_DATA_HOME", c.xdgData);
        SetEnv("XDG_CACHE_HOME", c.xdgCache);
        ResultOf<StorageDirectories::Paths> paths = StorageDirectories::Resolve({.appFolder = c.appFolder});
        ASSERT_TRUE(paths) << paths.Message();
        EXPECT_EQ(paths->persistentData, fs::path(c.expectedData));
        EXPECT_EQ(paths->temporaryCache, fs::path(c.expectedCache));
    }
}

TEST_F(DirectoriesTest, OverridePutsDataInTheDirectoryAndTheCacheBelowIt) {
    SetEnv("XDG_DATA_HOME", "/x/data");
    SetEnv("XDG_CACHE_HOME", "/x/cache");
    SetEnv("HOME", std::nullopt);

    ResultOf<StorageDirectories::Paths> paths = StorageDirectories::Resolve({.dataDirOverride = "/games/run1/"});

    ASSERT_TRUE(paths) << paths.Message();
    EXPECT_EQ(paths->persistentData, fs::path("/games/run1"));
    EXPECT_EQ(paths->temporaryCache, fs::path("/games/run1/cache"));
}

TEST_F(DirectoriesTest, FailsRatherThanWritingIntoTheCurrentDirectory) {
    struct Case {
        const char* what;
        std::optional<std::string> home;
        std::optional<std::string> xdgData;
        std::optional<std::string> xdgCache;
        std::string appFolder;
    };
    const std::vector<Case> cases = {
        {"no HOME and no XDG", std::nullopt, std::nullopt, std::nullopt, "orra"},
        {"an empty HOME", "", std::nullopt, std::nullopt, "orra"},
        {"a relative HOME", "home/me", std::nullopt, std::nullopt, "orra"},
        {"only a relative XDG value", std::nullopt, "data", "cache", "orra"},
        {"a cache with nowhere to go", std::nullopt, "/x/data", std::nullopt, "orra"},
        {"an empty app folder", "/h", std::nullopt, std::nullopt, ""},
        {"an app folder with a separator", "/h", std::nullopt, std::nullopt, "a/b"},
        {"an app folder that climbs", "/h", std::nullopt, std::nullopt, ".."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetEnv("HOME", c.home);
        SetEnv("XDG_DATA_HOME", c.xdgData);
        SetEnv("XDG_CACHE_HOME", c.xdgCache);
        ResultOf<StorageDirectories::Paths> paths = StorageDirectories::Resolve({.appFolder = c.appFolder});
        EXPECT_FALSE(paths);
        EXPECT_THAT(paths.Message(), HasSubstr("storage:"));
    }
}

TEST_F(DirectoriesTest, FacadeCreatesTheFoldersOnFirstUseAndKeepsThem) {
    SetEnv("XDG_DATA_HOME", (Dir() / "xdg-data").string());
    SetEnv("XDG_CACHE_HOME", (Dir() / "xdg-cache").string());
    StorageDirectories::Configure({.appFolder = "orra-test"});
    EXPECT_FALSE(fs::exists(Dir() / "xdg-data")) << "nothing is created before first use";

    ResultOf<fs::path> data = StorageDirectories::PersistentDataPath();
    ResultOf<fs::path> cache = StorageDirectories::TemporaryCachePath();

    ASSERT_TRUE(data) << data.Message();
    ASSERT_TRUE(cache) << cache.Message();
    EXPECT_EQ(*data, Dir() / "xdg-data" / "orra-test");
    EXPECT_EQ(*cache, Dir() / "xdg-cache" / "orra-test");
    EXPECT_TRUE(fs::is_directory(*data));
    EXPECT_TRUE(fs::is_directory(*cache));
    EXPECT_EQ(StorageDirectories::AllowedRoots(), (std::vector<fs::path>{*data, *cache}));

    SetEnv("XDG_DATA_HOME", (Dir() / "elsewhere").string());
    EXPECT_EQ(StorageDirectories::PersistentDataPath().ValueOr({}), *data) << "resolved once per configuration";
}

TEST_F(DirectoriesTest, FacadeWithOverrideAndFacadeWithoutAnyLocation) {
    StorageDirectories::Configure({.dataDirOverride = (Dir() / "run").string()});
    EXPECT_EQ(StorageDirectories::TemporaryCachePath().ValueOr({}), Dir() / "run" / "cache");
    EXPECT_TRUE(fs::is_directory(Dir() / "run" / "cache"));

    SetEnv("HOME", std::nullopt);
    SetEnv("XDG_DATA_HOME", std::nullopt);
    SetEnv("XDG_CACHE_HOME", std::nullopt);
    StorageDirectories::Configure({});
    ResultOf<fs::path> data = StorageDirectories::PersistentDataPath();
    EXPECT_FALSE(data);
    EXPECT_THAT(data.Message(), HasSubstr("HOME"));
    EXPECT_TRUE(StorageDirectories::AllowedRoots().empty());

    WriteRaw(Dir() / "file", "x");
    StorageDirectories::Configure({.dataDirOverride = (Dir() / "file").string()});
    EXPECT_FALSE(StorageDirectories::PersistentDataPath()) << "a file in the way is reported";
}

TEST_F(DirectoriesTest, ReadsTheDataDirectoryOptionFromTheCommandLine) {
    struct Case {
        std::vector<std::string_view> args;
        std::optional<std::string> expected; // nullopt: a failure
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"--fullscreen"}, ""},
        {{"--data-dir", "/tmp/run"}, "/tmp/run"},
        {{"--data-dir=/tmp/run", "--fullscreen"}, "/tmp/run"},
        {{"--data-dir", "/a", "--data-dir", "/b"}, "/b"},
        {{"--data-directory=/x"}, ""},
        {{"--data-dir"}, std::nullopt},
        {{"--data-dir="}, std::nullopt},
        {{"--data-dir", ""}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (std::string_view a : c.args) {
            joined += std::string(a) + ' ';
        }
        SCOPED_TRACE(joined);
        ResultOf<std::string> got = StorageDirectories::DataDirFromArguments(c.args);
        if (c.expected) {
            ASSERT_TRUE(got) << got.Message();
            EXPECT_EQ(*got, *c.expected);
        } else {
            EXPECT_FALSE(got);
        }
    }
}

} // namespace
} // namespace eng::testing
