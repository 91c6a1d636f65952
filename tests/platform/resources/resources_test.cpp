#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "tests/platform/resources/resources_fixture.h"

namespace eng::testing {
namespace {

namespace fs = std::filesystem;

struct PathCase {
    const char* path;
    const char* normalized; // null: refused
};

TEST(ResourcePaths, RefuseAnythingThatLeavesTheRootAndFoldTheRest) {
    const PathCase cases[] = {
        {"States/Popup", "States/Popup"},
        {"a/../b", "b"},
        {"./a//b/.", "a/b"},
        {"a/b/../../c", "c"},
        {"../x", nullptr},
        {"a/../../b", nullptr},
        {"..", nullptr},
        {"/etc/passwd", nullptr},
        {"C:/Windows", nullptr},
        {"a\\b", nullptr},
        {"", nullptr},
        {"a/..", nullptr},
    };
    for (const PathCase& c : cases) {
        auto r = Resources::NormalizePath(c.path);
        if (c.normalized == nullptr) {
            EXPECT_FALSE(r.IsOk()) << c.path;
            if (!r.IsOk()) {
                EXPECT_NE(r.Message().find("refused"), std::string::npos) << c.path << ": " << r.Message();
            }
        } else {
            ASSERT_TRUE(r.IsOk()) << c.path << ": " << r.Message();
            EXPECT_EQ(*r, c.normalized) << c.path;
        }
    }
    EXPECT_EQ(Resources::NormalizePath("", true).ValueOr("?"), "");
}

struct Blob {
    std::string text;
};

using ResourcesLoading = ResourcesTest;

TEST_F(ResourcesLoading, RefusedPathsNeverReachTheDisk) {
    Write("inside.json", R"({"file": "x"})");
    fs::create_directories(Root() / "sub");
    EXPECT_EQ(Resources::Load<IconAsset>("sub/../inside")->file, "x") << "a path folding inside the root is fine";
    auto outside = Resources::TryLoad<IconAsset>("../resources/inside");
    ASSERT_FALSE(outside.IsOk());
    EXPECT_NE(outside.Message().find("refused"), std::string::npos);
    EXPECT_FALSE(Resources::LoadText("/etc/passwd").IsOk());
    EXPECT_FALSE(Resources::Exists("../resources/inside"));
}

TEST_F(ResourcesLoading, AMissingAssetIsNullAndNotLoggedWhileABrokenOneIsLogged) {
    Write("Configs/Broken.json", R"({"size": "big"})");
    LogCapture log;
    EXPECT_EQ(Resources::Load<IconAsset>("Configs/Nothing"), nullptr);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(Resources::Load<IconAsset>("Configs/Broken"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Configs/Broken.json: size: expected an integer, found a string"));
    auto tried = Resources::TryLoad<IconAsset>("Configs/Nothing");
    EXPECT_EQ(tried.Message(), "not found: Configs/Nothing");
    EXPECT_FALSE(Resources::TryLoad<Blob>("Configs/Broken").IsOk()) << "a type without a loader";
}

TEST_F(ResourcesLoading, LoadersArePluggableAndTriedInTheirExtensionOrder) {
    int calls = 0;
    Resources::RegisterLoader<Blob>({".blob", ".txt"}, [&calls](const AssetFile& f) -> ResultOf<std::shared_ptr<Blob>> {
        ++calls;
        return std::make_shared<Blob>(Blob{f.displayName + "=" + ReadAllText(f.file).ValueOr("")});
    });
    Write("Data/a.txt", "from txt");
    Write("Data/a.blob", "from blob");
    Write("Data/b.txt", "only txt");
    EXPECT_EQ(Resources::Load<Blob>("Data/a")->text, "Data/a.blob=from blob");
    EXPECT_EQ(Resources::Load<Blob>("Data/b")->text, "Data/b.txt=only txt");
    EXPECT_EQ(Resources::Load<Blob>("Data/a.blob"), Resources::Load<Blob>("Data/a"))
        << "a path with the extension shares the cache entry";
    EXPECT_EQ(calls, 2);
}

TEST_F(ResourcesLoading, CachesByPathAndTypeAndUnloadsOnlyWhatNothingHolds) {
    Write("Icons/a.json", R"({"size": 1})");
    Write("Icons/b.json", R"({"size": 2})");
    Write("Inner.json", R"({"root": {"name": "Inner"}})");
    Write("Outer.json", R"({"root": {"children": [{"template": "Inner"}]}})");
    std::shared_ptr<IconAsset> a = Resources::Load<IconAsset>("Icons/a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Resources::Load<IconAsset>("Icons/a"), a);
    Resources::Load<IconAsset>("Icons/b");
    std::weak_ptr<Template> inner = Resources::Load<Template>("Inner");
    Resources::Load<Template>("Outer");
    EXPECT_EQ(Resources::CachedCount(), 4u);
    EXPECT_FALSE(inner.expired()) << "the outer template keeps the inner one";

    EXPECT_EQ(Resources::UnloadUnusedAssets(), 3u) << "b, Outer, then Inner once Outer is gone";
    EXPECT_EQ(Resources::CachedCount(), 1u);
    EXPECT_TRUE(inner.expired());
    EXPECT_EQ(Resources::Load<IconAsset>("Icons/a"), a) << "a held asset stays cached";
}

TEST_F(ResourcesLoading, ListsAFolderSortedWithoutExtensionsOrHiddenFiles) {
    Write("Levels/b.json", "{}");
    Write("Levels/a.json", "{}");
    Write("Levels/a.txt", "");
    Write("Levels/.hidden", "");
    Write("Levels/Sub/c.json", "{}");
    EXPECT_EQ(Resources::List("Levels"), (std::vector<std::string>{"Levels/a", "Levels/b"}));
    EXPECT_EQ(Resources::List("Levels/Sub/"), (std::vector<std::string>{"Levels/Sub/c"}));
    EXPECT_TRUE(Resources::List("Nowhere").empty());
    EXPECT_TRUE(Resources::List("../").empty());
}

TEST_F(ResourcesLoading, ReadsRawTextAndTellsWhatExists) {
    Write("Configs/Core.json", R"({"a": 1})");
    Write("Notes/readme.txt", "hello");
    EXPECT_EQ(Resources::LoadText("Configs/Core").ValueOr(""), R"({"a": 1})");
    EXPECT_EQ(Resources::LoadText("Notes/readme").ValueOr(""), "hello");
    EXPECT_EQ(Resources::LoadText("Notes/readme.txt").ValueOr(""), "hello");
    EXPECT_FALSE(Resources::LoadText("Configs/None").IsOk());
    EXPECT_TRUE(Resources::Exists("Configs/Core"));
    EXPECT_TRUE(Resources::Exists("Notes/readme"));
    EXPECT_FALSE(Resources::Exists("Configs/None"));
}

class ResourceRoot : public ::testing::Test {
protected:
    ResourceRoot() {
        std::string tmpl = (fs::temp_directory_path() / "orra-root-XXXXXX").string();
        dir_ = mkdtemp(tmpl.data());
        const char* env = std::getenv("ORRA_RESOURCES");
        savedEnv_ = env ? std::optional<std::string>(env) : std::nullopt;
    }
    ~ResourceRoot() override {
        if (savedEnv_) {
            setenv("ORRA_RESOURCES", savedEnv_->c_str(), 1);
        } else {
            unsetenv("ORRA_RESOURCES");
        }
        Resources::ResetForTests();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path Make(const fs::path& relative) {
        fs::create_directories(dir_ / relative);
        return (dir_ / relative).lexically_normal();
    }
    fs::path dir_;
    std::optional<std::string> savedEnv_;
};

TEST_F(ResourceRoot, IsTakenFromTheEnvironmentVariableOnFirstUse) {
    const fs::path res = Make("env-res");
    ASSERT_TRUE(WriteAllText(res / "hello.txt", "hi").IsOk());
    setenv("ORRA_RESOURCES", res.c_str(), 1);
    Resources::ResetForTests();
    EXPECT_EQ(Resources::Root(), res);
    EXPECT_EQ(Resources::LoadText("hello").ValueOr(""), "hi");
}

TEST_F(ResourceRoot, PrefersTheSwitchThenTheVariableThenFoldersNextToTheExecutable) {
    const fs::path bin = Make("prefix/bin");
    const fs::path share = Make("prefix/share/orra/resources");
    RootSearch search;
    search.environmentDir = "";
    search.executableDir = bin;
    EXPECT_EQ(Resources::FindRoot(search).ValueOr({}), share);
    const fs::path parent = Make("prefix/resources");
    EXPECT_EQ(Resources::FindRoot(search).ValueOr({}), parent);
    const fs::path beside = Make("prefix/bin/resources");
    EXPECT_EQ(Resources::FindRoot(search).ValueOr({}), beside);

    const fs::path env = Make("env");
    search.environmentDir = env.string();
    EXPECT_EQ(Resources::FindRoot(search).ValueOr({}), env);
    const fs::path sw = Make("switch");
    search.switchDir = sw.string();
    EXPECT_EQ(Resources::FindRoot(search).ValueOr({}), sw);
}

TEST_F(ResourceRoot, ANamedFolderThatDoesNotExistIsAnErrorNotAFallback) {
    RootSearch search;
    search.executableDir = Make("bin");
    Make("bin/resources");
    search.environmentDir = (dir_ / "missing").string();
    auto r = Resources::FindRoot(search);
    ASSERT_FALSE(r.IsOk());
    EXPECT_NE(r.Message().find("ORRA_RESOURCES"), std::string::npos) << r.Message();
    search.switchDir = (dir_ / "missing").string();
    EXPECT_NE(Resources::FindRoot(search).Message().find("--resources"), std::string::npos);
    search = {};
    search.environmentDir = "";
    search.executableDir = dir_ / "empty";
    EXPECT_NE(Resources::FindRoot(search).Message().find("no resources folder found"), std::string::npos);
}

} // namespace
} // namespace eng::testing
