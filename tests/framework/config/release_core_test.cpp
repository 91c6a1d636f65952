// The build step that writes a release package's Core asset (cmake/ReleaseCore.cmake), run as a
// script the way packaging runs it, and the asset it writes read back by Core.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "config_fixture.h"
#include "framework/config/core.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using config_test::ConfigTest;

struct ScriptRun {
    bool started = false;
    int exitCode = -1;
    std::string output;
};

// Runs "cmake -DOUT_DIR=<out> -P ReleaseCore.cmake" with the pair in its environment (no shell).
ScriptRun RunScript(const fs::path& out, const std::string& key, const std::string& salt) {
    const fs::path script = config_test::RepositoryResources().parent_path() / "cmake" / "ReleaseCore.cmake";
    const fs::path log = out.parent_path() / "release-core.log";
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string_view entry(*e);
        if (!entry.starts_with("ORRA_CORE_")) {
            env.emplace_back(entry);
        }
    }
    env.push_back("ORRA_CORE_CRYPTOKEY=" + key);
    env.push_back("ORRA_CORE_SALT=" + salt);
    std::vector<std::string> args = {"cmake", "-DOUT_DIR=" + out.string(), "-P", script.string()};
    std::vector<char*> argv;
    std::vector<char*> envp;
    argv.reserve(args.size() + 1);
    envp.reserve(env.size() + 1);
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ScriptRun run;
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "cmake", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return run;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        return run;
    }
    run.started = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

TEST_F(ConfigTest, TheReleasePairWrittenByTheBuildIsTheOneCoreUses) {
    const fs::path out = DataDir().parent_path() / "release";
    const std::string key = R"(release "key" \ text;42)";
    const std::string salt = "release-salt-text";
    const ScriptRun run = RunScript(out, key, salt);
    if (!run.started) {
        GTEST_SKIP() << "cmake is not on the PATH";
    }
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("release-salt"), std::string::npos) << "the build printed a key text";
    EXPECT_EQ(run.output.find("text;42"), std::string::npos) << "the build printed a key text";
    EXPECT_EQ(fs::status(out / "Configs" / "Core.json").permissions() & fs::perms::group_all, fs::perms::none);

    eng::Resources::SetRoot(out);
    Torvik::Core::ResetForTests();
    std::vector<std::uint8_t> expected(key.begin(), key.end());
    const std::string hash = Torvik::Core::ComputeMD5(salt, salt);
    expected.insert(expected.end(), hash.begin(), hash.end());
    EXPECT_EQ(Torvik::Core::CryptoKey(), expected);
}

TEST_F(ConfigTest, TheBuildRefusesADevelopmentOrUnusableReleasePair) {
    struct Case {
        const char* why;
        std::string key;
        std::string salt;
    };
    const Case cases[] = {
        {"the development marker", "dev-only-orra-storage-key", "release-salt-text"},
        {"a short key text", "short", "release-salt-text"},
        {"non-ASCII", "release-key-\xC3\xA9-text-long", "release-salt-text"},
        {"a missing salt", "release-key-text-long", ""},
        {"the same text twice", "release-key-text-long", "release-key-text-long"},
    };
    for (const Case& c : cases) {
        const fs::path out = DataDir().parent_path() / "refused";
        const ScriptRun run = RunScript(out, c.key, c.salt);
        if (!run.started) {
            GTEST_SKIP() << "cmake is not on the PATH";
        }
        EXPECT_NE(run.exitCode, 0) << c.why;
        EXPECT_FALSE(fs::exists(out / "Configs" / "Core.json")) << c.why;
    }
}

} // namespace
