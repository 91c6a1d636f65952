// The game's sound content as the build lays it out: the sound profiles, the factory's sound table,
// the music folder's tags and every synthesised clip. Reads only files and the engine's JSON and audio
// decoding, so a broken recipe or a mistyped reference fails here rather than as a silent game.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/data/json_reader.h"
#include "platform/storage/files.h"

namespace {

namespace fs = std::filesystem;
using eng::json::Value;

// The resource tree to test: the environment variable wins, and a variable that is set but empty
// counts as unset, which leaves the path compiled in by the build.
fs::path Root() {
    if (const char* env = std::getenv("ORRA_RESOURCES"); env != nullptr && *env != '\0') {
        return env;
    }
    return ORRA_TEST_BUILD_RESOURCES;
}

// Records the failure itself, with the file and the reader's or parser's message, so callers only
// need to stop on an empty result and need not report it again.
std::optional<Value> ReadJson(const fs::path& file) {
    auto text = eng::ReadAllText(file);
    if (!text) {
        ADD_FAILURE() << file << ": " << text.Message();
        return std::nullopt;
    }
    auto parsed = eng::json::Parse(*text);
    if (!parsed) {
        ADD_FAILURE() << file << ": " << parsed.Message();
        return std::nullopt;
    }
    return std::move(*parsed);
}

// The clip file of a resource path ("Sounds/Player/Blade"), as the loader looks for it.
std::optional<fs::path> ClipFile(const std::string& asset) {
    // The order matters: when both files exist, the .ogg is the one tested. The extension is
    // appended to the string, not swapped in, so a dot inside an asset name survives.
    for (const char* ext : {".ogg", ".wav"}) {
        if (fs::path file = Root() / (asset + ext); fs::is_regular_file(file)) {
            return file;
        }
    }
    return std::nullopt;
}

// Reading and decoding fail separately, each with its own message, and both give an empty result
// that callers must check before dereferencing.
std::optional<eng::AudioClipPtr> Decode(const fs::path& file) {
    auto bytes = eng::ReadAllBytes(file);
    if (!bytes) {
        ADD_FAILURE() << file << ": " << bytes.Message();
        return std::nullopt;
    }
    auto clip = eng::DecodeAudioClip(*bytes, file.string());
    if (!clip) {
        ADD_FAILURE() << file << ": " << clip.Message();
        return std::nullopt;
    }
    return *clip;
}

// The extension is compared with its dot, as in ".json". Subfolders are searched too.
std::vector<fs::path> FilesUnder(const fs::path& folder, std::string_view ext) {
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error code, a folder that does not exist gives an empty list instead of an
    // exception. Callers that need files therefore have to assert that the list is not empty.
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ext) {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting makes failures appear in the same order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

// A min-max value of a profile: mode 0 reads constantMax, mode 3 draws between the two constants.
void ExpectRange(const Value* v, double low, double high, const std::string& where) {
    // A failed ASSERT returns from this helper only. The calling test carries on with its next
    // check.
    ASSERT_NE(v, nullptr) << where << " is missing";
    ASSERT_TRUE(v->IsObject()) << where;
    // A missing mode becomes -1, which the next line rejects, so there is no silent default.
    const std::int64_t mode = v->Find("mode") != nullptr ? v->Find("mode")->AsInt64(-1) : -1;
    ASSERT_TRUE(mode == 0 || mode == 3) << where << ": mode " << mode;
    // Only members that the mode reads are checked: in mode 0 a stray constantMin of 7 passes, in
    // mode 3 it is held to the same limits as constantMax.
    std::vector<const char*> read = {"constantMax"};
    if (mode == 3) {
        read.push_back("constantMin");
    }
    for (const char* member : read) {
        const Value* c = v->Find(member);
        ASSERT_TRUE(c != nullptr && c->IsNumber()) << where << "." << member << " is missing";
        EXPECT_GE(c->AsDouble(), low) << where << "." << member;
        EXPECT_LE(c->AsDouble(), high) << where << "." << member;
    }
    if (mode == 3) {
        // Both members are known to exist here, since the loop above has returned if either was
        // missing. Equal constants are allowed.
        EXPECT_LE(v->Find("constantMin")->AsDouble(), v->Find("constantMax")->AsDouble()) << where;
    }
}

// Checks each profile member by member. The ASSERTs guard pointers used right after them, so a
// profile without a usable clip or channel ends the test and the files sorted after it are not
// looked at.
TEST(SoundProfiles, NameExistingClipsOnValidChannelsAtSaneLevels) {
    const auto profiles = FilesUnder(Root() / "Sounds/Profiles", ".json");
    ASSERT_FALSE(profiles.empty()) << "no profiles under " << Root() / "Sounds/Profiles";
    // Anything else is a typo the reader would silently skip, leaving a default in place.
    const std::set<std::string> known = {"clip", "channel", "volume", "pitch", "isLoop"};
    for (const fs::path& file : profiles) {
        SCOPED_TRACE(file.filename().string());
        const auto profile = ReadJson(file);
        ASSERT_TRUE(profile && profile->IsObject());
        for (const auto& member : profile->Members()) {
            // Catches spelling only: a misspelt "volum" fails here, and the missing "volume" fails
            // again in ExpectRange.
            EXPECT_TRUE(known.contains(member.name)) << "unknown member " << member.name;
        }
        const Value* clip = profile->Find("clip");
        ASSERT_TRUE(clip != nullptr && clip->Find("asset") != nullptr && clip->Find("asset")->IsString());
        // The asset path carries no extension, so it is resolved through ClipFile, which accepts
        // either format.
        EXPECT_TRUE(ClipFile(clip->Find("asset")->AsString())) << clip->Find("asset")->AsString() << " is not built";
        const Value* channel = profile->Find("channel");
        ASSERT_TRUE(channel != nullptr && channel->IsInteger());
        EXPECT_GE(channel->AsInt64(), 0);
        EXPECT_LE(channel->AsInt64(), 5);
        ExpectRange(profile->Find("volume"), 0.0, 1.0, "volume");
        // A wide spread is audible on every voice of the channel, which shares one pitch.
        ExpectRange(profile->Find("pitch"), 0.8, 1.25, "pitch");
        const Value* loop = profile->Find("isLoop");
        // The flag has to be written out as a boolean, even for a one-shot; leaving it out fails.
        EXPECT_TRUE(loop != nullptr && loop->IsBool());
    }
}

// Where a clip's end meets its start: a loop's last sample must run on into its first like any other
// pair of neighbours, and a one-shot must start and end at rest, or either clicks.
TEST(SoundProfiles, LoopsJoinSeamlesslyAndOneShotsStartAndEndAtRest) {
    // An empty folder would pass this loop without a check; the test above is the one that insists
    // on there being profiles.
    for (const fs::path& file : FilesUnder(Root() / "Sounds/Profiles", ".json")) {
        SCOPED_TRACE(file.filename().string());
        const auto profile = ReadJson(file);
        ASSERT_TRUE(profile && profile->Find("clip") != nullptr && profile->Find("clip")->Find("asset") != nullptr);
        const auto clipFile = ClipFile(profile->Find("clip")->Find("asset")->AsString());
        ASSERT_TRUE(clipFile);
        const auto clip = Decode(*clipFile);
        // More than two frames guarantees at least one step between neighbours, so the percentile
        // below never indexes an empty list.
        ASSERT_TRUE(clip && (*clip)->Frames() > 2);
        const auto s = (*clip)->Samples();
        const float first = s.front();
        const float last = s.back();
        const Value* loop = profile->Find("isLoop");
        if (loop != nullptr && loop->AsBool()) {
            // The size of each step between neighbouring samples, which tells how fast this
            // particular clip normally moves. A noisy loop is thus allowed a bigger step at the
            // join than a smooth one.
            std::vector<float> steps;
            for (std::size_t i = 1; i < s.size(); ++i) {
                steps.push_back(std::abs(s[i] - s[i - 1]));
            }
            std::sort(steps.begin(), steps.end());
            // The 99th percentile, not the maximum, so a few sharp edges inside the clip cannot
            // excuse a jump at the join. With 1000 samples there are 999 steps and the index is
            // 989, leaving nine larger steps above it. The index stays below the size for any list
            // that is not empty.
            const float usual = steps[steps.size() * 99 / 100];
            EXPECT_LE(std::abs(first - last), usual) << "the loop point jumps";
        } else {
            // A profile without isLoop is also treated as a one-shot. The limit is one hundredth
            // of full scale at either end.
            EXPECT_LT(std::abs(first), 0.01f);
            EXPECT_LT(std::abs(last), 0.01f);
        }
    }
}

// One expected entry of the factory's sound table. The loop flag comes last and has a default, so
// only rows for looping sounds need to spell it out.
struct TableEntry {
    const char* path;    // members from "soundEffects", separated by '.'
    std::size_t minimum; // 0: a single profile; otherwise a list of at least this many
    bool loop = false;   // played until stopped (the robot's modes), else once
};

// The test is driven by these rows, not by the JSON: a key in the factory without a row here is
// not checked, so a new sound needs a row as well.
const TableEntry kFactoryTable[] = {
    {"buttonClick", 0},
    {"start", 0},
    {"win", 0},
    {"lose", 0},
    {"revived", 0},
    {"powerUpActivated", 0},
    {"keyPickUp", 0},
    {"doorOpening", 0},
    {"playerAudioClips.moving", 0, true},
    {"playerAudioClips.killerMode", 0, true},
    {"playerAudioClips.cleanerMode", 0, true},
    {"playerAudioClips.blade", 0},
    {"playerAudioClips.suction", 0},
    {"playerAudioClips.moneyCollecting", 0},
    {"playerAudioClips.gunShooting", 0},
    {"playerAudioClips.gunArm", 0},
    {"playerAudioClips.damaging", 0},
    {"playerAudioClips.dying", 0},
    {"enemyAudioClips.bulletShooting", 2},
    {"enemyAudioClips.enemyDying", 2},
    {"enemyAudioClips.bossFightDamaging", 1},
    {"enemyAudioClips.bossFightDying", 1},
    {"enemyAudioClips.playerDetection", 0},
    {"materials.wood", 0},
    {"materials.plastic", 0},
    {"materials.ceramic", 0},
    {"materials.steel", 0},
    {"materials.glass", 0},
};

// A loop marked as a one-shot stops after one pass; a one-shot marked as a loop never stops.
void ExpectProfileReference(const Value& ref, bool loop, const std::string& where) {
    // Takes one reference object, follows it to its profile file and compares the loop flag. Being
    // a void helper, its ASSERTs end this reference only, and the caller goes on to the next one.
    const Value* asset = ref.Find("asset");
    ASSERT_TRUE(asset != nullptr && asset->IsString()) << where << " is not a reference";
    // References leave out the extension, so "Sounds/Profiles/X" means the file
    // "Sounds/Profiles/X.json" under the root.
    const fs::path file = Root() / (asset->AsString() + ".json");
    ASSERT_TRUE(fs::is_regular_file(file)) << where << ": no profile " << asset->AsString();
    const auto profile = ReadJson(file);
    ASSERT_TRUE(profile);
    const Value* isLoop = profile->Find("isLoop");
    // A missing isLoop counts as false: it satisfies a one-shot row and fails a looping one.
    EXPECT_EQ(isLoop != nullptr && isLoop->AsBool(), loop) << where << ": " << asset->AsString();
}

TEST(FactorySoundTable, EveryEntryResolvesToAProfileThatLoopsOnlyWhereItShould) {
    const auto factory = ReadJson(Root() / "Configs/Factory.json");
    ASSERT_TRUE(factory);
    const Value* table = factory->Find("soundEffects");
    ASSERT_NE(table, nullptr);
    for (const TableEntry& entry : kFactoryTable) {
        SCOPED_TRACE(entry.path);
        const Value* v = table;
        std::string_view rest = entry.path;
        // Descends one key per pass. For "playerAudioClips.blade" the first pass finds the dot at
        // 16, looks up "playerAudioClips" and leaves "blade"; the second finds no dot, so substr
        // takes all of "blade" and the rest becomes empty, which ends the loop. A key that is not
        // found leaves v null and ends it too.
        while (v != nullptr && !rest.empty()) {
            const std::size_t dot = rest.find('.');
            v = v->Find(rest.substr(0, dot));
            rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
        }
        // A missing key ends the test, so rows after it in the table are not reached.
        ASSERT_NE(v, nullptr) << "missing";
        if (entry.minimum == 0) {
            ExpectProfileReference(*v, entry.loop, entry.path);
            continue;
        }
        ASSERT_TRUE(v->IsArray()) << "not a list";
        EXPECT_GE(v->size(), entry.minimum);
        // Items beyond the minimum are checked as well, since any of them may be a broken
        // reference.
        for (const Value& item : v->Items()) {
            ExpectProfileReference(item, entry.loop, entry.path);
        }
    }
}

// One track of the resource list. The id stays -1 if the list gives none, which sorts the track
// ahead of those with ids from 0 up.
struct MusicFile {
    std::string path;
    std::vector<std::string> tags;
    std::int64_t id = -1;
};

// The music folder as the game sees it: the generated resource list, in id order.
std::vector<MusicFile> MusicFiles() {
    std::vector<MusicFile> music;
    const auto list = ReadJson(Root() / "Configs/ResourceFiles.json");
    // Reported as a failure and returned as an empty list, so a test that merely loops over the
    // result still fails.
    if (!list || list->Find("files") == nullptr) {
        ADD_FAILURE() << "no resource list";
        return music;
    }
    for (const Value& file : list->Find("files")->Items()) {
        // The folder must match exactly, trailing slash included; a track in a subfolder would not
        // be counted.
        if (file.Find("dire") == nullptr || file.Find("dire")->AsString() != "Musics/") {
            continue;
        }
        MusicFile m;
        m.path = file.Find("path") != nullptr ? file.Find("path")->AsString() : "";
        if (const Value* tags = file.Find("tags")) {
            for (const Value& tag : tags->Items()) {
                m.tags.push_back(tag.AsString());
            }
        }
        // Only the first id decides the order; further ids are ignored.
        if (const Value* ids = file.Find("ids"); ids != nullptr && !ids->empty()) {
            m.id = (*ids)[0].AsInt64(-1);
        }
        music.push_back(std::move(m));
    }
    // Stable, so tracks with equal ids keep the order they have in the list.
    std::stable_sort(music.begin(), music.end(), [](const MusicFile& a, const MusicFile& b) { return a.id < b.id; });
    return music;
}

bool HasTag(const MusicFile& m, std::string_view tag) {
    return std::find(m.tags.begin(), m.tags.end(), tag) != m.tags.end();
}

// Position and tags both matter here: the track with the highest id is the action track, and the
// ones before it are level tracks.
TEST(Music, TagsPickLevelMenuAndActionTracks) {
    const std::vector<MusicFile> music = MusicFiles();
    // Must be an ASSERT: back() and end() - 1 below need a list that is not empty.
    ASSERT_GE(music.size(), 2u) << "one level track and the action track at least";
    std::set<std::string> firstTags;
    for (const MusicFile& m : music) {
        SCOPED_TRACE(m.path);
        ASSERT_FALSE(m.tags.empty()) << "a track is known by its first tag";
        // insert reports false in second when the tag is already in the set, so two tracks sharing
        // a first tag fail at the later one. Tags after the first may repeat.
        EXPECT_TRUE(firstTags.insert(m.tags.front()).second) << "first tag " << m.tags.front() << " is taken";
    }
    EXPECT_TRUE(HasTag(music.back(), "action")) << music.back().path << " is last by id, so it plays in action";
    // The range stops before the last track, so a "menu" tag found only on the action track does
    // not satisfy it.
    EXPECT_TRUE(std::any_of(music.begin(), music.end() - 1, [](const MusicFile& m) { return HasTag(m, "menu"); }))
        << "the menu plays a level track tagged menu";
}

TEST(Music, TracksAreLongEnoughNotToRepeatOftenAndEndAtRest) {
    for (const MusicFile& m : MusicFiles()) {
        SCOPED_TRACE(m.path);
        const auto file = ClipFile(m.path);
        ASSERT_TRUE(file);
        const auto clip = Decode(*file);
        ASSERT_TRUE(clip);
        // Length is in seconds, and both limits are inclusive.
        EXPECT_GE((*clip)->Length(), 20.0f);
        EXPECT_LE((*clip)->Length(), 40.0f);
        // Played once and followed by the next track: a cut-off note would click.
        EXPECT_LT(std::abs((*clip)->Samples().back()), 0.01f);
    }
}

// Goes by the files on disk, not by the profiles, so a clip that nothing refers to is checked too.
// Only .wav files are collected.
TEST(SynthesisedClips, DecodeAudiblyBelowFullScale) {
    std::vector<fs::path> clips = FilesUnder(Root() / "Sounds", ".wav");
    const std::vector<fs::path> music = FilesUnder(Root() / "Musics", ".wav");
    clips.insert(clips.end(), music.begin(), music.end());
    ASSERT_FALSE(clips.empty());
    for (const fs::path& file : clips) {
        SCOPED_TRACE(file.lexically_relative(Root()).string());
        const auto clip = Decode(file);
        ASSERT_TRUE(clip);
        ASSERT_GT((*clip)->Frames(), 0);
        // The largest sample in either direction. A peak of 0.05 is about 26 dB below full scale
        // and counts as too quiet, while a single sample at exactly 1.0 already counts as clipped.
        float peak = 0;
        for (float s : (*clip)->Samples()) {
            peak = std::max(peak, std::abs(s));
        }
        EXPECT_GT(peak, 0.05f) << "close to silent";
        EXPECT_LT(peak, 1.0f) << "clipped";
    }
}

} // namespace
