#include "platform/storage/files.h"

#include "tests/platform/storage/storage_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace eng::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

class FilesTest : public StorageTest {};

// A process id that belonged to a process which has exited and been reaped.
pid_t DeadPid() {
    pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(FilesTest, WritesAndReadsTextAndBytesIncludingEmbeddedZeros) {
    const fs::path text = Dir() / "a.txt";
    ASSERT_TRUE(WriteAllText(text, std::string("line\0two\n", 9)));
    ResultOf<std::string> readText = ReadAllText(text);
    ASSERT_TRUE(readText) << readText.Message();
    EXPECT_EQ(*readText, std::string("line\0two\n", 9));

    const fs::path bytes = Dir() / "b.bin";
    const std::vector<std::uint8_t> data = {0, 255, 1, 0, 128};
    ASSERT_TRUE(WriteAllBytes(bytes, data));
    ResultOf<std::vector<std::uint8_t>> readBytes = ReadAllBytes(bytes);
    ASSERT_TRUE(readBytes) << readBytes.Message();
    EXPECT_EQ(*readBytes, data);

    ASSERT_TRUE(WriteAllText(text, ""));
    EXPECT_EQ(ReadAllText(text).ValueOr("not empty"), "");
}

TEST_F(FilesTest, ReplacingAFileKeepsItsPermissionsAndLeavesNoTemporary) {
    const fs::path target = Dir() / "secret.json";
    ASSERT_TRUE(WriteAllText(target, "old"));
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);

    ASSERT_TRUE(WriteAllText(target, "new"));

    EXPECT_EQ(ReadRaw(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_THAT(Names(Dir()), ElementsAre("secret.json"));
}

TEST_F(FilesTest, InterruptedWriteKeepsThePreviousFileByteIdenticalAndRemovesTheTemporary) {
    const std::string previous = "{\"gold\":120,\"level\":7}";
    const std::string next(10000, 'x');
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, next.size() / 2, next.size() - 1}) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        const fs::path target = Dir() / ("save-" + std::to_string(cut) + ".json");
        ASSERT_TRUE(WriteAllText(target, previous));

        FileFaults::FailWritesAfterBytes(cut);
        Result r = WriteAllText(target, next);
        FileFaults::Reset();

        EXPECT_TRUE(r.Failed());
        EXPECT_THAT(r.Message(), HasSubstr(target.string()));
        EXPECT_THAT(r.Message(), HasSubstr("Input/output error"));
        EXPECT_EQ(ReadRaw(target), previous);
        EXPECT_THAT(Names(Dir()), ElementsAre(target.filename().string())) << "a temporary was left behind";
        fs::remove(target);
    }
}

TEST_F(FilesTest, InterruptedFirstWriteAndInterruptedCopyCreateNothing) {
    FileFaults::FailWritesAfterBytes(3);
    EXPECT_TRUE(WriteAllText(Dir() / "new.txt", "hello").Failed());

    FileFaults::Reset();
    ASSERT_TRUE(WriteAllText(Dir() / "source.txt", "hello"));
    ASSERT_TRUE(WriteAllText(Dir() / "copy.txt", "before"));
    FileFaults::FailWritesAfterBytes(3);
    EXPECT_TRUE(Copy(Dir() / "source.txt", Dir() / "copy.txt").Failed());
    FileFaults::Reset();

    EXPECT_EQ(ReadRaw(Dir() / "copy.txt"), "before");
    EXPECT_THAT(Names(Dir()), ElementsAre("copy.txt", "source.txt"));
}

TEST_F(FilesTest, FirstWriteRemovesTemporariesOfDeadProcessesOnly) {
    const fs::path target = Dir() / "profile.json";
    const std::string dead = ".profile.json.tmp-" + std::to_string(DeadPid()) + "-4";
    const std::string alive = ".profile.json.tmp-" + std::to_string(::getppid()) + "-9";
    const std::string otherTarget = ".other.json.tmp-" + std::to_string(DeadPid()) + "-0";
    for (const std::string& name : {dead, alive, otherTarget}) {
        WriteRaw(Dir() / name, "half a save");
    }

    ASSERT_TRUE(WriteAllText(target, "{}"));

    std::vector<std::string> expected = {alive, otherTarget, "profile.json"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(Dir()), expected);
}

TEST_F(FilesTest, FailuresNameThePathAndTheSystemError) {
    const fs::path missing = Dir() / "missing.txt";
    ResultOf<std::string> read = ReadAllText(missing);
    ASSERT_FALSE(read);
    EXPECT_THAT(read.Message(), HasSubstr(missing.string()));
    EXPECT_THAT(read.Message(), HasSubstr("No such file or directory"));

    const fs::path noParent = Dir() / "no-such-dir" / "file.txt";
    Result write = WriteAllText(noParent, "x");
    ASSERT_TRUE(write.Failed());
    EXPECT_THAT(write.Message(), HasSubstr(noParent.string()));
    EXPECT_THAT(write.Message(), HasSubstr("No such file or directory"));

    EXPECT_THAT(ReadAllBytes(Dir()).Message(), HasSubstr("not a regular file"));
    EXPECT_TRUE(WriteAllText(Dir() / "", "x").Failed());
}

TEST_F(FilesTest, ExistsAndDeleteFileTreatLinksAsEntriesAndRefuseDirectories) {
    const fs::path link = Dir() / "dangling";
    fs::create_symlink(Dir() / "nowhere", link);
    EXPECT_TRUE(Exists(link).ValueOr(false));
    EXPECT_FALSE(Exists(Dir() / "nowhere").ValueOr(true));

    EXPECT_TRUE(DeleteFile(link));
    EXPECT_FALSE(Exists(link).ValueOr(true));
    EXPECT_TRUE(DeleteFile(link)) << "deleting what is gone succeeds";

    ASSERT_TRUE(CreateDirectories(Dir() / "a" / "b"));
    EXPECT_TRUE(CreateDirectories(Dir() / "a" / "b")) << "an existing directory is fine";
    EXPECT_THAT(DeleteFile(Dir() / "a").Message(), HasSubstr("directory"));
    EXPECT_TRUE(fs::is_directory(Dir() / "a" / "b"));

    WriteRaw(Dir() / "file", "x");
    EXPECT_TRUE(CreateDirectories(Dir() / "file").Failed());
}

TEST_F(FilesTest, ListFilesReturnsRegularFilesSortedWithoutTemporariesOrFolders) {
    for (const char* name : {"b.json", "a.json", ".hidden", ".a.json.tmp-12-3"}) {
        WriteRaw(Dir() / name, "x");
    }
    fs::create_directory(Dir() / "folder");

    ResultOf<std::vector<fs::path>> files = ListFiles(Dir());
    ASSERT_TRUE(files) << files.Message();
    EXPECT_THAT(*files, ElementsAre(Dir() / ".hidden", Dir() / "a.json", Dir() / "b.json"));
    EXPECT_FALSE(ListFiles(Dir() / "missing"));
}

TEST_F(FilesTest, CopyAndMoveReplaceTheTarget) {
    WriteRaw(Dir() / "a", "alpha");
    WriteRaw(Dir() / "b", "beta");

    ASSERT_TRUE(Copy(Dir() / "a", Dir() / "b"));
    EXPECT_EQ(ReadRaw(Dir() / "a"), "alpha");
    EXPECT_EQ(ReadRaw(Dir() / "b"), "alpha");

    WriteRaw(Dir() / "c", "gamma");
    ASSERT_TRUE(Move(Dir() / "c", Dir() / "b"));
    EXPECT_EQ(ReadRaw(Dir() / "b"), "gamma");
    EXPECT_THAT(Names(Dir()), ElementsAre("a", "b"));

    EXPECT_THAT(Copy(Dir() / "missing", Dir() / "x").Message(), HasSubstr("missing"));
    EXPECT_THAT(Move(Dir() / "missing", Dir() / "x").Message(), HasSubstr("missing"));
    EXPECT_TRUE(Copy(Dir(), Dir() / "x").Failed()) << "a directory is not copied";
}

TEST_F(FilesTest, MoveAsideKeepsTheContentAndNeverReplacesAnEarlierAsideFile) {
    const fs::path prefs = Dir() / "prefs.json";
    WriteRaw(prefs, "first damage");
    ResultOf<fs::path> first = MoveAside(prefs);
    ASSERT_TRUE(first) << first.Message();
    EXPECT_THAT(first->filename().string(), MatchesRegex("prefs\\.json\\.corrupt-[0-9]{8}T[0-9]{6}Z"));
    EXPECT_EQ(first->parent_path(), Dir());

    // Usually in the same second, so the stamp clashes; either way both files must survive.
    WriteRaw(prefs, "second damage");
    ResultOf<fs::path> second = MoveAside(prefs);
    ASSERT_TRUE(second) << second.Message();
    EXPECT_NE(*second, *first);
    EXPECT_THAT(second->filename().string(), MatchesRegex("prefs\\.json\\.corrupt-[0-9]{8}T[0-9]{6}Z(-1)?"));

    WriteRaw(prefs, "third damage");
    ResultOf<fs::path> third = MoveAside(prefs);
    ASSERT_TRUE(third) << third.Message();
    EXPECT_NE(*third, *first);
    EXPECT_NE(*third, *second);

    EXPECT_EQ(ReadRaw(*first), "first damage");
    EXPECT_EQ(ReadRaw(*second), "second damage");
    EXPECT_EQ(ReadRaw(*third), "third damage");
    EXPECT_FALSE(fs::exists(prefs));
    EXPECT_THAT(MoveAside(prefs).Message(), HasSubstr(prefs.string()));
}

TEST_F(FilesTest, MoveAsideTakesTheNextCounterWhenTheStampedNamesAreTaken) {
    const fs::path prefs = Dir() / "prefs.json";
    WriteRaw(prefs, "first damage");
    ResultOf<fs::path> first = MoveAside(prefs);
    ASSERT_TRUE(first) << first.Message();
    // Occupy the next names of this stamp (and of the next second, in case the clock ticks over).
    const std::string stamped = first->filename().string();
    for (const char* suffix : {"-1", "-2"}) {
        WriteRaw(Dir() / (stamped + suffix), "an earlier aside file");
    }
    WriteRaw(prefs, "second damage");
    ResultOf<fs::path> second = MoveAside(prefs);
    ASSERT_TRUE(second) << second.Message();
    if (second->filename().string().starts_with(stamped)) {
        EXPECT_EQ(second->filename().string(), stamped + "-3");
    }
    for (const char* suffix : {"-1", "-2"}) {
        EXPECT_EQ(ReadRaw(Dir() / (stamped + suffix)), "an earlier aside file");
    }
    EXPECT_EQ(ReadRaw(*second), "second damage");

    FileFaults::FailMoveAside();
    WriteRaw(prefs, "third damage");
    ResultOf<fs::path> refused = MoveAside(prefs);
    EXPECT_FALSE(refused);
    EXPECT_THAT(refused.Message(), HasSubstr("Read-only file system"));
    EXPECT_EQ(ReadRaw(prefs), "third damage");
}

TEST_F(FilesTest, CappedReadsRefuseLargerFilesBySizeAndSayWhy) {
    struct Case {
        const char* what;
        std::uintmax_t size;
        std::size_t cap;
        bool refused;
    };
    const Case cases[] = {
        {"below the cap", 99, 100, false},
        {"exactly the cap", 100, 100, false},
        {"one byte over", 101, 100, true},
        {"empty, cap zero", 0, 0, false},
        {"300 MB under the state file limit", std::uintmax_t{300} * 1000 * 1000, kStateFileLimit, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = Dir() / "state.json";
        WriteRaw(file, "");
        fs::resize_file(file, c.size); // sparse: no disk space is used
        bool tooLarge = !c.refused;
        ResultOf<std::string> text = ReadAllText(file, c.cap, &tooLarge);
        EXPECT_EQ(tooLarge, c.refused);
        EXPECT_EQ(text.IsOk(), !c.refused);
        ResultOf<std::vector<std::uint8_t>> bytes = ReadAllBytes(file, c.cap);
        EXPECT_EQ(bytes.IsOk(), !c.refused);
        if (c.refused) {
            EXPECT_THAT(text.Message(), HasSubstr("larger than " + std::to_string(c.cap) + " bytes"));
            EXPECT_THAT(text.Message(), HasSubstr(file.string()));
        } else {
            EXPECT_EQ(text->size(), c.size);
            EXPECT_EQ(bytes->size(), c.size);
        }
        EXPECT_EQ(fs::file_size(file), c.size) << "a refused file is left as it is";
    }

    // Other failures are not "too large", so callers treat them as they always did.
    bool tooLarge = true;
    EXPECT_FALSE(ReadAllText(Dir() / "missing", 100, &tooLarge));
    EXPECT_FALSE(tooLarge);
    tooLarge = true;
    EXPECT_FALSE(ReadAllBytes(Dir(), 100, &tooLarge)) << "a directory is no file";
    EXPECT_FALSE(tooLarge);
}

// Layout: HOME=<dir>/home, the app roots in the usual places below it, and an unrelated folder with
// a sentinel next to them.
class ClearDirectoryTest : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        home = Dir() / "home";
        data = home / ".local/share/orra";
        cache = home / ".cache/orra";
        outside = Dir() / "outside";
        sibling = home / ".local/share/orra-other";
        for (const fs::path& d : {data / "saves", cache, outside, sibling}) {
            fs::create_directories(d);
        }
        WriteRaw(outside / "keep.txt", "keep");
        WriteRaw(sibling / "keep.txt", "keep");
        WriteRaw(home / "notes.txt", "keep");
        WriteRaw(data / "prefs.json", "{}");
        WriteRaw(data / "saves" / "slot1.json", "{}");
        fs::create_directory_symlink(outside, data / "link-out");
        SetEnv("HOME", home.string());
        roots = {data, cache};
    }

    // Everything outside the roots and everything in the data root as set up.
    void ExpectNothingDeleted() {
        for (const fs::path& f : {outside / "keep.txt", sibling / "keep.txt", home / "notes.txt", data / "prefs.json",
                                  data / "saves" / "slot1.json"}) {
            EXPECT_TRUE(fs::exists(f)) << f << " was deleted";
        }
        EXPECT_TRUE(fs::is_symlink(data / "link-out"));
    }

    fs::path home, data, cache, outside, sibling;
    std::vector<fs::path> roots;
};

TEST_F(ClearDirectoryTest, RefusesPathsOutsideTheAppFolders) {
    struct Case {
        const char* what;
        fs::path path;
        std::vector<fs::path> roots;
    };
    const std::vector<Case> cases = {
        {"an empty path", fs::path(), roots},
        {"the file system root", "/", roots},
        {"the home directory", home, roots},
        {"a sibling folder whose name starts like the root", sibling, roots},
        {"a folder outside every root", outside, roots},
        {"a path leaving the root through ..", data / ".." / "orra-other", roots},
        {"a symlink inside the root pointing outside", data / "link-out", roots},
        {"a folder that does not exist", data / "nope", roots},
        {"a file rather than a folder", data / "prefs.json", roots},
        {"a folder below home when home is passed as a root", home / ".local", {home}},
        {"anything when / is passed as a root", outside, {fs::path("/")}},
        {"anything when no roots are given", data / "saves", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result r = ClearDirectory(c.path, c.roots);
        EXPECT_TRUE(r.Failed());
        EXPECT_FALSE(r.Message().empty());
        ExpectNothingDeleted();
    }
}

TEST_F(ClearDirectoryTest, ClearingAnAppFolderItselfEmptiesItAndKeepsTheFolder) {
    Result r = ClearDirectory(data, roots);
    ASSERT_TRUE(r.IsOk()) << r.Message();
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_TRUE(fs::is_empty(data));
    EXPECT_TRUE(fs::exists(outside / "keep.txt")) << "the link's target survives";
    EXPECT_TRUE(fs::exists(home / "notes.txt"));
}

TEST_F(ClearDirectoryTest, DeletesOnlyInsideAndRemovesLinksWithoutFollowingThem) {
    const fs::path target = data / "saves";
    fs::create_directories(target / "deep" / "deeper");
    WriteRaw(target / "deep" / "deeper" / "x.bin", "x");
    fs::create_directory_symlink(outside, target / "deep" / "to-outside");
    fs::create_symlink(outside / "keep.txt", target / "file-link");
    WriteRaw(target / ".hidden", "x");

    Result r = ClearDirectory(data / "saves" / ".." / "saves", roots);

    ASSERT_TRUE(r) << r.Message();
    EXPECT_TRUE(fs::is_directory(target)) << "the folder itself stays";
    EXPECT_TRUE(fs::is_empty(target));
    EXPECT_EQ(ReadRaw(outside / "keep.txt"), "keep");
    EXPECT_TRUE(fs::exists(data / "prefs.json"));
    EXPECT_TRUE(fs::is_symlink(data / "link-out"));
}

TEST_F(ClearDirectoryTest, AcceptsAFolderReachedThroughASymlinkThatStaysInside) {
    fs::create_directories(cache / "textures");
    WriteRaw(cache / "textures" / "a.ktx", "x");
    fs::create_directory_symlink(cache / "textures", Dir() / "shortcut");

    ASSERT_TRUE(ClearDirectory(Dir() / "shortcut", roots));
    EXPECT_TRUE(fs::is_empty(cache / "textures"));
    EXPECT_TRUE(fs::is_symlink(Dir() / "shortcut"));
}

} // namespace
} // namespace eng::testing
