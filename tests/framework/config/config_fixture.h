#pragma once
// A headless world with its own resources root holding a fixed test Core asset, and a fixed device id,
// so file names and enciphered bytes are the same on every machine.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/config/app_info.h"
#include "framework/config/core.h"
#include "framework/config/player_prefs_ex.h"
#include "platform/resources/resources.h"
#include "platform/testing/world_fixture.h"

namespace config_test {

inline constexpr std::string_view kTestKey = "test-key-text";
inline constexpr std::string_view kTestSalt = "test-salt";
inline constexpr std::string_view kTestDevice = "device-under-test";

// The repository's resources folder (the ctest environment names it; a direct run finds it from here).
inline std::filesystem::path RepositoryResources() {
    if (const char* env = std::getenv("ORRA_RESOURCES"); env != nullptr && *env != '\0') {
        return env;
    }
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "resources";
}

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

class ConfigTest : public eng::testing::WorldTest {
protected:
    ConfigTest() {
        resources_ = Headless().DataDir().parent_path() / "resources";
        WriteCore(kTestKey, kTestSalt);
        eng::Resources::SetRoot(resources_);
        Torvik::AppInfo info;
        info.deviceIdSource = [] { return std::string(kTestDevice); };
        Torvik::AppInfo::Set(info);
    }

    void WriteAsset(std::string_view name, std::string_view json) {
        WriteFile(resources_ / "Configs" / (std::string(name) + ".json"), json);
    }
    void RemoveAsset(std::string_view name) {
        std::filesystem::remove(resources_ / "Configs" / (std::string(name) + ".json"));
    }
    void WriteCore(std::string_view key, std::string_view salt) {
        WriteAsset("Core", R"({"securityOptions":{"cryptokey":")" + std::string(key) + R"(","salt":")" +
                               std::string(salt) + R"("}})");
    }

    const std::filesystem::path& DataDir() { return Headless().DataDir(); }
    const std::filesystem::path& CacheDir() { return Headless().CacheDir(); }
    std::filesystem::path DataFile(std::string_view key) { return DataDir() / Torvik::PlayerPrefsEx::FileName(key); }

    // The cipher key computed independently of Core: the key text's bytes, then MD5(salt + salt) in hex.
    static std::vector<std::uint8_t> ExpectedKey() {
        std::vector<std::uint8_t> key = Bytes(kTestKey);
        const std::string hash = Torvik::Core::ComputeMD5(std::string(kTestSalt) + std::string(kTestSalt), "");
        key.insert(key.end(), hash.begin(), hash.end());
        return key;
    }

private:
    std::filesystem::path resources_;
};

} // namespace config_test
