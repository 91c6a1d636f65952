#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ui/string_table.h"
#include "platform/base/log.h"
#include "platform/core/startup.h"
#include "platform/data/json_reader.h"
#include "platform/storage/preferences.h"
#include "tests/text/text_fixture.h"

namespace text_test {
namespace {

using Torvik::LocalKit;

using LocalKitTest = TextTest;

TEST_F(LocalKitTest, GetAnswersTheKeyWhenTheLanguageHasNoText) {
    Write("LocalKit/Strings_1.json", R"({"two": ["zero", "one"], "empty": []})");
    struct Case {
        int savedIndex;
        const char* key;
        const char* shown;
    };
    const Case cases[] = {
        {0, "two", "zero"}, {1, "two", "one"},         {2, "two", "two"},
        {-1, "two", "two"}, {0, "missing", "missing"}, {0, "empty", "empty"},
    };
    WriteList();
    for (const Case& c : cases) {
        eng::Preferences::Current().SetInt(LocalKit::kIndexKey, c.savedIndex);
        LocalKit::OnRuntimeInitialize();
        EXPECT_EQ(LocalKit::LanguageIndex(), c.savedIndex);
        EXPECT_EQ(LocalKit::Get(c.key), c.shown) << c.key << " at " << c.savedIndex;
    }
    EXPECT_TRUE(LocalKit::Exist("empty"));
    EXPECT_FALSE(LocalKit::Exist("missing"));
}

TEST_F(LocalKitTest, TheLaterIdWinsWhateverTheOrderOfTheList) {
    Write("LocalKit/Base_1.json", R"({"shared": ["from 1"], "first": ["kept"]})");
    Write("localkit/Extra/More_2.json", R"({"shared": ["from 2"], "second": ["sub"]})");
    Write("LOCALKIT/Last_3.json", R"({"shared": ["from 3"]})");
    Write("LocalKitchen/Other_4.json", R"({"shared": ["kitchen"], "kitchen": ["no"]})");
    Write("Configs/Strings_5.json", R"({"config": ["no"]})");
    auto list = Torvik::ResourceFiles::Scan(Root());
    ASSERT_TRUE(list.IsOk()) << list.Message();
    // The list is written in the reverse of the id order, so only the ids can order the files.
    std::sort(list->files.begin(), list->files.end(), [](const auto& a, const auto& b) { return a.Id() > b.Id(); });
    Write("Configs/ResourceFiles.json", list->ToJsonText());
    Torvik::ResourceFiles::ResetInstance();

    LocalKit::OnRuntimeInitialize();

    EXPECT_EQ(LocalKit::Get("shared"), "from 3");
    EXPECT_EQ(LocalKit::Get("first"), "kept");
    EXPECT_EQ(LocalKit::Get("second"), "sub") << "subfolders and any case of the folder are read";
    EXPECT_FALSE(LocalKit::Exist("kitchen")) << "a folder that only starts with the name is not read";
    EXPECT_FALSE(LocalKit::Exist("config"));
    EXPECT_EQ(LocalKit::Count(), 3u);
}

TEST_F(LocalKitTest, AFileThatDoesNotParseIsSkippedAndLoggedAndTheOthersLoad) {
    Write("LocalKit/Good_1.json", R"({"good": ["yes"]})");
    Write("LocalKit/Broken_2.json", R"({"broken": ["yes")");
    Write("LocalKit/List_3.json", R"(["not", "an", "object"])");
    Write("LocalKit/Late_4.json", R"({"late": ["yes"]})");
    eng::LogCapture log;
    Start();
    EXPECT_TRUE(LocalKit::Exist("good"));
    EXPECT_TRUE(LocalKit::Exist("late"));
    EXPECT_FALSE(LocalKit::Exist("broken"));
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 2u);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "LocalKit/Broken_2"));
    EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "LocalKit/List_3"));
}

TEST_F(LocalKitTest, AByteOrderMarkAndCarriageReturnsAreDroppedAndItemsKeepTheirColumns) {
    Write("LocalKit/Windows_1.json", "\xEF\xBB\xBF{\r\n  \"mixed\": [\"zero\", 1, true, null, [\"x\"], \"five\"],\r\n"
                                     "  \"plain\": \"not a list\",\r\n  \"after\": [\"a\r\"]\r\n}\r\n");
    eng::LogCapture log;
    Start();
    const std::vector<std::string> expected = {"zero", "1", "true", "", "", "five"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        LocalKit::SetLanguageIndex(static_cast<int>(i), false);
        EXPECT_EQ(LocalKit::Get("mixed"), expected[i]) << "language " << i;
    }
    LocalKit::SetLanguageIndex(0, false);
    EXPECT_EQ(LocalKit::Get("after"), "a");
    EXPECT_FALSE(LocalKit::Exist("plain"));
    EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "\"plain\""));
}

TEST_F(LocalKitTest, TheLanguageIsSavedAndReadBackAtStartUp) {
    Start();
    EXPECT_EQ(LocalKit::LanguageIndex(), 0) << "a fresh install";
    EXPECT_FALSE(LocalKit::IsRtl());

    LocalKit::SetLanguageIndex(3, true);
    eng::Preferences& prefs = eng::Preferences::Current();
    EXPECT_EQ(prefs.GetInt(LocalKit::kIndexKey), 3);
    EXPECT_EQ(prefs.GetInt(LocalKit::kRtlKey), 1);

    prefs.SetInt(LocalKit::kIndexKey, 1);
    prefs.SetInt(LocalKit::kRtlKey, 2);
    LocalKit::OnRuntimeInitialize();
    EXPECT_EQ(LocalKit::LanguageIndex(), 1);
    EXPECT_TRUE(LocalKit::IsRtl()) << "any value above 0 is right to left";

    prefs.SetInt(LocalKit::kRtlKey, -1);
    LocalKit::OnRuntimeInitialize();
    EXPECT_FALSE(LocalKit::IsRtl());
}

TEST_F(LocalKitTest, TheFirstStartUpPhaseLoadsTheKitAndTheFrameworkReadsIt) {
    Write("LocalKit/Strings_1.json", R"({"popup_ok": ["Fine"]})");
    WriteList();
    EXPECT_EQ(Torvik::StringTable::Get("popup_ok"), "popup_ok") << "nothing installed yet";

    eng::Startup::ResetForTests();
    LocalKit::RegisterStartupHooks();
    eng::Startup::Run(eng::StartupPhase::AfterCodeLoaded);
    EXPECT_EQ(Torvik::StringTable::Get("popup_ok"), "Fine");
    EXPECT_EQ(Torvik::StringTable::Get("unknown"), "unknown");

    Torvik::StringTable::SetSource(nullptr);
    eng::Startup::ResetForTests();
}

// The shipped string files: every key has its English text and a second language to switch to, and
// the second file repeats the English column exactly, since it replaces the first file's entries.
TEST_F(LocalKitTest, TheShippedFilesLoadCleanlyAndSwitchToTheSecondLanguage) {
    const std::filesystem::path shipped =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "resources" / "LocalKit";
    for (const auto& entry : std::filesystem::directory_iterator(shipped)) {
        auto text = eng::ReadAllText(entry.path());
        ASSERT_TRUE(text.IsOk()) << entry.path();
        Write("LocalKit/" + entry.path().filename().string(), *text);
    }
    eng::LogCapture log;
    Start();
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 0u);

    auto english = eng::Resources::LoadText("LocalKit/English_1");
    auto second = eng::Resources::LoadText("LocalKit/Spanish_2");
    ASSERT_TRUE(english.IsOk() && second.IsOk());
    auto englishDoc = eng::json::Parse(*english);
    auto secondDoc = eng::json::Parse(*second);
    ASSERT_TRUE(englishDoc.IsOk() && secondDoc.IsOk());
    EXPECT_EQ(englishDoc->size(), secondDoc->size());
    EXPECT_EQ(LocalKit::Count(), englishDoc->size());
    for (const auto& member : englishDoc->Members()) {
        const eng::json::Value* other = secondDoc->Find(member.name);
        ASSERT_NE(other, nullptr) << member.name;
        ASSERT_EQ(other->size(), 2u) << member.name;
        EXPECT_EQ((*other)[0].AsString(), member.value[0].AsString()) << member.name;
        EXPECT_FALSE((*other)[1].AsString().empty()) << member.name;
    }

    EXPECT_EQ(LocalKit::Get("main_start"), "START");
    LocalKit::SetLanguageIndex(1, false);
    EXPECT_EQ(LocalKit::Get("main_start"), "EMPEZAR");
}

} // namespace
} // namespace text_test
