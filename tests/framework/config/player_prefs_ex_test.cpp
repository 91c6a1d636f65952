#include "framework/config/player_prefs_ex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>

#include "config_fixture.h"
#include "framework/config/core.h"
#include "framework/config/crypto_int.h"
#include "platform/base/ascii.h"
#include "platform/base/log.h"
#include "platform/storage/directories.h"
#include "platform/storage/files.h"

namespace prefs_test {

// Declared out of alphabetical order, so a serializer that sorts members shows up.
struct Sample {
    std::string zeta = "z";
    int alpha = 0;
    std::vector<int> list;
    ENG_FIELDS(zeta, alpha, list)
    bool operator==(const Sample&) const = default;
};

struct Counter {
    Torvik::CryptoInt coins;
    ENG_FIELDS(coins)
};

} // namespace prefs_test

namespace {

namespace fs = std::filesystem;
using config_test::ConfigTest;
using prefs_test::Sample;
using ::testing::HasSubstr;
using Torvik::PlayerPrefsEx;
using Torvik::TypeOf;

std::vector<fs::path> Entries(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        out.push_back(e.path().filename());
    }
    return out;
}

TEST_F(ConfigTest, ObjectsRoundTripInBothForms) {
    const Sample sample{"robot", 3, {1, 2}};
    PlayerPrefsEx::SetObject("wrapped", sample);
    PlayerPrefsEx::SetObject("list", std::vector<int>{4, 5, 6});
    PlayerPrefsEx::SetObject("number", 42);
    PlayerPrefsEx::SetObject("plain", TypeOf<Sample>, sample);

    EXPECT_EQ(PlayerPrefsEx::GetObject("wrapped", Sample{}), sample);
    EXPECT_EQ(PlayerPrefsEx::GetObject("list", std::vector<int>{}), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(PlayerPrefsEx::GetObject("number", 0), 42);
    EXPECT_EQ(PlayerPrefsEx::GetObject("plain", TypeOf<Sample>, Sample{}), sample);
}

TEST_F(ConfigTest, AFileReadThroughTheOtherFormGivesTheDefault) {
    const Sample sample{"robot", 3, {1, 2}};
    PlayerPrefsEx::SetObject("wrapped", sample);
    PlayerPrefsEx::SetObject("plain", TypeOf<Sample>, sample);
    EXPECT_EQ(PlayerPrefsEx::GetObject("wrapped", TypeOf<Sample>, Sample{}), Sample{});
    const Sample fallback{"fallback", 9, {}};
    EXPECT_EQ(PlayerPrefsEx::GetObject("plain", fallback), fallback);
}

TEST_F(ConfigTest, MissingOrEmptyFilesGiveTheDefaultAndReadingCreatesNoFile) {
    const Sample fallback{"fallback", 9, {}};
    EXPECT_EQ(PlayerPrefsEx::GetObject("never-written", fallback), fallback);
    EXPECT_EQ(PlayerPrefsEx::GetObject("never-written", TypeOf<Sample>, fallback), fallback);
    EXPECT_FALSE(fs::exists(DataFile("never-written")));

    config_test::WriteFile(DataFile("empty"), "");
    EXPECT_EQ(PlayerPrefsEx::GetObject("empty", fallback), fallback);
    EXPECT_EQ(PlayerPrefsEx::GetObject("empty", TypeOf<Sample>, fallback), fallback);
}

TEST_F(ConfigTest, ADamagedFileThrowsFromTheWrappedReaderAndReadsAsTheDefaultFromThePlainOne) {
    const auto damage = [&](std::string_view key, std::string_view text) {
        const auto bytes = Torvik::Core::Encrypt(config_test::Bytes(text));
        config_test::WriteFile(DataFile(key), std::string(bytes.begin(), bytes.end()));
    };
    const Sample fallback{"fallback", 9, {}};
    struct Case {
        std::string_view wrapped;
        std::string_view plain;
    };
    const Case cases[] = {
        {R"({"obj":{"zeta":)", R"({"zeta":)"}, // cut short, as by a crash of an older non-atomic writer
        {"not json", "not json"},
        {R"({"obj":{"alpha":"three"}})", R"({"alpha":"three"})"}, // a member of the wrong type
        {"[1,2]", "[1,2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        damage("wrapped", c.wrapped);
        EXPECT_THROW(PlayerPrefsEx::GetObject("wrapped", fallback), Torvik::StorageError);

        eng::LogCapture log;
        damage("plain", c.plain);
        EXPECT_EQ(PlayerPrefsEx::GetObject("plain", TypeOf<Sample>, fallback), fallback);
        EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "\"plain\" is damaged"));
    }
    // The damaged files were kept aside for inspection instead of being overwritten by the next save.
    std::size_t aside = 0;
    for (const fs::path& name : Entries(DataDir())) {
        aside += name.string().find(".corrupt-") != std::string::npos ? 1 : 0;
    }
    EXPECT_GE(aside, 2u);
    EXPECT_FALSE(fs::exists(DataFile("plain")));
}

// A record whose type is only known at run time: the caller fills it from the document.
struct RunTimeRead {
    Torvik::StoredRead result;
    int alpha = -1;
};

RunTimeRead ReadAlpha(std::string_view key) {
    RunTimeRead out;
    out.result = PlayerPrefsEx::ReadRecord(key, [&](const eng::json::Value& doc) {
        const eng::json::Value* alpha = doc.Find("alpha");
        if (alpha == nullptr || !alpha->IsInteger()) {
            return eng::Result::Fail("no integer alpha");
        }
        out.alpha = static_cast<int>(alpha->AsInt64());
        return eng::Result::Ok();
    });
    return out;
}

TEST_F(ConfigTest, ARecordOfARunTimeTypeReadsThroughTheSamePathAndDamagedFilesAreKeptAside) {
    using Outcome = Torvik::StoredRead::Outcome;
    struct Case {
        const char* what;
        std::optional<std::string> plain; // deciphered content; none: no file
        Outcome outcome;
        int alpha;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, Outcome::Missing, -1},
        {"a record", R"({"alpha":4,"zeta":"z"})", Outcome::Read, 4},
        {"empty", "", Outcome::MovedAside, -1},
        {"not JSON", "not json", Outcome::MovedAside, -1},
        {"not an object", "[4]", Outcome::MovedAside, -1},
        {"refused by the reader", R"({"alpha":"four"})", Outcome::MovedAside, -1},
    };
    std::size_t asideFiles = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.plain) {
            const auto bytes = Torvik::Core::Encrypt(config_test::Bytes(*c.plain));
            config_test::WriteFile(DataFile("record"), std::string(bytes.begin(), bytes.end()));
        }
        const RunTimeRead read = ReadAlpha("record");
        EXPECT_EQ(read.result.outcome, c.outcome);
        EXPECT_EQ(read.alpha, c.alpha);
        if (c.outcome == Outcome::MovedAside) {
            ++asideFiles;
            EXPECT_THAT(read.result.problem, HasSubstr("\"record\" is damaged"));
            EXPECT_EQ(read.result.aside.parent_path(), DataDir());
            EXPECT_EQ(config_test::ReadFile(read.result.aside), Torvik::Core::Encrypt(config_test::Bytes(*c.plain)));
            EXPECT_FALSE(fs::exists(DataFile("record")));
            ASSERT_TRUE(PlayerPrefsEx::WriteRecord("record", R"({"alpha":1})")) << "the key is free again";
            EXPECT_EQ(ReadAlpha("record").alpha, 1);
            fs::remove(DataFile("record"));
        }
    }
    // Damaged within the same second, each one keeps its own aside file.
    std::size_t found = 0;
    for (const fs::path& name : Entries(DataDir())) {
        found += name.string().starts_with(PlayerPrefsEx::FileName("record") + ".corrupt-") ? 1 : 0;
    }
    EXPECT_EQ(found, asideFiles);
}

TEST_F(ConfigTest, AFileThatCannotBeReadOrMovedAsideIsKeptAndEveryWriteToItIsRefusedUntilClearData) {
    struct Case {
        const char* what;
        void (*prepare)(const fs::path& file);
        const char* reason;
    };
    const Case cases[] = {
        {"damaged on a read-only file system",
         [](const fs::path& file) {
             config_test::WriteFile(file, "damaged");
             eng::FileFaults::FailMoveAside();
         },
         "could not be moved aside"},
        {"too large to read",
         [](const fs::path& file) {
             config_test::WriteFile(file, "damaged");
             fs::resize_file(file, PlayerPrefsEx::kMaxFileBytes + 1); // sparse: no disk space used
         },
         "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare(DataFile("kept"));
        const std::uintmax_t size = fs::file_size(DataFile("kept"));

        const RunTimeRead read = ReadAlpha("kept");
        EXPECT_EQ(read.result.outcome, Torvik::StoredRead::Outcome::Kept);
        EXPECT_THAT(read.result.problem, HasSubstr(c.reason));
        EXPECT_THROW(PlayerPrefsEx::GetObject("kept", Sample{}), Torvik::StorageError);
        {
            eng::LogCapture log;
            EXPECT_EQ(PlayerPrefsEx::GetObject("kept", TypeOf<Sample>, Sample{}), Sample{});
            EXPECT_TRUE(log.Contains(eng::LogLevel::Error, c.reason));
        }

        eng::LogCapture log;
        EXPECT_FALSE(PlayerPrefsEx::WriteRecord("kept", "{}"));
        PlayerPrefsEx::SetObject("kept", Sample{});
        PlayerPrefsEx::SetObject("kept", TypeOf<Sample>, Sample{});
        EXPECT_FALSE(PlayerPrefsEx::SaveData(PlayerPrefsEx::FileName("kept"), {1}));
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 3u);
        EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "not overwriting"));
        EXPECT_EQ(fs::file_size(DataFile("kept")), size);
        EXPECT_TRUE(PlayerPrefsEx::WriteRecord("other", "{}")) << "other keys are not held";
        eng::FileFaults::Reset();

        PlayerPrefsEx::ClearData();
        EXPECT_TRUE(PlayerPrefsEx::WriteRecord("kept", R"({"alpha":2})"));
        EXPECT_EQ(ReadAlpha("kept").alpha, 2);
        fs::remove(DataFile("kept"));
    }
}

TEST_F(ConfigTest, StoredFilesHoldTheEncipheredJsonTextInDeclaredOrder) {
    Torvik::CryptoInt::SetKeyGenerator([] { return 5; });
    PlayerPrefsEx::SetObject("golden", Sample{"robot", 3, {1, 2}});
    PlayerPrefsEx::SetObject("counter", TypeOf<prefs_test::Counter>, prefs_test::Counter{10});

    const std::vector<std::uint8_t> key = ExpectedKey();
    const auto decipher = [&](const std::vector<std::uint8_t>& file) {
        std::string text;
        for (std::size_t i = 0; i < file.size(); ++i) {
            text += static_cast<char>(static_cast<std::uint8_t>(file[i] - key[i % key.size()]));
        }
        return text;
    };
    ASSERT_TRUE(fs::exists(DataDir() / (PlayerPrefsEx::EncryptName("golden") + ".torvik")));
    EXPECT_EQ(decipher(config_test::ReadFile(DataFile("golden"))),
              R"({"obj":{"zeta":"robot","alpha":3,"list":[1,2]}})");
    // CryptoInt(10) with k = 5: v = 5 + (10 ^ 5) = 20.
    EXPECT_EQ(decipher(config_test::ReadFile(DataFile("counter"))), R"({"coins":{"k":5,"v":20,"c":10}})");
}

TEST_F(ConfigTest, EncryptedNamesHoldOnlyLettersAndDigits) {
    std::mt19937 rng(11);
    for (int i = 0; i < 300; ++i) {
        std::string key(rng() % 40, '\0');
        for (char& ch : key) {
            ch = static_cast<char>(rng());
        }
        const std::string name = PlayerPrefsEx::EncryptName(key);
        EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
                  std::string::npos)
            << name;
    }
    EXPECT_EQ(PlayerPrefsEx::EncryptName(""), "");
}

TEST_F(ConfigTest, TheSystemsKeysGetDistinctFileNamesUnderTheShippedKey) {
    eng::Resources::SetRoot(config_test::RepositoryResources());
    Torvik::Core::ResetForTests();
    eng::LogCapture log;
    const char* keys[] = {"Profile.Data",   "Torvik.Timer",      "Config1",  "InfrastructureConfig1",
                          "ResourceFiles1", "UiShowHideConfig1", "Factory1", "SkinConfig1"};
    std::set<std::string> names;
    std::set<std::string> folded; // also distinct on a case-insensitive file system
    for (const char* key : keys) {
        std::string name = PlayerPrefsEx::FileName(key);
        names.insert(name);
        folded.insert(eng::AsciiLower(name));
    }
    EXPECT_EQ(names.size(), std::size(keys));
    EXPECT_EQ(folded.size(), std::size(keys));
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u) << "the shipped Core asset must load";
}

TEST_F(ConfigTest, AFailedWriteIsLoggedAndLeavesTheOldFileWhole) {
    PlayerPrefsEx::SetObject("profile", Sample{"old", 1, {}});
    eng::LogCapture log;
    eng::FileFaults::FailWritesAfterBytes(4);
    EXPECT_NO_THROW(PlayerPrefsEx::SetObject("profile", Sample{"new", 2, {7, 8, 9}}));
    eng::FileFaults::Reset();
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "Can't save the file: "));
    EXPECT_EQ(PlayerPrefsEx::GetObject("profile", Sample{}), (Sample{"old", 1, {}}));
}

TEST_F(ConfigTest, AWriteIntoAnUnusableDirectoryIsLoggedAndDoesNotThrow) {
    (void)Torvik::Core::Instance();
    config_test::WriteFile(DataDir() / "blocker", "a file where a directory should be");
    eng::StorageDirectories::Settings settings;
    settings.dataDirOverride = (DataDir() / "blocker" / "data").string();
    eng::StorageDirectories::Configure(settings);
    eng::LogCapture log;
    EXPECT_NO_THROW(PlayerPrefsEx::SetObject("k", 1));
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "Can't save the file: "));
}

TEST_F(ConfigTest, RawPathsThatLeaveTheDataDirectoryAreRefused) {
    for (std::string_view path : {"", "/tmp/orra-escape", "../escape", "a/../../escape", "a\\b", "dir/"}) {
        SCOPED_TRACE(path);
        eng::LogCapture log;
        PlayerPrefsEx::SaveData(path, {1, 2, 3});
        EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "Can't save the file: "));
        EXPECT_FALSE(PlayerPrefsEx::LoadData(path).has_value());
    }
    EXPECT_FALSE(fs::exists(DataDir().parent_path() / "escape"));
    PlayerPrefsEx::SaveData("nested/dir/file.bin", {1, 2, 3});
    EXPECT_EQ(PlayerPrefsEx::LoadData("nested/dir/file.bin"), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(ConfigTest, ARawFileTooLargeToReadIsNeitherLoadedNorOverwritten) {
    config_test::WriteFile(DataDir() / "big.bin", "x");
    fs::resize_file(DataDir() / "big.bin", PlayerPrefsEx::kMaxFileBytes + 1); // sparse
    EXPECT_FALSE(PlayerPrefsEx::LoadData("big.bin").has_value());
    EXPECT_FALSE(PlayerPrefsEx::SaveData("big.bin", {1})) << "a file too large to read is not overwritten";
    EXPECT_EQ(fs::file_size(DataDir() / "big.bin"), PlayerPrefsEx::kMaxFileBytes + 1);
}

TEST_F(ConfigTest, ClearDataEmptiesBothFoldersWithoutFollowingLinks) {
    const fs::path outside = DataDir().parent_path() / "outside";
    config_test::WriteFile(outside / "keep.txt", "keep");
    PlayerPrefsEx::SetObject("profile", 1);
    config_test::WriteFile(DataDir() / "a" / "b" / "deep.bin", "x");
    config_test::WriteFile(CacheDir() / "c" / "cached.bin", "y");
    fs::create_directory_symlink(outside, DataDir() / "link");

    PlayerPrefsEx::ClearData();

    EXPECT_TRUE(fs::is_directory(DataDir()));
    EXPECT_TRUE(fs::is_directory(CacheDir()));
    EXPECT_TRUE(fs::is_empty(CacheDir()));
    EXPECT_EQ(Entries(DataDir()), (std::vector<fs::path>{"cache"}));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_EQ(PlayerPrefsEx::GetObject("profile", 0), 0);
}

} // namespace
