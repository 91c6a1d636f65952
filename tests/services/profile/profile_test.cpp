/*
 * Runs the player profile through whole process lifetimes on the headless world and checks what
 * reaches the disk, the log and the analytics plug-in. The fixture plays the process: Configure
 * sets up the surroundings, StartUp registers the profile and runs the loader, and Restart drops
 * objects and statics but keeps the data directory, so a second start reads what the first one
 * saved. Stored records, the data type, the clock, the configured version and a serializer have to
 * be in place before start-up, since loading uses them. Saves are provoked by a direct call, by
 * the timed cycle, or by pausing or quitting the application.
 */
#include "services/profile/profile.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/config/app_info.h"
#include "framework/config/core.h"
#include "framework/config/player_prefs_ex.h"
#include "framework/timers/timer.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/resources/resources.h"
#include "platform/storage/directories.h"
#include "platform/storage/files.h"
#include "platform/storage/preferences.h"
#include "platform/testing/world_fixture.h"
#include "services/analytics/analytics.h"
#include "services/analytics/analytics_names.h"
#include "services/analytics/config.h"
#include "services/loader/loader.h"
#include "tests/framework/timers/zone.h"
#include "tests/services/analytics/analytics_fixture.h"
#include "tests/services/profile/stored_fields.h"

namespace {

namespace fs = std::filesystem;
using Infrastructure::Analytics;
using Infrastructure::Loader;
using Infrastructure::Profile;
using Infrastructure::testing::kBaseRecordFields;
using Infrastructure::testing::MemberNames;
using Infrastructure::testing::MemberTexts;

// A game record: its own fields come after the base record's.
struct GameRecord : Profile::DatabaseOf<GameRecord> {
    // The defaults differ from what the tests write, so reading back 7 stars proves that the
    // stored value was used.
    int stars = 3;
    std::string skin = "basic";
    // The order given here is the order in the stored text, where the test expects ",stars,skin"
    // after the base fields.
    ENG_FIELDS(stars, skin)
};

// An advertisement placement as EarnCoins accepts it: the reward is the amount and the name ends
// up in the reported item, so "rewarded_x2" is sent as "ad_rewarded_x2".
struct AdPlace {
    std::string name;
    int reward = 0;
};

struct CurrencyEvent {
    bool earn = false;
    std::string currency;
    int amount = 0;
    std::string item;
    // Memberwise equality lets whole lists of events be compared in one expectation.
    bool operator==(const CurrencyEvent&) const = default;
};

fs::path RepositoryResources() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("ORRA_RESOURCES"); env != nullptr && *env != '\0') {
        return env;
    }
    // The first parent_path strips the file name, the next three climb out of profile, services
    // and tests, which leaves the root that holds the resources folder.
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "resources";
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    // A file that cannot be opened gives an empty vector, the same as an empty file, so tests that
    // care about the difference check for existence separately.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // Binary mode keeps the enciphered bytes as they are, and truncation drops what a longer
    // earlier file held. The folder must exist already, because the stream does not create it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

class ProfileTest : public Infrastructure::testing::AnalyticsTest {
protected:
    ProfileTest() { Configure(); }
    ~ProfileTest() override {
        // The key generator and the file faults are set through static calls and would outlive the
        // fixture. Clearing them here also covers a test that an ASSERT ended early.
        Torvik::CryptoInt::SetKeyGenerator({});
        eng::FileFaults::Reset();
    }

    // What a fresh process sets up before start-up: the packaged resources (development key), a fixed
    // device and the fake plug-in behind the bridge, which records what analytics sends.
    void Configure() {
        eng::Resources::SetRoot(RepositoryResources());
        Torvik::AppInfo info;
        info.deviceIdSource = [] { return std::string("device-under-test"); };
        Torvik::AppInfo::Set(info);
        StartBridge();
        // Subscribed before start-up, which is when the event is raised. Restart drops the handle
        // and comes through here again, so every run has one subscription.
        firstSession = Profile::OnFirstSession().Subscribe([this] { ++firstSessions; });
    }

    // The version of the infrastructure configuration that records are converted to.
    static void SetConfigVersion(int version) { Infrastructure::Config::Instance().version = version; }

    // The currency events analytics has summed so far, sent now.
    std::vector<CurrencyEvent> CurrencyEvents() {
        // Analytics holds currency changes back as sums, so without the flush the plug-in would
        // not have received them yet.
        Analytics::Resources::Flush();
        std::vector<CurrencyEvent> out;
        for (const Infrastructure::testing::SentEvent& e : Plugin().Events()) {
            const bool earn = e.name == Infrastructure::AnalyticsNames::kEarnVirtualCurrency;
            // Other events, such as those of the loading steps, share the plug-in's list and are
            // passed over.
            if (!earn && e.name != Infrastructure::AnalyticsNames::kSpendVirtualCurrency) {
                continue;
            }
            const eng::json::Value doc = Parsed(e.json);
            out.push_back({earn, doc.Find("currency")->AsString(), static_cast<int>(doc.Find("value")->AsInt64()),
                           doc.Find("item_category")->AsString()});
        }
        return out;
    }

    // The names of the loading steps' unique design events, in the order sent.
    std::vector<std::string> LoadingEvents() {
        std::vector<std::string> out;
        for (const Infrastructure::testing::SentEvent& e : Plugin().Events()) {
            // The loading steps are recognised by their name prefix alone, for example
            // "app_loading_profile".
            if (e.name.starts_with("app_")) {
                out.push_back(e.name);
            }
        }
        return out;
    }

    // The aside copies of damaged profiles in the data folder, by content.
    std::multiset<std::vector<std::uint8_t>> AsideCopies() {
        // A multiset ignores the order in which the directory is listed and still counts two
        // copies with the same content as two.
        std::multiset<std::vector<std::uint8_t>> out;
        const std::string prefix = ProfileFile().filename().string() + ".corrupt-";
        for (const fs::directory_entry& e : fs::directory_iterator(Headless().DataDir())) {
            if (e.path().filename().string().starts_with(prefix)) {
                out.insert(ReadFile(e.path()));
            }
        }
        return out;
    }

    // The phase-4 registration and the loader's run on the following frames.
    void StartUp() {
        // The profile registers its loading steps first, so they are known when the loader starts.
        Profile::Initialize();
        Loader::OnRuntimeInitialize();
        // At most 100 frames of 0.02 s, which is 2 s of game time. Tests whose serializer has to
        // be answered, or is left unanswered for 5 s, therefore step the world themselves.
        for (int i = 0; i < 100 && !Loader::LoadCompleted(); ++i) {
            Step(1, 0.02);
        }
        // An ASSERT in a helper leaves the helper, not the test: the test body goes on after a
        // failed start-up.
        ASSERT_TRUE(Loader::LoadCompleted());
    }

    // Ends this "process" (its objects and statics) and starts another over the same data directory.
    void Restart() {
        for (const char* name : {"Profile", "Loader"}) {
            // Either object may be absent, since not every test runs the start-up.
            if (eng::SceneObject* o = World().FindObject(name)) {
                World().Destroy(o);
            }
        }
        Step(1);
        firstSession.Reset();
        firstSessions = 0;
        // From here on the data type, the clock, the serializer and the like are back to their
        // defaults. A test that needs them in the next run must set them again after Restart.
        eng::World::ResetStatics();
        InstallPlugin();
        eng::Preferences::ResetForTests();
        // Comes last, because it builds on the reset statics and starts the bridge over the
        // plug-in installed just above.
        Configure();
    }

    Profile::Keeper& Keeper() {
        // The object comes into being during start-up, so call this after StartUp.
        eng::SceneObject* o = World().FindObject("Profile");
        EXPECT_NE(o, nullptr);
        return *o->GetComponent<Profile::Keeper>();
    }

    // Built from the fixture's own data folder, so it keeps pointing to the same file while a test
    // redirects the storage directories.
    fs::path ProfileFile() { return Headless().DataDir() / Torvik::PlayerPrefsEx::FileName("Profile.Data"); }

    // The stored file deciphered with the packaged key.
    std::string StoredText() {
        const std::vector<std::uint8_t> plain = Torvik::Core::Decrypt(ReadFile(ProfileFile()));
        return {plain.begin(), plain.end()};
    }
    // The counterpart of StoredText. It must run before start-up, which is when the stored record
    // is read.
    void StoreText(std::string_view json) { WriteFile(ProfileFile(), Torvik::Core::Encrypt(Bytes(json))); }

    int firstSessions = 0;
    eng::Subscription firstSession;
};

TEST_F(ProfileTest, TheStoredFileDeciphersToTheRecordInFieldOrderWithProtectedCounters) {
    // A constant key makes the protected counters' text predictable, so it can be compared
    // character by character.
    Torvik::CryptoInt::SetKeyGenerator([] { return 5; });
    Profile::SetDataType<Profile::Database>();
    SetConfigVersion(4); // a fresh record is converted only once it has been read back
    StartUp();
    // Pausing the application makes the profile save.
    World().SendApplicationPause(true);

    const std::string text = StoredText();
    EXPECT_EQ(MemberNames(text), kBaseRecordFields);
    // CryptoInt with k = 5: v = 5 + (value ^ 5), so 0 -> 10 and 1 -> 9.
    const std::set<std::string, std::less<>> startAtOne = {"sessions", "level", "campainLevel", "challengeLevel"};
    int counters = 0;
    for (const auto& [name, value] : MemberTexts(text)) {
        // A counter is recognised by its text starting with the key member; plain fields such as
        // "version" are skipped.
        if (value.starts_with(R"({"k")")) {
            ++counters;
            EXPECT_EQ(value, startAtOne.contains(name) ? R"({"k":5,"v":9,"c":1})" : R"({"k":5,"v":10,"c":0})") << name;
        }
    }
    // The loop passes over a counter that is no longer stored in protected form, so the number of
    // them is checked as well.
    EXPECT_EQ(counters, 13);
    const auto members = MemberTexts(text);
    // Still 0 although the configuration says 4: this record was newly made, not read from disk.
    EXPECT_EQ(members.at("version"), "0");
    EXPECT_EQ(members.at("instagram"), "false");
    EXPECT_EQ(members.at("items"), "[]");
    EXPECT_EQ(members.at("values"), "[]");
}

TEST_F(ProfileTest, AGameRecordWritesItsFieldsAfterTheBaseFieldsAndReadsThemBack) {
    Profile::SetDataType<GameRecord>();
    StartUp();
    Profile::GetData<GameRecord>()->stars = 7;
    Profile::Save();

    const std::string text = StoredText();
    EXPECT_EQ(MemberNames(text), std::string(kBaseRecordFields) + ",stars,skin");
    EXPECT_EQ(MemberTexts(text).at("stars"), "7");

    Restart();
    // The restart has forgotten the record type. It is named again before loading, so that the
    // stored members are read into a GameRecord.
    Profile::SetDataType<GameRecord>();
    StartUp();
    // Asserted first, because the next line dereferences the pointer.
    ASSERT_NE(Profile::GetData<GameRecord>(), nullptr);
    EXPECT_EQ(Profile::GetData<GameRecord>()->stars, 7);
    // The first run saved a count of 1, and the second start adds its own.
    EXPECT_EQ(Profile::Sessions(), 2);
}

TEST_F(ProfileTest, ASecondRunCountsSessionTwoAndRaisesTheFirstSessionEventOnlyOnTheFirst) {
    {
        // The block limits this capture to the first run. The second run gets its own, so its
        // check for a missing line cannot trip over the first run's log.
        eng::LogCapture log;
        StartUp();
        EXPECT_TRUE(log.Contains("[Profile] Loaded player profile. session: 1"));
        EXPECT_TRUE(log.Contains("[Profile] Invoked first session"));
    }
    EXPECT_EQ(firstSessions, 1);
    EXPECT_EQ(LoadingEvents(), (std::vector<std::string>{"app_loading_profile", "app_loading_completed"}));
    // Puts the count of session 1 on disk; without a save the next start would count as the first
    // again.
    World().SendApplicationPause(true);

    Restart();
    eng::LogCapture log;
    StartUp();
    EXPECT_EQ(Profile::Sessions(), 2);
    EXPECT_FALSE(Profile::IsFirstSession());
    EXPECT_EQ(firstSessions, 0);
    EXPECT_FALSE(log.Contains("Invoked first session"));
    // Analytics numbers the session from the profile: the profile step sends before the stored record
    // is read, the completed step once this session is counted.
    const auto sessionNumber = [&](const char* event) {
        const std::vector<Infrastructure::testing::SentEvent> sent = Plugin().Events(event);
        // -1 stands for an event that was not sent, which keeps it apart from the session number 0
        // expected below.
        return sent.empty() ? -1 : Parsed(sent[0].json).Find("session_number")->AsInt64();
    };
    EXPECT_EQ(sessionNumber("app_loading_profile"), 0);
    EXPECT_EQ(sessionNumber("app_loading_completed"), 2);
}

TEST_F(ProfileTest, EveryStoredProfileThatCannotBeReadIsKeptAsideAndTheRunStartsFresh) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes; // as stored on disk
    };
    // The first two cases are stored as raw bytes, while the other three decipher properly and
    // fail later: cut-off JSON, an array in place of an object, and text where a counter belongs.
    const std::vector<Case> cases = {
        {"empty file", {}},
        {"not enciphered with our key", Bytes(R"({"version":1})")},
        {"truncated", Torvik::Core::Encrypt(Bytes(R"({"version":1,"sessions":{"k":5,"v)"))},
        {"not an object", Torvik::Core::Encrypt(Bytes("[1,2]"))},
        {"member of the wrong type", Torvik::Core::Encrypt(Bytes(R"({"version":1,"coins":"many"})"))},
    };
    // One run after another, usually within the same second, and nothing is cleaned up in between:
    // each damaged profile must still be there, next to the others.
    std::multiset<std::vector<std::uint8_t>> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bytes are already in their stored form, so they are written as they are and not
        // enciphered again. This also replaces the profile that the previous round saved.
        WriteFile(ProfileFile(), c.bytes);
        eng::LogCapture log;
        StartUp();

        EXPECT_EQ(Profile::Sessions(), 1);
        EXPECT_EQ(firstSessions, 1);
        EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "kept as"));
        // The damaged file was moved, not copied, which leaves the profile's own name free for the
        // next save.
        EXPECT_FALSE(fs::exists(ProfileFile()));
        // The first change is saved over the profile's name, never over a damaged copy.
        Profile::EarnCoins(5, "test", "damaged");
        // Longer than the save cycle's wait of about one second, so the change reaches the disk
        // without an explicit Save.
        RunFor(1.5);
        EXPECT_TRUE(fs::exists(ProfileFile()));
        expected.insert(c.bytes);
        // The set grows by one each round and is compared as a whole. A copy that overwrote an
        // earlier one would show up as a missing entry, even if both were made in the same second.
        EXPECT_EQ(AsideCopies(), expected);

        Restart();
    }
}

TEST_F(ProfileTest, AStoredFileThatIsKeptInPlaceIsNeverSavedOverDuringTheRun) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*prepare)(const fs::path& profile);
        const char* reason;
    };
    const Case cases[] = {
        {"damaged, but the folder is read-only",
         [](const fs::path& profile) {
             WriteFile(profile, Bytes("not a profile"));
             // Makes the attempt to move the file fail, so the damaged profile has to stay where
             // it is.
             eng::FileFaults::FailMoveAside();
         },
         "could not be moved aside"},
        {"too large to read",
         [](const fs::path& profile) {
             WriteFile(profile, Bytes("not a profile"));
             // Grows the file to 300,000,000 bytes. The text written before stays at its start,
             // where the check below looks for it.
             fs::resize_file(profile, std::uintmax_t{300} * 1000 * 1000); // sparse: no disk space used
         },
         "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare(ProfileFile());
        // Taken after the preparation and before start-up, so any later write that changes the
        // length is noticed.
        const std::uintmax_t size = fs::file_size(ProfileFile());
        eng::LogCapture log;
        StartUp();
        // This change would normally be written by the cycle within the next 1.5 s, and the pause
        // below asks for a save once more. Both must leave the file alone.
        Profile::EarnCoins(5, "test", "held");
        RunFor(1.5);
        World().SendApplicationPause(true);

        EXPECT_EQ(Profile::Sessions(), 1);
        EXPECT_EQ(fs::file_size(ProfileFile()), size);
        // "not a profile" is 13 bytes long. Reading just the head avoids loading the 300 MB file
        // into memory.
        std::vector<std::uint8_t> head(13);
        std::ifstream(ProfileFile(), std::ios::binary).read(reinterpret_cast<char*>(head.data()), 13);
        EXPECT_EQ(head, Bytes("not a profile"));
        // No copy was made either: the file under the profile's name is the one that still holds
        // the data, which is why it must not be written to.
        EXPECT_TRUE(AsideCopies().empty());
        EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "does not save over it"));
        EXPECT_TRUE(log.Contains(eng::LogLevel::Error, c.reason));
        EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "[Profile] Player profile not saved: "));
        EXPECT_FALSE(log.Contains("[Profile] Saved player profile"));

        // Lifts the fault before the next round, and the file is removed below so that the next
        // case starts without a profile.
        eng::FileFaults::Reset();
        Restart();
        fs::remove(ProfileFile());
    }
}

TEST_F(ProfileTest, ASaveIsReportedAsSavedOnlyWhenTheFileWasWritten) {
    struct Case {
        const char* what;
        void (*fault)(const fs::path& dataDir);
        const char* reason; // empty: the save succeeds
    };
    const Case cases[] = {
        {"a healthy folder", [](const fs::path&) {}, ""},
        {"the device fails mid-write", [](const fs::path&) { eng::FileFaults::FailWritesAfterBytes(8); },
         "Input/output error"},
        {"the data folder lies below a regular file",
         [](const fs::path& dataDir) {
             WriteFile(dataDir / "blocker", Bytes("a file where a folder should be"));
             // The new data folder would have to lie inside "blocker", which is a regular file, so
             // it cannot be created.
             eng::StorageDirectories::Configure({.dataDirOverride = (dataDir / "blocker" / "data").string()});
         },
         "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartUp();
        Profile::EarnCoins(5, "test", "save");
        // Applied after start-up and after the change, so the fault hits the save and not the
        // loading.
        c.fault(Headless().DataDir());
        // Captures from here on, so that a line logged by an earlier save or by start-up cannot be
        // taken for the result of this one.
        eng::LogCapture log;
        Profile::Save();
        eng::FileFaults::Reset();

        const bool saved = std::string_view(c.reason).empty();
        // One of the two lines must appear and the other must not, whichever way the save goes.
        EXPECT_EQ(log.Contains(eng::LogLevel::Info, "[Profile] Saved player profile"), saved);
        EXPECT_EQ(log.Contains(eng::LogLevel::Warning, "[Profile] Player profile not saved: "), !saved);
        if (!saved) {
            EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, c.reason));
        }
        Restart();
        // The last case left the storage directories pointing below the blocker file, so they are
        // put back to the fixture's folder.
        eng::StorageDirectories::Configure({.dataDirOverride = Headless().DataDir().string()});
    }
}

TEST_F(ProfileTest, CurrenciesChangeOnlyForValidAmountsAndReportEachChange) {
    Profile::EarnGems(0, "shop", "none");
    Profile::EarnGems(-3, "shop", "none");
    // A placement without a reward is treated like any other earn of zero: no change and no event.
    Profile::EarnCoins(AdPlace{"rewarded_x2", 0});
    EXPECT_EQ(Profile::Gems(), 0);
    EXPECT_EQ(Profile::Coins(), 0);
    EXPECT_TRUE(CurrencyEvents().empty());

    Profile::EarnCoins(AdPlace{"rewarded_x2", 25});
    Profile::EarnKeys(2, "level", "chest");
    Profile::EarnGems(9, "daily", "day3");
    // The balance is 9, so a spend of 10 is refused as a whole and takes nothing. One more gem
    // makes it exactly 10, which the later spend may use up down to 0.
    EXPECT_FALSE(Profile::SpendGems(10, "shop", "skin"));
    EXPECT_FALSE(Profile::SpendKeys(-4, "shop", "door")); // would raise the balance
    EXPECT_EQ(Profile::Keys(), 2);
    Profile::EarnGems(1, "daily", "day4");
    EXPECT_TRUE(Profile::SpendGems(10, "shop", "skin"));
    EXPECT_EQ(Profile::Gems(), 0);
    EXPECT_EQ(Profile::Coins(), 25);

    // The refused spends leave no trace here. Category and item are joined with an underscore, so
    // "daily" and "day3" become "daily_day3", and the two gem earnings stay separate entries
    // because their items differ.
    const std::vector<CurrencyEvent> expected = {
        {true, "coins", 25, "ad_rewarded_x2"}, {true, "keys", 2, "level_chest"}, {true, "gems", 9, "daily_day3"},
        {true, "gems", 1, "daily_day4"},       {false, "gems", 10, "shop_skin"},
    };
    EXPECT_EQ(CurrencyEvents(), expected);
}

TEST_F(ProfileTest, EarningStopsAtTheLargestBalanceAndReportsOnlyWhatWasAdded) {
    struct Case {
        const char* what;
        int start;
        int earn;
        int balance;
        int reported; // 0: no event
    };
    // The reported amount is what still fitted under INT_MAX. With 2,000,000,000 already there, an
    // earn of the same size adds 2,147,483,647 - 2,000,000,000 = 147,483,647. INT_MIN is included
    // as the one int whose negation overflows.
    const Case cases[] = {
        {"one below the maximum plus five", INT_MAX - 1, 5, INT_MAX, 1},
        {"the maximum plus nothing", INT_MAX, 0, INT_MAX, 0},
        {"the maximum plus one", INT_MAX, 1, INT_MAX, 0},
        {"large plus large", 2'000'000'000, 2'000'000'000, INT_MAX, INT_MAX - 2'000'000'000},
        {"the largest earn onto nothing", 0, INT_MAX, INT_MAX, INT_MAX},
        {"a negative earn", 10, -5, 10, 0},
        {"the most negative earn", 10, INT_MIN, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile::EarnGems(c.start, "test", "start");
        (void)CurrencyEvents();
        // The call above was made for its flush: it sends the event of the starting balance, and
        // clearing the plug-in then drops it. What is found later comes from the earn under test.
        Plugin().Clear();

        Profile::EarnGems(c.earn, "test", "earn");
        EXPECT_EQ(Profile::Gems(), c.balance);
        const std::vector<CurrencyEvent> expected =
            c.reported > 0 ? std::vector<CurrencyEvent>{{true, "gems", c.reported, "test_earn"}}
                           : std::vector<CurrencyEvent>{};
        EXPECT_EQ(CurrencyEvents(), expected);
        // Spending is the only way down, and a negative spend is no way up.
        EXPECT_FALSE(Profile::SpendGems(-1, "test", "refund"));
        EXPECT_EQ(Profile::Gems(), c.balance);
        // Brings the balance back to 0 for the next case. It is above 0 in every case of the
        // table, so this is always a valid spend.
        ASSERT_TRUE(Profile::SpendGems(c.balance, "test", "empty"));
        (void)CurrencyEvents();
        Plugin().Clear();
    }
}

TEST_F(ProfileTest, AnItemIsAddedOnceWithTheClockTime) {
    Profile::SetClock([] { return std::int64_t{1700000000}; });
    EXPECT_FALSE(Profile::Items::Exist("skin_red"));
    EXPECT_TRUE(Profile::Items::Add("skin_red"));
    EXPECT_FALSE(Profile::Items::Add("skin_red"));
    EXPECT_TRUE(Profile::Items::Exist("skin_red"));
    // A prefix of a stored name must not count as a match.
    EXPECT_FALSE(Profile::Items::Exist("skin_re"));
    // Confirms that the refused second Add stored nothing, and guards the index access below.
    ASSERT_EQ(Profile::Data().items.size(), 1u);
    EXPECT_EQ(Profile::Data().items[0].time, 1700000000);
}

TEST_F(ProfileTest, ItemStampsComeFromTheTimerClockAndStoredUnixStampsAreConvertedOnce) {
    using namespace std::chrono_literals;
    // The conversion adds the local offset, so the zone is pinned for the whole test; on the
    // machine's own zone the expected stamps would vary.
    Torvik::testing::ScopedZone zone(Torvik::testing::kFixedZone); // UTC+2
    const auto useClock = [] {
        // 2029-01-01 12:00 local: 63,997,560,000 s since year 1.
        Torvik::Timer::SetLocalClock(
            [] { return Torvik::Timer::LocalDateTime{std::chrono::local_days{2029y / 1 / 1}} + 12h; });
    };
    // Has to be repeated after the restart, which resets the clock along with the other statics.
    useClock();
    Profile::SetDataType<Profile::Database>();
    // 2023-11-14 22:13:20 UTC as Unix seconds, and a stamp already on the timer clock.
    StoreText(R"({"items":[{"sku":"unix","time":1700000000},{"sku":"timer","time":63900000000}]})");
    StartUp();
    Profile::Items::Add("new");
    // Reads the live record on every call, so the same helper serves both runs.
    const auto stamps = [] {
        std::vector<std::pair<std::string, std::int64_t>> out;
        for (const Profile::Item& item : Profile::Data().items) {
            out.emplace_back(item.sku, item.time);
        }
        return out;
    };
    // Unix seconds become timer seconds by adding the 62,135,596,800 s between year 1 and 1970 and
    // the 7,200 s of UTC+2, so 1,700,000,000 becomes 63,835,604,000. The second stamp is already
    // on the timer clock and stays as it is.
    const std::vector<std::pair<std::string, std::int64_t>> expected = {
        {"unix", 1700000000 + 62135596800 + 7200}, {"timer", 63900000000}, {"new", 63997560000}};
    EXPECT_EQ(stamps(), expected);

    // Stores the converted stamps, so the second run reads them back from disk.
    World().SendApplicationPause(true);
    Restart();
    useClock();
    StartUp();
    EXPECT_EQ(stamps(), expected) << "a converted stamp is not converted again";
}

TEST_F(ProfileTest, KeyValuePairsParseWithDefaultsAndKeepFloatsExactUnderAnyLocale) {
    Profile::SetString("empty", "");
    Profile::SetString("word", "abc");
    Profile::SetInt("seven", 7);
    Profile::SetString("word", "abd"); // replaces, does not append
    struct Case {
        const char* key;
        int expected;
    };
    // A missing key, an empty text and a text that is no number all give the default.
    for (const Case& c : {Case{"missing", 7}, Case{"empty", 7}, Case{"word", 7}, Case{"seven", 7}}) {
        EXPECT_EQ(Profile::GetInt(c.key, 7), c.expected) << c.key;
    }
    // The stored 7 above equals the default it was asked with. Here they differ, which shows that
    // a stored number is really read.
    Profile::SetInt("twelve", 12);
    EXPECT_EQ(Profile::GetInt("twelve", 0), 12);
    EXPECT_EQ(Profile::GetString("word", "x"), "abd");
    EXPECT_EQ(Profile::GetString("missing", "x"), "x");
    // The keys are empty, word, seven and twelve; setting "word" twice made one entry.
    EXPECT_EQ(Profile::Data().values.size(), 4u);

    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string saved = previous != nullptr ? previous : "C";
    // If the locale is not installed, the call returns null and changes nothing, and the checks
    // below run under the previous locale.
    std::setlocale(LC_ALL, "de_DE.utf8"); // a decimal comma, where installed
    Profile::SetFloat("ratio", 0.1f);
    // A conversion that followed the locale would write "0,1". The text must also be precise
    // enough to read back as the very same float.
    EXPECT_EQ(Profile::GetString("ratio", ""), "0.1");
    EXPECT_EQ(Profile::GetFloat("ratio", 5.0f), 0.1f);
    EXPECT_EQ(Profile::GetFloat("word", 5.0f), 5.0f);
    // The locale belongs to the whole process and would otherwise affect the tests that follow.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(ProfileTest, AStoredRecordOfAnotherVersionIsConvertedOncePerRead) {
    // Protected form with key 5: v = 5 + (2 ^ 5) = 5 + 7 = 12, and c holds the plain 2.
    StoreText(R"({"version":3,"sessions":{"k":5,"v":12,"c":2}})"); // sessions 2
    SetConfigVersion(5);
    std::vector<std::pair<int, int>> changes;
    // Subscribed before start-up, since the conversion happens while loading. The handle is
    // declared after the list it writes to, so it is destroyed first and the handler cannot
    // outlive the list.
    eng::Subscription s =
        Profile::OnVersionChanged().Subscribe([&](int from, int to) { changes.emplace_back(from, to); });
    eng::LogCapture log;
    StartUp();

    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{3, 5}}));
    EXPECT_TRUE(log.Contains("[Profile] Converting from version 3 to verion 5 ..."));
    EXPECT_EQ(Profile::Data().version, 5);
    // The stored 2 sessions survive the conversion, and this start adds one.
    EXPECT_EQ(Profile::Sessions(), 3);
    // The conversion reaches disk with the next save, not at once.
    EXPECT_NE(StoredText().find(R"({"version":3,)"), std::string::npos);
    World().SendApplicationPause(true);
    // Position 0 means that the stored text begins with the new version.
    EXPECT_EQ(StoredText().find(R"({"version":5,)"), 0u);
}

TEST_F(ProfileTest, TheSaveCycleWritesChangesOnRealTimeAndPauseAndQuitStillSave) {
    StartUp();
    Profile::Keeper& k = Keeper();
    // Five seconds without a change must not write anything.
    RunFor(5.0, 0.1);
    EXPECT_EQ(k.SaveCount(), 0); // the first snapshot already holds this session's count

    eng::Time::SetTimeScale(0); // an advertisement freezes game time; saving goes on
    Profile::EarnCoins(3, "test", "cycle");
    // 21 frames of 0.05 s, just over the cycle's wait of one second, so one save fits in.
    RunFor(1.05, 0.05);
    EXPECT_EQ(k.SaveCount(), 1);
    EXPECT_NE(StoredText().find(R"("coins":{)"), std::string::npos);
    // The change has been written, so further turns of the cycle find nothing to save.
    RunFor(3.0, 0.1);
    EXPECT_EQ(k.SaveCount(), 1);

    Profile::SaveInterval = 0;
    RunFor(1.05, 0.05); // the wait in progress ends, then the cycle stops
    // Made after the cycle has ended. This change stays in memory until the pause below saves it.
    Profile::EarnCoins(3, "test", "stopped");
    RunFor(3.0, 0.1);
    const int afterStop = k.SaveCount();
    EXPECT_EQ(afterStop, 1);

    // Coming back from a pause is no reason to save.
    World().SendApplicationPause(false);
    EXPECT_EQ(k.SaveCount(), afterStop);
    World().SendApplicationPause(true);
    EXPECT_EQ(k.SaveCount(), afterStop + 1);
    // Quitting saves even though the pause has just written the same record.
    World().RequestQuit();
    EXPECT_EQ(k.SaveCount(), afterStop + 2);
    EXPECT_EQ(Profile::Coins(), 6);
}

TEST_F(ProfileTest, ResetWipesStoredStateAfterTheQuitSavesAndLeavesAFreshRecord) {
    StartUp();
    // Coins that the save on quitting would still write to disk, so a wipe done before that save
    // would not last.
    Profile::EarnCoins(40, "test", "reset");
    // This entry and the object below lie outside the profile, to show that the reset clears the
    // other stored state too.
    eng::Preferences::Current().SetString("Some.Key", "value");
    Torvik::PlayerPrefsEx::SetObject("Other.Data", 3);
    Profile::Reset();

    EXPECT_TRUE(World().QuitRequested());
    EXPECT_FALSE(eng::Preferences::Current().HasKey("Some.Key"));
    EXPECT_FALSE(fs::exists(Headless().DataDir() / Torvik::PlayerPrefsEx::FileName("Other.Data")));
    EXPECT_EQ(Profile::Coins(), 0);
    // The fresh record has not been through a start-up, so not even the current session is counted
    // in it.
    EXPECT_EQ(Profile::Sessions(), 0);
    EXPECT_NE(StoredText().find(R"("coins":{"k":)"), std::string::npos);
    // The key varies, so the whole counter cannot be compared. "keys" follows "coins" in the
    // record, which makes the c in front of it the coins' plain value.
    EXPECT_NE(StoredText().find(R"("c":0},"keys")"), std::string::npos);
}

// Sign-in and load just keep the callback, so a test decides when, and whether, the answer
// arrives. Save records the data and reports success at once.
class FakeSerializer : public Profile::ISerializer {
public:
    void SignIn(std::function<void(bool)> callback) override { signIn = std::move(callback); }
    void Load(std::function<void(const std::string&)> onCompleted) override { load = std::move(onCompleted); }
    void Save(const std::string& data, std::function<void(bool)> callback) override {
        saved.push_back(data);
        callback(true);
    }
    // Empty until the profile asks, so testing it for true shows that the request was made.
    std::function<void(bool)> signIn;
    std::function<void(const std::string&)> load;
    std::vector<std::string> saved;
};

TEST_F(ProfileTest, ASerializerRecordReplacesTheLocalOneOnlyWithAtLeastAsManySessions) {
    struct Case {
        int cloudSessions;
        int expectedCoins;
    };
    // The local record has 2 sessions. One with 1 session is turned down and the coins stay 0; one
    // with 3 replaces it and brings 9 coins.
    for (const Case& c : {Case{1, 0}, Case{3, 9}}) {
        SCOPED_TRACE(c.cloudSessions);
        // With key 0 the protected value equals the plain one, so v and c are both 2.
        StoreText(R"({"version":1,"sessions":{"k":0,"v":2,"c":2}})");
        auto serializer = std::make_shared<FakeSerializer>();
        Profile::SetSerializer(serializer);
        Profile::Initialize();
        // StartUp is not used here, because loading cannot complete until the test has answered
        // both requests.
        Loader::OnRuntimeInitialize();
        Step(5, 0.02);
        ASSERT_TRUE(serializer->signIn); // step 20 waits for the sign-in
        serializer->signIn(true);
        Step(3, 0.02);
        ASSERT_TRUE(serializer->load);
        serializer->load(R"({"version":1,"sessions":{"k":0,"v":)" + std::to_string(c.cloudSessions) + R"(,"c":)" +
                         std::to_string(c.cloudSessions) + R"(},"coins":{"k":0,"v":9,"c":9}})");
        Step(5, 0.02);
        ASSERT_TRUE(Loader::LoadCompleted());
        EXPECT_EQ(Profile::Coins(), c.expectedCoins);
        Profile::Save();
        // A save goes to the serializer as well as to the local file, and nothing was sent to it
        // before this one.
        EXPECT_EQ(serializer->saved.size(), 1u);
        Restart();
    }
}

TEST_F(ProfileTest, ASerializerRecordsUnixStampsAreConvertedToo) {
    Torvik::testing::ScopedZone zone(Torvik::testing::kFixedZone); // UTC+2
    auto serializer = std::make_shared<FakeSerializer>();
    Profile::SetSerializer(serializer);
    // Without automatic sign-in the load is requested straight away, so this test has no sign-in
    // to answer.
    Profile::AutoSignin = false;
    Profile::Initialize();
    Loader::OnRuntimeInitialize();
    Step(3, 0.02);
    ASSERT_TRUE(serializer->load);
    // There is no local file here, so the record with its Unix stamp comes from the serializer
    // alone.
    serializer->load(R"({"sessions":{"k":0,"v":1,"c":1},"items":[{"sku":"unix","time":1700000000}]})");
    Step(5, 0.02);
    ASSERT_TRUE(Loader::LoadCompleted());
    ASSERT_EQ(Profile::Data().items.size(), 1u);
    EXPECT_EQ(Profile::Data().items[0].time, 1700000000 + 62135596800 + 7200);
}

TEST_F(ProfileTest, AnUnansweredSerializerLoadHoldsTheStartUpForFiveSecondsOfGameTime) {
    // A local record of 4 sessions, to fall back on when the serializer stays silent.
    StoreText(R"({"version":1,"sessions":{"k":0,"v":4,"c":4}})");
    auto serializer = std::make_shared<FakeSerializer>();
    Profile::SetSerializer(serializer);
    Profile::AutoSignin = false;
    Profile::Initialize();
    Loader::OnRuntimeInitialize();
    // Still short of the five seconds, so start-up must be waiting. The next half second brings
    // the total to 5.3 s, past the limit.
    RunFor(4.8, 0.05);
    EXPECT_FALSE(Loader::LoadCompleted());
    RunFor(0.5, 0.05);
    EXPECT_TRUE(Loader::LoadCompleted());
    // The local 4 plus this session: the wait ended with the local record in use.
    EXPECT_EQ(Profile::Sessions(), 5);
}

TEST_F(ProfileTest, ConsoleCommandsAreOfferedUnderTheProfileClass) {
    std::vector<std::string> commands;
    Profile::RegisterConsoleCommands(
        [&](std::string_view cls, std::string_view method, std::string_view help, std::function<void()> action) {
            EXPECT_TRUE(action);
            // The help text brings its own leading colon and space, so it is appended to the
            // method name directly.
            commands.push_back(std::string(cls) + " " + std::string(method) + std::string(help));
            // The display command is the one actually run; reset would quit the world and wipe the
            // stored state.
            if (method == "display") {
                eng::LogCapture log;
                action();
                EXPECT_TRUE(log.Contains("{\n  \"version\": 0,\n  \"sessions\": {"));
            }
        });
    // The order counts too: reset is offered before display.
    EXPECT_EQ(commands, (std::vector<std::string>{"profile reset: Quit the game, clear all and reset profile data",
                                                  "profile display: Display all profile data"}));
}

} // namespace
