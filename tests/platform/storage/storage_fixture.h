#pragma once
// A fresh temporary directory per test, environment variables restored afterwards and the storage
// facades reset on both sides of each test.

#include "platform/storage/directories.h"
#include "platform/storage/files.h"
#include "platform/storage/preferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace eng::testing {

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFacades();
        std::string pattern = (std::filesystem::temp_directory_path() / "orra-storage-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Canonical, so paths compare equal to what ClearDirectory and the OS report.
        dir_ = std::filesystem::canonical(pattern);
    }

    void TearDown() override {
        ResetFacades();
        for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Sets (or, with nullopt, unsets) a variable until the end of the test.
    void SetEnv(const std::string& name, std::optional<std::string> value) {
        const char* old = std::getenv(name.c_str());
        savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

    static void WriteRaw(const std::filesystem::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }

    static std::string ReadRaw(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Every entry name in `dir`, hidden ones included, sorted.
    static std::vector<std::string> Names(const std::filesystem::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    const std::filesystem::path& Dir() const { return dir_; }

private:
    static void ResetFacades() {
        FileFaults::Reset();
        Preferences::ResetForTests();
        StorageDirectories::ResetForTests();
    }

    std::filesystem::path dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

} // namespace eng::testing
