#include "services/profile/profile.h"

#include <clocale>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/config/app_info.h"
#include "framework/config/core.h"
#include "framework/config/player_prefs_ex.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/resources/resources.h"
#include "platform/storage/preferences.h"
#include "platform/testing/world_fixture.h"
#include "services/loader/loader.h"

namespace {

namespace fs = std::filesystem;
using Infrastructure::Loader;
using Infrastructure::Profile;
using Infrastructure::ProfileAnalytics;

// A game record: its own fields come after the base record's.
struct GameRecord : Profile::DatabaseOf<GameRecord> {
    int stars = 3;
    std::string skin = "basic";
    ENG_FIELDS(stars, skin)
};

struct AdPlace {
    std::string name;
    int reward = 0;
};

struct CurrencyEvent {
    bool earn = false;
    std::string currency;
    int amount = 0;
    std::string item;
    bool operator==(const CurrencyEvent&) const = default;
};

fs::path RepositoryResources() {
    if (const char* env = std::getenv("ORRA_RESOURCES"); env != nullptr && *env != '\0') {
        return env;
    }
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "resources";
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

class ProfileTest : public eng::testing::WorldTest {
protected:
    ProfileTest() { Configure(); }
    ~ProfileTest() override { Torvik::CryptoInt::SetKeyGenerator({}); }

    // What a fresh process sets up before start-up: the packaged resources (development key),
    // a fixed device and the hooks this test watches.
    void Configure() {
        eng::Resources::SetRoot(RepositoryResources());
        Torvik::AppInfo info;
        info.deviceIdSource = [] { return std::string("device-under-test"); };
        Torvik::AppInfo::Set(info);
        Profile::SetConfigVersionSource([this] { return configVersion; });
        ProfileAnalytics::onEarn = [this](const std::string& c, int a, const std::string& i) {
            currencyEvents.push_back({true, c, a, i});
        };
        ProfileAnalytics::onSpend = [this](const std::string& c, int a, const std::string& i) {
            currencyEvents.push_back({false, c, a, i});
        };
        ProfileAnalytics::onUniqueEvent = [this](const std::string& name) { uniqueEvents.push_back(name); };
        firstSession = Profile::OnFirstSession().Subscribe([this] { ++firstSessions; });
    }

    // The phase-4 registration and the loader's run on the following frames.
    void StartUp() {
        Profile::Initialize();
        Loader::OnRuntimeInitialize();
        for (int i = 0; i < 100 && !Loader::loadCompleted(); ++i) {
            Step(1, 0.02);
        }
        ASSERT_TRUE(Loader::loadCompleted());
    }

    // Ends this "process" (its objects and statics) and starts another over the same data directory.
    void Restart() {
        for (const char* name : {"Profile", "Loader"}) {
            if (eng::SceneObject* o = world().FindObject(name)) {
                world().Destroy(o);
            }
        }
        Step(1);
        firstSession.Reset();
        firstSessions = 0;
        currencyEvents.clear();
        uniqueEvents.clear();
        eng::World::ResetStatics();
        eng::Preferences::ResetForTests();
        Configure();
    }

    Profile::Keeper& keeper() {
        eng::SceneObject* o = world().FindObject("Profile");
        EXPECT_NE(o, nullptr);
        return *o->GetComponent<Profile::Keeper>();
    }

    fs::path ProfileFile() { return headless().dataDir() / Torvik::PlayerPrefsEx::FileName("Profile.Data"); }
    fs::path DamagedFile() { return fs::path(ProfileFile().string() + ".bad"); }

    // The stored file deciphered with the packaged key.
    std::string StoredText() {
        const std::vector<std::uint8_t> plain = Torvik::Core::Decrypt(ReadFile(ProfileFile()));
        return {plain.begin(), plain.end()};
    }
    void StoreText(std::string_view json) { WriteFile(ProfileFile(), Torvik::Core::Encrypt(Bytes(json))); }

    int configVersion = 1;
    int firstSessions = 0;
    std::vector<CurrencyEvent> currencyEvents;
    std::vector<std::string> uniqueEvents;
    eng::Subscription firstSession;
};

TEST_F(ProfileTest, TheStoredFileDeciphersToTheRecordInFieldOrderWithProtectedCounters) {
    Torvik::CryptoInt::SetKeyGenerator([] { return 5; });
    Profile::SetDataType<Profile::Database>();
    configVersion = 4; // a fresh record is converted only once it has been read back
    StartUp();
    world().SendApplicationPause(true);

    // CryptoInt with k = 5: v = 5 + (value ^ 5), so 0 -> 10 and 1 -> 9.
    const std::string zero = R"({"k":5,"v":10,"c":0})";
    const std::string one = R"({"k":5,"v":9,"c":1})";
    EXPECT_EQ(StoredText(), R"({"version":0,"sessions":)" + one + R"(,"level":)" + one + R"(,"score":)" + zero +
                                R"(,"highScore":)" + zero + R"(,"campainLevel":)" + one + R"(,"campainScore":)" + zero +
                                R"(,"campainHighScore":)" + zero + R"(,"challengeLevel":)" + one +
                                R"(,"challengeScore":)" + zero + R"(,"challengeHighScore":)" + zero + R"(,"gems":)" +
                                zero + R"(,"coins":)" + zero + R"(,"keys":)" + zero +
                                R"(,"instagram":false,"items":[],"values":[]})");
}

TEST_F(ProfileTest, AGameRecordWritesItsFieldsAfterTheBaseFieldsAndReadsThemBack) {
    Profile::SetDataType<GameRecord>();
    StartUp();
    Profile::GetData<GameRecord>()->stars = 7;
    Profile::Save();

    const std::string text = StoredText();
    const std::string tail = R"("instagram":false,"items":[],"values":[],"stars":7,"skin":"basic"})";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.find(R"({"version":0,"sessions":{)"), 0u);

    Restart();
    Profile::SetDataType<GameRecord>();
    StartUp();
    ASSERT_NE(Profile::GetData<GameRecord>(), nullptr);
    EXPECT_EQ(Profile::GetData<GameRecord>()->stars, 7);
    EXPECT_EQ(Profile::Sessions(), 2);
}

TEST_F(ProfileTest, ASecondRunCountsSessionTwoAndRaisesTheFirstSessionEventOnlyOnTheFirst) {
    {
        eng::LogCapture log;
        StartUp();
        EXPECT_TRUE(log.Contains("[Profile] Loaded player profile. session: 1"));
        EXPECT_TRUE(log.Contains("[Profile] Invoked first session"));
    }
    EXPECT_EQ(firstSessions, 1);
    EXPECT_EQ(uniqueEvents, (std::vector<std::string>{"app_loading_profile", "app_loading_completed"}));
    world().SendApplicationPause(true);

    Restart();
    eng::LogCapture log;
    StartUp();
    EXPECT_EQ(Profile::Sessions(), 2);
    EXPECT_FALSE(Profile::IsFirstSession());
    EXPECT_EQ(firstSessions, 0);
    EXPECT_FALSE(log.Contains("Invoked first session"));
}

TEST_F(ProfileTest, AStoredProfileThatCannotBeReadIsKeptAsBadAndTheRunStartsFresh) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes; // as stored on disk
    };
    const std::vector<Case> cases = {
        {"empty file", {}},
        {"not enciphered with our key", Bytes(R"({"version":1})")},
        {"truncated", Torvik::Core::Encrypt(Bytes(R"({"version":1,"sessions":{"k":5,"v)"))},
        {"not an object", Torvik::Core::Encrypt(Bytes("[1,2]"))},
        {"member of the wrong type", Torvik::Core::Encrypt(Bytes(R"({"version":1,"coins":"many"})"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(ProfileFile(), c.bytes);
        eng::LogCapture log;
        StartUp();

        EXPECT_EQ(Profile::Sessions(), 1);
        EXPECT_EQ(firstSessions, 1);
        EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "kept as"));
        EXPECT_FALSE(fs::exists(ProfileFile()));
        // The first change is saved over the profile's name, never over the damaged copy.
        Profile::EarnCoins(5, "test", "damaged");
        RunFor(1.5);
        EXPECT_TRUE(fs::exists(ProfileFile()));
        EXPECT_EQ(ReadFile(DamagedFile()), c.bytes);

        Restart();
        fs::remove(DamagedFile());
    }
}

TEST_F(ProfileTest, AnUnreadableFileThatCannotBeMovedAsideIsNeverSavedOver) {
    const std::vector<std::uint8_t> damaged = Bytes("not a profile");
    WriteFile(ProfileFile(), damaged);
    fs::create_directories(DamagedFile() / "occupied"); // the rename target is a non-empty folder
    eng::LogCapture log;
    StartUp();
    Profile::EarnCoins(5, "test", "held");
    RunFor(1.5);
    world().SendApplicationPause(true);

    EXPECT_EQ(Profile::Sessions(), 1);
    EXPECT_EQ(ReadFile(ProfileFile()), damaged);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "does not save over it"));
}

TEST_F(ProfileTest, CurrenciesChangeOnlyForValidAmountsAndReportEachChange) {
    Profile::EarnGems(0, "shop", "none");
    Profile::EarnGems(-3, "shop", "none");
    Profile::EarnCoins(AdPlace{"rewarded_x2", 0});
    EXPECT_EQ(Profile::Gems(), 0);
    EXPECT_EQ(Profile::Coins(), 0);
    EXPECT_TRUE(currencyEvents.empty());

    Profile::EarnCoins(AdPlace{"rewarded_x2", 25});
    Profile::EarnKeys(2, "level", "chest");
    Profile::EarnGems(9, "daily", "day3");
    EXPECT_FALSE(Profile::SpendGems(10, "shop", "skin"));
    EXPECT_FALSE(Profile::SpendKeys(-4, "shop", "door")); // would raise the balance
    EXPECT_EQ(Profile::Keys(), 2);
    Profile::EarnGems(1, "daily", "day4");
    EXPECT_TRUE(Profile::SpendGems(10, "shop", "skin"));
    EXPECT_EQ(Profile::Gems(), 0);
    EXPECT_EQ(Profile::Coins(), 25);

    const std::vector<CurrencyEvent> expected = {
        {true, "coins", 25, "ad_rewarded_x2"}, {true, "keys", 2, "level_chest"}, {true, "gems", 9, "daily_day3"},
        {true, "gems", 1, "daily_day4"},       {false, "gems", 10, "shop_skin"},
    };
    EXPECT_EQ(currencyEvents, expected);
}

TEST_F(ProfileTest, AnItemIsAddedOnceWithTheClockTime) {
    Profile::SetClock([] { return std::int64_t{1700000000}; });
    EXPECT_FALSE(Profile::Items::Exist("skin_red"));
    EXPECT_TRUE(Profile::Items::Add("skin_red"));
    EXPECT_FALSE(Profile::Items::Add("skin_red"));
    EXPECT_TRUE(Profile::Items::Exist("skin_red"));
    EXPECT_FALSE(Profile::Items::Exist("skin_re"));
    ASSERT_EQ(Profile::data().items.size(), 1u);
    EXPECT_EQ(Profile::data().items[0].time, 1700000000);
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
    for (const Case& c : {Case{"missing", 7}, Case{"empty", 7}, Case{"word", 7}, Case{"seven", 7}}) {
        EXPECT_EQ(Profile::GetInt(c.key, 7), c.expected) << c.key;
    }
    Profile::SetInt("twelve", 12);
    EXPECT_EQ(Profile::GetInt("twelve", 0), 12);
    EXPECT_EQ(Profile::GetString("word", "x"), "abd");
    EXPECT_EQ(Profile::GetString("missing", "x"), "x");
    EXPECT_EQ(Profile::data().values.size(), 4u);

    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    std::setlocale(LC_ALL, "de_DE.utf8"); // a decimal comma, where installed
    Profile::SetFloat("ratio", 0.1f);
    EXPECT_EQ(Profile::GetString("ratio", ""), "0.1");
    EXPECT_EQ(Profile::GetFloat("ratio", 5.0f), 0.1f);
    EXPECT_EQ(Profile::GetFloat("word", 5.0f), 5.0f);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(ProfileTest, AStoredRecordOfAnotherVersionIsConvertedOncePerRead) {
    StoreText(R"({"version":3,"sessions":{"k":5,"v":12,"c":2}})"); // sessions 2
    configVersion = 5;
    std::vector<std::pair<int, int>> changes;
    eng::Subscription s =
        Profile::OnVersionChanged().Subscribe([&](int from, int to) { changes.emplace_back(from, to); });
    eng::LogCapture log;
    StartUp();

    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{3, 5}}));
    EXPECT_TRUE(log.Contains("[Profile] Converting from version 3 to verion 5 ..."));
    EXPECT_EQ(Profile::data().version, 5);
    EXPECT_EQ(Profile::Sessions(), 3);
    // The conversion reaches disk with the next save, not at once.
    EXPECT_NE(StoredText().find(R"({"version":3,)"), std::string::npos);
    world().SendApplicationPause(true);
    EXPECT_EQ(StoredText().find(R"({"version":5,)"), 0u);
}

TEST_F(ProfileTest, TheSaveCycleWritesChangesOnRealTimeAndPauseAndQuitStillSave) {
    StartUp();
    Profile::Keeper& k = keeper();
    RunFor(5.0, 0.1);
    EXPECT_EQ(k.saveCount(), 0); // the first snapshot already holds this session's count

    eng::Time::SetTimeScale(0); // an advertisement freezes game time; saving goes on
    Profile::EarnCoins(3, "test", "cycle");
    RunFor(1.05, 0.05);
    EXPECT_EQ(k.saveCount(), 1);
    EXPECT_NE(StoredText().find(R"("coins":{)"), std::string::npos);
    RunFor(3.0, 0.1);
    EXPECT_EQ(k.saveCount(), 1);

    Profile::SaveInterval = 0;
    RunFor(1.05, 0.05); // the wait in progress ends, then the cycle stops
    Profile::EarnCoins(3, "test", "stopped");
    RunFor(3.0, 0.1);
    const int afterStop = k.saveCount();
    EXPECT_EQ(afterStop, 1);

    world().SendApplicationPause(false);
    EXPECT_EQ(k.saveCount(), afterStop);
    world().SendApplicationPause(true);
    EXPECT_EQ(k.saveCount(), afterStop + 1);
    world().RequestQuit();
    EXPECT_EQ(k.saveCount(), afterStop + 2);
    EXPECT_EQ(Profile::Coins(), 6);
}

TEST_F(ProfileTest, ResetWipesStoredStateAfterTheQuitSavesAndLeavesAFreshRecord) {
    StartUp();
    Profile::EarnCoins(40, "test", "reset");
    eng::Preferences::Current().SetString("Some.Key", "value");
    Torvik::PlayerPrefsEx::SetObject("Other.Data", 3);
    Profile::Reset();

    EXPECT_TRUE(world().quitRequested());
    EXPECT_FALSE(eng::Preferences::Current().HasKey("Some.Key"));
    EXPECT_FALSE(fs::exists(headless().dataDir() / Torvik::PlayerPrefsEx::FileName("Other.Data")));
    EXPECT_EQ(Profile::Coins(), 0);
    EXPECT_EQ(Profile::Sessions(), 0);
    EXPECT_NE(StoredText().find(R"("coins":{"k":)"), std::string::npos);
    EXPECT_NE(StoredText().find(R"("c":0},"keys")"), std::string::npos);
}

class FakeSerializer : public Profile::ISerializer {
public:
    void SignIn(std::function<void(bool)> callback) override { signIn = std::move(callback); }
    void Load(std::function<void(const std::string&)> onCompleted) override { load = std::move(onCompleted); }
    void Save(const std::string& data, std::function<void(bool)> callback) override {
        saved.push_back(data);
        callback(true);
    }
    std::function<void(bool)> signIn;
    std::function<void(const std::string&)> load;
    std::vector<std::string> saved;
};

TEST_F(ProfileTest, ASerializerRecordReplacesTheLocalOneOnlyWithAtLeastAsManySessions) {
    struct Case {
        int cloudSessions;
        int expectedCoins;
    };
    for (const Case& c : {Case{1, 0}, Case{3, 9}}) {
        SCOPED_TRACE(c.cloudSessions);
        StoreText(R"({"version":1,"sessions":{"k":0,"v":2,"c":2}})");
        auto serializer = std::make_shared<FakeSerializer>();
        Profile::SetSerializer(serializer);
        Profile::Initialize();
        Loader::OnRuntimeInitialize();
        Step(5, 0.02);
        ASSERT_TRUE(serializer->signIn); // step 20 waits for the sign-in
        serializer->signIn(true);
        Step(3, 0.02);
        ASSERT_TRUE(serializer->load);
        serializer->load(R"({"version":1,"sessions":{"k":0,"v":)" + std::to_string(c.cloudSessions) + R"(,"c":)" +
                         std::to_string(c.cloudSessions) + R"(},"coins":{"k":0,"v":9,"c":9}})");
        Step(5, 0.02);
        ASSERT_TRUE(Loader::loadCompleted());
        EXPECT_EQ(Profile::Coins(), c.expectedCoins);
        Profile::Save();
        EXPECT_EQ(serializer->saved.size(), 1u);
        Restart();
    }
}

TEST_F(ProfileTest, AnUnansweredSerializerLoadHoldsTheStartUpForFiveSecondsOfGameTime) {
    StoreText(R"({"version":1,"sessions":{"k":0,"v":4,"c":4}})");
    auto serializer = std::make_shared<FakeSerializer>();
    Profile::SetSerializer(serializer);
    Profile::AutoSignin = false;
    Profile::Initialize();
    Loader::OnRuntimeInitialize();
    RunFor(4.8, 0.05);
    EXPECT_FALSE(Loader::loadCompleted());
    RunFor(0.5, 0.05);
    EXPECT_TRUE(Loader::loadCompleted());
    EXPECT_EQ(Profile::Sessions(), 5);
}

TEST_F(ProfileTest, ConsoleCommandsAreOfferedUnderTheProfileClass) {
    std::vector<std::string> commands;
    Profile::RegisterConsoleCommands(
        [&](std::string_view cls, std::string_view method, std::string_view help, std::function<void()> action) {
            EXPECT_TRUE(action);
            commands.push_back(std::string(cls) + " " + std::string(method) + std::string(help));
            if (method == "display") {
                eng::LogCapture log;
                action();
                EXPECT_TRUE(log.Contains("{\n  \"version\": 0,\n  \"sessions\": {"));
            }
        });
    EXPECT_EQ(commands, (std::vector<std::string>{"profile reset: Quit the game, clear all and reset profile data",
                                                  "profile display: Display all profile data"}));
}

} // namespace
