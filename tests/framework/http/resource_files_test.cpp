#include "framework/http/resource_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/testing/world_fixture.h"

namespace {

using Torvik::ResourceFiles;
using File = ResourceFiles::File;

File Make(std::string dire, std::string name, std::vector<int> ids) {
    File f;
    f.dire = dire;
    f.name = name;
    f.path = dire + name;
    f.ids = std::move(ids);
    return f;
}

std::vector<std::string> Names(const std::vector<File>& files) {
    std::vector<std::string> out;
    out.reserve(files.size());
    for (const File& f : files) {
        out.push_back(f.name);
    }
    return out;
}

class ResourceFilesQuery : public ::testing::Test {
protected:
    ResourceFilesQuery() {
        list.files = {Make("Musics/", "Game", {2}),  Make("Musics/", "Menu", {1}), Make("Musics/Boss/", "Boss", {0}),
                      Make("musics/", "Lower", {5}), Make("Musics/", "Loose", {}), Make("", "Root", {0})};
    }
    ResourceFiles list;
};

TEST_F(ResourceFilesQuery, MatchesTheFolderWithOrWithoutItsSlash) {
    const auto plain = list.FindAllIn("Musics", false, nullptr);
    EXPECT_EQ(Names(plain), Names(list.FindAllIn("Musics/", false, nullptr)));
    // Files without ids come first, then ascending ids; subfolders and other cases are left out.
    EXPECT_EQ(Names(plain), (std::vector<std::string>{"Loose", "Menu", "Game"}));
}

TEST_F(ResourceFilesQuery, IncludesSubfoldersIgnoringCaseOnlyWhenAsked) {
    EXPECT_EQ(Names(list.FindAllIn("Musics", true, nullptr)),
              (std::vector<std::string>{"Loose", "Boss", "Menu", "Game", "Lower"}));
    EXPECT_EQ(Names(list.FindAllIn("MUSICS", true, nullptr)).size(), 5u);
    EXPECT_TRUE(list.FindAllIn("MUSICS", false, nullptr).empty());
    EXPECT_TRUE(list.FindAllIn("Sounds", true, nullptr).empty());
}

TEST_F(ResourceFilesQuery, NeverMatchesAFileWithoutFolder) {
    EXPECT_TRUE(list.FindAllIn("", true, nullptr).empty());
    EXPECT_TRUE(list.FindAllIn("/", false, nullptr).empty());
}

TEST_F(ResourceFilesQuery, FindUsesListOrderAndThePredicate) {
    const auto any = [](const File&) { return true; };
    ASSERT_TRUE(list.FindIn("Musics", false, any));
    EXPECT_EQ(list.FindIn("Musics", false, any)->name, "Game"); // first in the list, not lowest id
    const auto menu = [](const File& f) { return f.name == "Menu"; };
    EXPECT_EQ(Names(list.FindAllIn("Musics", true, menu)), std::vector<std::string>{"Menu"});
    EXPECT_FALSE(list.FindIn("Musics", false, [](const File&) { return false; }));
}

class ResourceFilesScan : public eng::testing::WorldTest {
protected:
    void Touch(const std::string& relative) {
        const auto p = root / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << "{}";
    }
    const File* Get(const ResourceFiles& l, const std::string& path) {
        for (const File& f : l.files) {
            if (f.path == path) {
                return &f;
            }
        }
        return nullptr;
    }
    std::filesystem::path root = Headless().DataDir() / "tree";
};

TEST_F(ResourceFilesScan, DerivesFoldersTagsAndUniqueIdsFromTheTree) {
    Touch("Musics/Menu_Theme.ogg");
    Touch("Musics/Level_3.ogg");
    Touch("Musics/Boss.ogg");
    Touch("Prefabs/Money_Small.json");
    Touch("Prefabs/Money_Small.png");    // same resource path: listed once
    Touch("Configs/ResourceFiles.json"); // the list itself
    Touch(".hidden/Secret.json");
    Touch("Top.json");

    auto scanned = ResourceFiles::Scan(root);
    ASSERT_TRUE(scanned) << scanned.Message();
    const ResourceFiles& l = *scanned;
    EXPECT_EQ(l.files.size(), 5u);
    EXPECT_EQ(Get(l, "Configs/ResourceFiles"), nullptr);
    EXPECT_EQ(Get(l, ".hidden/Secret"), nullptr);

    const File* level = Get(l, "Musics/Level_3");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->dire, "Musics/");
    EXPECT_EQ(level->name, "Level_3");
    EXPECT_EQ(level->tags, std::vector<std::string>{"level"});
    EXPECT_EQ(level->Id(), 3);
    // Unnumbered files follow the folder's largest number, in name order.
    EXPECT_EQ(Get(l, "Musics/Boss")->Id(), 4);
    EXPECT_EQ(Get(l, "Musics/Menu_Theme")->Id(), 5);
    EXPECT_EQ(Get(l, "Musics/Menu_Theme")->tags, (std::vector<std::string>{"menu", "theme"}));
    EXPECT_EQ(Get(l, "Prefabs/Money_Small")->Id(), 0);
    EXPECT_EQ(Get(l, "Top")->dire, "");

    std::set<std::pair<std::string, int>> seen;
    for (const File& f : l.files) {
        EXPECT_TRUE(seen.emplace(f.dire, f.Id()).second) << f.path;
    }
}

TEST_F(ResourceFilesScan, RefusesANumberUsedTwiceInOneFolder) {
    Touch("Levels/Level_1.json");
    Touch("Levels/Bonus_1.json");
    auto scanned = ResourceFiles::Scan(root);
    ASSERT_FALSE(scanned);
    EXPECT_NE(scanned.Message().find("id 1"), std::string::npos) << scanned.Message();
}

TEST_F(ResourceFilesScan, WrittenListReadsBackAsTheAsset) {
    Touch("Musics/Menu_1.ogg");
    auto scanned = ResourceFiles::Scan(root);
    ASSERT_TRUE(scanned);
    ResourceFiles back;
    ASSERT_TRUE(eng::FromJson(scanned->ToJsonText(), back));
    ASSERT_EQ(back.files.size(), 1u);
    EXPECT_EQ(back.files[0].path, "Musics/Menu_1");
    EXPECT_EQ(back.files[0].ids, std::vector<int>{1});
    EXPECT_TRUE(back.justFilesWithId);
}

} // namespace
