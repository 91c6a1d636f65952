#include "platform/storage/preferences.h"

#include "platform/base/log.h"
#include "tests/platform/storage/storage_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace eng::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class PreferencesTest : public StorageTest {
protected:
    fs::path File() const { return Dir() / "prefs.json"; }
};

TEST_F(PreferencesTest, ValuesSurviveARestart) {
    {
        Preferences prefs(File());
        prefs.SetInt("level", -42);
        prefs.SetFloat("music", 0.35f);
        prefs.SetString("name", "Ada \"the\" \xC3\xA9lf\n");
        prefs.SetString("", "empty key");
        ASSERT_TRUE(prefs.Save());
    }
    Preferences restarted(File());
    EXPECT_EQ(restarted.GetInt("level"), -42);
    EXPECT_EQ(restarted.GetFloat("music"), 0.35f);
    EXPECT_EQ(restarted.GetString("name"), "Ada \"the\" \xC3\xA9lf\n");
    EXPECT_EQ(restarted.GetString(""), "empty key");
    EXPECT_FALSE(restarted.HasKey("missing"));
}

TEST_F(PreferencesTest, UnsavedChangesAreLostAndSavingWithoutChangesWritesNothing) {
    {
        Preferences prefs(File());
        prefs.SetInt("coins", 5);
        EXPECT_EQ(prefs.GetInt("missing", 9), 9);
    }
    EXPECT_FALSE(fs::exists(File()));

    Preferences prefs(File());
    prefs.SetInt("coins", 5);
    ASSERT_TRUE(prefs.Save());
    fs::remove(File());
    prefs.SetInt("coins", 5); // the same value again is no change
    ASSERT_TRUE(prefs.Save());
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(PreferencesTest, AKeyHoldsOneTypeAndOtherTypesReadAsTheDefault) {
    Preferences prefs(File());
    prefs.SetFloat("volume", 0.5f);
    EXPECT_EQ(prefs.GetInt("volume", 7), 7);
    EXPECT_EQ(prefs.GetString("volume", "d"), "d");
    EXPECT_EQ(prefs.GetFloat("volume", 1.0f), 0.5f);

    prefs.SetString("volume", "loud");
    EXPECT_EQ(prefs.GetFloat("volume", 1.0f), 1.0f);
    EXPECT_EQ(prefs.GetString("volume"), "loud");

    prefs.SetInt("volume", 3);
    ASSERT_TRUE(prefs.Save());
    Preferences restarted(File());
    EXPECT_EQ(restarted.GetInt("volume"), 3);
    EXPECT_EQ(restarted.GetString("volume", "d"), "d");
    EXPECT_EQ(restarted.GetFloat("volume", 2.0f), 2.0f);
}

TEST_F(PreferencesTest, DeletedKeysStayDeletedAfterARestart) {
    Preferences prefs(File());
    prefs.SetInt("a", 1);
    prefs.SetInt("b", 2);
    prefs.SetString("c", "3");
    ASSERT_TRUE(prefs.Save());

    prefs.DeleteKey("a");
    prefs.DeleteKey("not there");
    ASSERT_TRUE(prefs.Save());
    {
        Preferences restarted(File());
        EXPECT_FALSE(restarted.HasKey("a"));
        EXPECT_EQ(restarted.GetInt("b"), 2);
    }

    prefs.DeleteAll();
    EXPECT_FALSE(prefs.HasKey("b"));
    ASSERT_TRUE(prefs.Save());
    Preferences restarted(File());
    EXPECT_FALSE(restarted.HasKey("b"));
    EXPECT_FALSE(restarted.HasKey("c"));
}

TEST_F(PreferencesTest, FloatsRoundTripBitForBit) {
    const std::vector<float> values = {
        0.1f,
        1.0f / 3.0f,
        0.0f,
        -0.0f,
        1.0f,
        -2.5e-7f,
        16777216.0f,
        16777218.0f,
        3.4028235e38f,
        -3.4028235e38f,
        std::numeric_limits<float>::min(),
        std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::epsilon(),
        std::nextafter(1.0f, 2.0f),
        7.038531e-26f, // its shortest text read as a double rounds to the neighbouring float
        -7.038531e-26f,
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
    };
    Preferences prefs(File());
    for (std::size_t i = 0; i < values.size(); ++i) {
        prefs.SetFloat("f" + std::to_string(i), values[i]);
    }
    prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(prefs.Save());

    Preferences restarted(File());
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]);
        float got = restarted.GetFloat("f" + std::to_string(i), 123.0f);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(values[i]));
    }
    EXPECT_TRUE(std::isnan(restarted.GetFloat("nan")));
    EXPECT_THAT(ReadRaw(File()), HasSubstr("{\"f\":0.1}")) << "the float's shortest form, not the double's";
}

TEST_F(PreferencesTest, WritesTheDocumentedFileFormat) {
    Preferences prefs(File());
    prefs.SetString("name", "x");
    prefs.SetFloat("music", 0.5f);
    prefs.SetInt("level", 3);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(ReadRaw(File()),
              "{\"version\":1,\"entries\":{\"level\":{\"i\":3},\"music\":{\"f\":0.5},\"name\":{\"s\":\"x\"}}}\n");
}

TEST_F(PreferencesTest, AnUnusableFileIsMovedAsideWithOneWarningAndTheStoreStartsEmpty) {
    struct Case {
        const char* what;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"not JSON", "\x01\x02garbage"},
        {"cut short", "{\"version\":1,\"entries\":{\"level\":{\"i\":"},
        {"empty", ""},
        {"not an object", "[1,2]"},
        {"no version", "{\"entries\":{}}"},
        {"a future version", "{\"version\":2,\"entries\":{\"level\":{\"i\":3}}}"},
        {"an int out of range", "{\"version\":1,\"entries\":{\"level\":{\"i\":4294967296}}}"},
        {"a float stored as an int", "{\"version\":1,\"entries\":{\"level\":{\"i\":1.5}}}"},
        {"a float lost to null", "{\"version\":1,\"entries\":{\"music\":{\"f\":null}}}"},
        {"an unknown type tag", "{\"version\":1,\"entries\":{\"level\":{\"b\":true}}}"},
        {"two values in one entry", "{\"version\":1,\"entries\":{\"level\":{\"i\":1,\"s\":\"1\"}}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path caseDir = Dir() / std::to_string(&c - cases.data());
        fs::create_directory(caseDir);
        const fs::path path = caseDir / "prefs.json";
        WriteRaw(path, c.text);

        LogCapture log;
        Preferences prefs(path);
        EXPECT_FALSE(prefs.HasKey("level"));
        EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, path.string()));

        std::vector<std::string> names = Names(caseDir);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_THAT(names[0], StartsWith("prefs.json.corrupt-"));
        EXPECT_EQ(ReadRaw(caseDir / names[0]), c.text) << "the aside file is the damaged file, unchanged";

        prefs.SetInt("level", 1);
        ASSERT_TRUE(prefs.Save());
        EXPECT_EQ(ReadRaw(caseDir / names[0]), c.text) << "saving again leaves the aside file alone";
        EXPECT_EQ(Preferences(path).GetInt("level"), 1);
    }
}

TEST_F(PreferencesTest, AFileTooLargeToReadIsKeptAndNeverSavedOverDuringTheRun) {
    const std::string head = "{\"version\":1,\"entries\":{}}";
    WriteRaw(File(), head);
    const std::uintmax_t size = std::uintmax_t{300} * 1000 * 1000;
    fs::resize_file(File(), size); // sparse: padded with zeros, no disk space used

    LogCapture log;
    Preferences prefs(File());
    EXPECT_FALSE(prefs.HasKey("level"));
    prefs.SetInt("level", 3);
    EXPECT_EQ(prefs.GetInt("level"), 3) << "the store works in memory";
    Result first = prefs.Save();
    prefs.SetInt("level", 4);
    Result second = prefs.Save();

    for (const Result& r : {first, second}) {
        EXPECT_TRUE(r.Failed());
        EXPECT_THAT(r.Message(), HasSubstr("larger than " + std::to_string(Preferences::kMaxFileBytes)));
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, File().string()));
    EXPECT_THAT(Names(Dir()), ElementsAre("prefs.json")) << "not moved aside";
    EXPECT_EQ(fs::file_size(File()), size);
    std::string start(head.size(), '\0');
    std::ifstream(File(), std::ios::binary).read(start.data(), static_cast<std::streamsize>(start.size()));
    EXPECT_EQ(start, head) << "not overwritten";
}

TEST_F(PreferencesTest, AnInterruptedSaveKeepsThePreviousValues) {
    Preferences prefs(File());
    prefs.SetInt("level", 4);
    ASSERT_TRUE(prefs.Save());
    const std::string before = ReadRaw(File());

    prefs.SetInt("level", 5);
    FileFaults::FailWritesAfterBytes(20);
    Result r = prefs.Save();
    FileFaults::Reset();

    EXPECT_TRUE(r.Failed());
    EXPECT_THAT(r.Message(), HasSubstr(File().string()));
    EXPECT_EQ(ReadRaw(File()), before);
    EXPECT_THAT(Names(Dir()), ElementsAre("prefs.json"));
    EXPECT_EQ(Preferences(File()).GetInt("level"), 4);

    ASSERT_TRUE(prefs.Save()) << "the change is still pending and saves once the disk recovers";
    EXPECT_EQ(Preferences(File()).GetInt("level"), 5);
}

TEST_F(PreferencesTest, SharedStoreLivesInThePersistentDataFolder) {
    StorageDirectories::Configure({.dataDirOverride = (Dir() / "data").string()});
    Preferences::Current().SetString("lang", "fr");
    ASSERT_TRUE(Preferences::Current().Save());
    EXPECT_EQ(Preferences::Current().FilePath(), Dir() / "data" / "prefs.json");

    Preferences::ResetForTests();
    EXPECT_EQ(Preferences::Current().GetString("lang"), "fr");
}

TEST_F(PreferencesTest, SharedStoreWithoutADataFolderWorksInMemoryAndSaveSaysWhy) {
    SetEnv("HOME", std::nullopt);
    SetEnv("XDG_DATA_HOME", std::nullopt);
    SetEnv("XDG_CACHE_HOME", std::nullopt);
    LogCapture log;

    Preferences& prefs = Preferences::Current();
    prefs.SetInt("level", 2);

    EXPECT_EQ(prefs.GetInt("level"), 2);
    Result r = prefs.Save();
    EXPECT_TRUE(r.Failed());
    EXPECT_THAT(r.Message(), HasSubstr("HOME"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "memory"));
    EXPECT_THAT(Names(Dir()), IsEmpty());
}

} // namespace
} // namespace eng::testing
