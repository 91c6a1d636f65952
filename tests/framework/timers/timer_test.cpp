// Countdowns by id kept across runs, and the local timer clock they count on.

#include "framework/timers/timer.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/config/core.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/startup.h"
#include "platform/core/world.h"
#include "tests/framework/config/config_fixture.h"
#include "tests/framework/timers/zone.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::days;
using std::chrono::local_days;
using std::chrono::sys_days;
using std::chrono::year_month_day;
using Torvik::Timer;
using Torvik::testing::kCentralEurope;
using Torvik::testing::kFixedZone;
using Torvik::testing::ScopedZone;
using Local = Timer::LocalDateTime;
using Utc = std::chrono::sys_time<Timer::Ticks>;

constexpr std::int64_t kYearOneToUnixEpoch = 62135596800; // seconds from 0001-01-01 to 1970-01-01
constexpr std::int64_t kDay = 86400;                      // seconds

Local At(year_month_day date, Timer::Ticks timeOfDay = {}) {
    return Local{local_days{date}} + timeOfDay;
}
Utc UtcAt(year_month_day date, Timer::Ticks timeOfDay = {}) {
    return Utc{sys_days{date}} + timeOfDay;
}
std::int64_t UnixSeconds(Utc utc) {
    return std::chrono::floor<std::chrono::seconds>(utc).time_since_epoch().count();
}

// --- The device's zone conversion, without the timer's state ---

struct ZoneCase {
    const char* what;
    const char* zone;
    Utc utc;
    std::optional<Local> local; // none: outside the representable dates
    friend void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.what; }
};

class TimerZones : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(TimerZones, ConvertAUtcInstantToTheZonesLocalTime) {
    const ZoneCase& c = GetParam();
    ScopedZone zone(c.zone);
    EXPECT_EQ(Timer::ToLocal(c.utc), c.local) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimerZones,
    ::testing::Values(
        ZoneCase{"central European winter is UTC+1", kCentralEurope, UtcAt(2026y / 1 / 15, 12h + 500ms),
                 At(2026y / 1 / 15, 13h + 500ms)},
        ZoneCase{"its summer is UTC+2", kCentralEurope, UtcAt(2026y / 7 / 1, 12h), At(2026y / 7 / 1, 14h)},
        ZoneCase{"the last second before the spring switch", kCentralEurope, UtcAt(2026y / 3 / 29, 59min + 59s),
                 At(2026y / 3 / 29, 1h + 59min + 59s)},
        ZoneCase{"the spring switch skips an hour", kCentralEurope, UtcAt(2026y / 3 / 29, 1h), At(2026y / 3 / 29, 3h)},
        ZoneCase{"the autumn switch repeats an hour", kCentralEurope, UtcAt(2026y / 10 / 25, 1h),
                 At(2026y / 10 / 25, 2h)},
        ZoneCase{"west of UTC the local date is the year before", "EST5EDT,M3.2.0,M11.1.0", UtcAt(2027y / 1 / 1, 3h),
                 At(2026y / 12 / 31, 22h)},
        ZoneCase{"southern daylight saving in January", "AEST-10AEDT,M10.1.0,M4.1.0/3", UtcAt(2026y / 1 / 15),
                 At(2026y / 1 / 15, 11h)},
        ZoneCase{"the fraction of a second is kept", "UTC0", UtcAt(2026y / 1 / 1, Timer::Ticks{9'999'999}),
                 At(2026y / 1 / 1, Timer::Ticks{9'999'999})},
        ZoneCase{"year one is representable", "UTC0", UtcAt(1y / 1 / 1), At(1y / 1 / 1)},
        ZoneCase{"before year one is not", "XYZ+2", UtcAt(1y / 1 / 1, 1h), std::nullopt},
        ZoneCase{"nor the year 10000", kFixedZone, UtcAt(9999y / 12 / 31, 23h), std::nullopt}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(TimerSeconds, CountWholeSecondsFromYearOneRoundedTowardZero) {
    EXPECT_EQ(Timer::SecondsOf(At(1y / 1 / 1)), 0);
    EXPECT_EQ(Timer::SecondsOf(At(1y / 1 / 1, Timer::Ticks{9'999'999})), 0);
    EXPECT_EQ(Timer::SecondsOf(At(1970y / 1 / 1)), kYearOneToUnixEpoch);
    EXPECT_EQ(Timer::SecondsOf(At(2029y / 1 / 1, 12h + 999ms)), 63'997'560'000);
}

// The device's clock with no clock injected: the system time in the zone of TZ, read again on each call.
using TimerDeviceClock = eng::testing::WorldTest;

TEST_F(TimerDeviceClock, IsTheLocalTimeOfTheCurrentZoneUnderDaylightSaving) {
    ScopedZone zone(kCentralEurope);
    // The zone's offset worked out from its rules, independently of the C library.
    const auto centralOffset = [](std::chrono::sys_seconds t) -> std::chrono::seconds {
        const std::chrono::year y = year_month_day{std::chrono::floor<days>(t)}.year();
        const auto start = sys_days{y / std::chrono::March / std::chrono::Sunday[std::chrono::last]} + 1h;
        const auto end = sys_days{y / std::chrono::October / std::chrono::Sunday[std::chrono::last]} + 1h;
        return t >= start && t < end ? 2h : 1h;
    };
    const auto expectedSeconds = [](std::chrono::sys_seconds t, std::chrono::seconds offset) {
        return t.time_since_epoch().count() + offset.count() + kYearOneToUnixEpoch;
    };
    const auto now = [] { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); };

    auto before = now();
    std::int64_t seconds = Timer::CurrentSeconds();
    auto after = now();
    EXPECT_GE(seconds, expectedSeconds(before, centralOffset(before)));
    EXPECT_LE(seconds, expectedSeconds(after, centralOffset(after)));
    EXPECT_EQ(seconds, Timer::SecondsOf(Timer::CurrentTime())) << "or the second turned between the readings";

    // A zone changed while the game runs applies at once.
    ScopedZone::Set(kFixedZone);
    before = now();
    seconds = Timer::CurrentSeconds();
    after = now();
    EXPECT_GE(seconds, expectedSeconds(before, 2h));
    EXPECT_LE(seconds, expectedSeconds(after, 2h));
}

// --- The timer on an injected local clock and the packaged storage key ---

class TimerTest : public eng::testing::WorldTest {
protected:
    TimerTest() : zone_(kFixedZone) { Configure(); }

    // What a process sets up before start-up: the resources (the storage key), the device id and the
    // test's clock.
    void Configure() {
        eng::Resources::SetRoot(config_test::RepositoryResources());
        Torvik::AppInfo info;
        info.deviceIdSource = [] { return std::string(config_test::kTestDevice); };
        Torvik::AppInfo::Set(info);
        Timer::SetLocalClock([this] { return now; });
    }

    // Ends this process without a pause or quit (a kill) and starts another over the same data directory,
    // through the timer's start-up.
    void Restart() {
        if (eng::SceneObject* object = World().FindObject(Timer::kObjectName)) {
            World().Destroy(object);
        }
        Step(1);
        eng::World::ResetStatics();
        Configure();
        Timer::InitializeTimer();
    }

    fs::path File() { return Headless().DataDir() / Torvik::PlayerPrefsEx::FileName(Timer::kStorageKey); }
    std::string StoredText() {
        const std::vector<std::uint8_t> plain = Torvik::Core::Decrypt(config_test::ReadFile(File()));
        return {plain.begin(), plain.end()};
    }
    void StoreText(std::string_view json) {
        const std::vector<std::uint8_t> cipher = Torvik::Core::Encrypt(config_test::Bytes(json));
        config_test::WriteFile(File(), std::string_view(reinterpret_cast<const char*>(cipher.data()), cipher.size()));
    }
    int AsideCopies() {
        int count = 0;
        const std::string prefix = File().filename().string() + ".corrupt-";
        for (const fs::directory_entry& e : fs::directory_iterator(Headless().DataDir())) {
            count += e.path().filename().string().starts_with(prefix) ? 1 : 0;
        }
        return count;
    }

    ScopedZone zone_;
    // 2029-01-01 12:00:00.25 local, 10:00:00.25 UTC: the clock reads 63,997,560,000 s, where a float
    // steps by 4096.
    Local now = At(2029y / 1 / 1, 12h + 250ms);
    static constexpr std::int64_t kNowSeconds = 63'997'560'000;
    const std::int64_t unixNow = UnixSeconds(UtcAt(2029y / 1 / 1, 10h));
};

struct CountdownCase {
    const char* what;
    float duration;
    std::int64_t startFromNow; // seconds; 0 starts now
    Timer::Ticks elapsed;      // local clock movement before the reading
    int remain;
    friend void PrintTo(const CountdownCase& c, std::ostream* os) { *os << c.what; }
};

class TimerCountdowns : public TimerTest, public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(TimerCountdowns, LeaveTheDurationMinusTheElapsedWholeSeconds) {
    const CountdownCase& c = GetParam();
    Timer::InitializeTimer();
    Timer::Set(7, c.duration, c.startFromNow == 0 ? 0 : kNowSeconds + c.startFromNow);
    now += c.elapsed;
    EXPECT_EQ(Timer::GetRemainSeconds(7, 1), c.remain) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimerCountdowns,
    ::testing::Values(CountdownCase{"nothing has passed", 86400, 0, {}, 86400},
                      CountdownCase{"ended two seconds ago", 10, 0, 12s, -2},
                      CountdownCase{"a given start counts from then", 100, -30, {}, 70},
                      CountdownCase{"a start ahead adds to the wait", 10, 50, {}, 60},
                      CountdownCase{"a fractional duration rounds down", 10.5f, 0, 3s, 7},
                      CountdownCase{"below zero too", 0.5f, 0, 2s, -2},
                      CountdownCase{"the clock's second has not turned yet", 10, 0, 749ms, 10},
                      CountdownCase{"it turns 0.75 s after a start at .25", 10, 0, 750ms, 9},
                      CountdownCase{"a clock set back an hour lengthens the wait", 100, 0, -1h, 3700},
                      CountdownCase{"a clock set forward a day ends it", 100, 0, 24h, -86300},
                      CountdownCase{"a duration beyond the int range is clamped", 3e9f, 0, {}, INT_MAX},
                      CountdownCase{"below it too", -3e9f, 0, {}, INT_MIN},
                      CountdownCase{
                          "a NaN duration leaves nothing", std::numeric_limits<float>::quiet_NaN(), 0, {}, 0}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(TimerTest, AFreshInstallCountsFromTheFirstDurationAcrossCallsAndRestarts) {
    Timer::InitializeTimer();
    ASSERT_FALSE(fs::exists(File()));
    EXPECT_FALSE(Timer::Exist(7));
    EXPECT_EQ(Timer::GetRemainSeconds(7, 86400), 86400);
    EXPECT_TRUE(Timer::Exist(7));
    EXPECT_TRUE(fs::exists(File())) << "creating the countdown saves it";

    now += 10s;
    EXPECT_EQ(Timer::GetRemainSeconds(7, 60), 86390) << "the stored duration counts, not the argument";

    Restart();
    now += 1h; // the game stayed closed for an hour
    EXPECT_EQ(Timer::GetRemainSeconds(7, 60), 86390 - 3600);
    EXPECT_EQ(Timer::Data().size(), 1u);
}

TEST_F(TimerTest, TheStoredFileIsTheWrappedListInTheOrderFirstSet) {
    Timer::InitializeTimer();
    Timer::Set(7, 10);
    Timer::Set(3, 2.5f, 12345);
    now += 5s;
    Timer::Set(7, 20); // restarts in place
    EXPECT_EQ(StoredText(), R"({"obj":[{"id":7,"startTime":)" + std::to_string(kNowSeconds + 5) +
                                R"(,"duration":20.0},{"id":3,"startTime":12345,"duration":2.5}]})");
}

TEST_F(TimerTest, TheStoredListIsReadOnceEvenWhenACountdownIsSetBeforeStartUp) {
    StoreText(R"({"obj":[{"id":3,"startTime":)" + std::to_string(kNowSeconds - 100) +
              R"(,"duration":500},{"id":1,"startTime":-9223372036854775807,"duration":10}]})");
    Timer::Set(8, 60); // a caller ahead of start-up adds to the stored list instead of replacing it
    Timer::InitializeTimer();
    EXPECT_EQ(Timer::GetRemainSeconds(3, 1), 400);
    EXPECT_EQ(Timer::GetRemainSeconds(8, 1), 60);
    EXPECT_EQ(Timer::GetRemainSeconds(1, 1), INT_MIN) << "a start beyond the clock's reach saturates";

    Restart();
    EXPECT_TRUE(Timer::Exist(3));
    EXPECT_TRUE(Timer::Exist(8));
    EXPECT_TRUE(Timer::Exist(1));
}

TEST_F(TimerTest, ARemovalReachesTheFileWithTheNextSaveOnly) {
    struct Case {
        const char* what;
        std::function<void()> then;
        bool entryBack;
    };
    const Case cases[] = {
        {"the process is killed", [] {}, true},
        {"the application pauses", [this] { World().SendApplicationPause(true); }, false},
        {"the application resumes", [this] { World().SendApplicationPause(false); }, false},
        {"another countdown is set", [] { Timer::Set(9, 1); }, false},
        {"the application quits", [this] { World().RequestQuit(); }, false}, // last: quitting happens once
    };
    Timer::InitializeTimer();
    for (const Case& c : cases) {
        Timer::Set(7, 100);
        Timer::Remove(7);
        EXPECT_FALSE(Timer::Exist(7)) << c.what;
        c.then();
        Restart();
        EXPECT_EQ(Timer::Exist(7), c.entryBack) << c.what;
    }
}

TEST_F(TimerTest, ADamagedFileIsLoggedAndTheNextSaveReplacesIt) {
    struct Case {
        const char* what;
        const char* json;
        bool damaged;
    };
    const Case cases[] = {
        {"not JSON", "not json", true},
        {"the list is an object", R"({"obj":{"id":7}})", true},
        {"a member of the wrong type", R"({"obj":[{"id":"seven","startTime":1,"duration":1}]})", true},
        {"no list at all is nothing stored", "{}", false},
    };
    int asideBefore = 0;
    for (const Case& c : cases) {
        StoreText(c.json);
        eng::LogCapture log;
        Restart();
        EXPECT_EQ(log.Contains(eng::LogLevel::Error, "[Timer] Stored timers cannot be read"), c.damaged) << c.what;
        EXPECT_TRUE(Timer::Data().empty()) << c.what;
        EXPECT_EQ(AsideCopies(), asideBefore + (c.damaged ? 1 : 0)) << c.what << ": the damaged copy is kept";
        asideBefore = AsideCopies();

        Timer::Set(7, 10);
        Restart();
        EXPECT_TRUE(Timer::Exist(7)) << c.what;
    }
}

TEST_F(TimerTest, SyncTimerMovesTheClockToTheTrustedTimeAndLogsLargeOffsets) {
    struct Case {
        const char* what;
        std::int64_t unixTime;
        std::int64_t seconds; // CurrentSeconds afterwards
        bool logged;
    };
    const Case cases[] = {
        {"zero is ignored", 0, kNowSeconds, false},
        {"a time just before the threshold is ignored", Timer::kMinSyncUnixTime - 1, kNowSeconds, false},
        {"two hours ahead", unixNow + 7200, kNowSeconds + 7200, false},
        {"a minute behind", unixNow - 60, kNowSeconds - 60, false},
        {"1800 days ahead is not logged", unixNow + 1800 * kDay, kNowSeconds + 1800 * kDay, false},
        {"more is logged and applied", unixNow + 1801 * kDay, kNowSeconds + 1801 * kDay, true},
        {"the threshold itself applies, years back", Timer::kMinSyncUnixTime,
         Timer::SecondsOf(At(2022y / 3 / 1, 15h + 31min + 2s)), true},
    };
    for (const Case& c : cases) {
        Restart();
        ASSERT_EQ(Timer::CurrentSeconds(), kNowSeconds) << c.what << ": the offset is not kept across runs";
        eng::LogCapture log;
        Timer::SyncTimer(c.unixTime);
        EXPECT_EQ(Timer::CurrentSeconds(), c.seconds) << c.what;
        EXPECT_EQ(log.Contains(eng::LogLevel::Warning, "[Timer] Clock offset"), c.logged) << c.what;
    }
}

TEST_F(TimerTest, ASyncedOffsetShortensCountdownsUntilTheNextRun) {
    Timer::InitializeTimer();
    Timer::Set(7, 10000);
    Timer::SyncTimer(unixNow + 7200);
    EXPECT_EQ(Timer::GetRemainSeconds(7, 1), 10000 - 7200);
    Timer::SyncTimer(0);
    EXPECT_EQ(Timer::GetRemainSeconds(7, 1), 10000 - 7200) << "an ignored time keeps the offset";
    Restart();
    EXPECT_EQ(Timer::GetRemainSeconds(7, 1), 10000);
}

TEST_F(TimerTest, UnixTimesOutsideTheRepresentableDatesReadAsNow) {
    struct Case {
        std::int64_t unixTime;
        Local local;
    };
    const Case cases[] = {
        {0, At(1970y / 1 / 1, 2h)},
        {unixNow, At(2029y / 1 / 1, 12h)},
        {-kYearOneToUnixEpoch, At(1y / 1 / 1, 2h)},
        {UnixSeconds(UtcAt(9999y / 12 / 31, 21h + 59min + 59s)), At(9999y / 12 / 31, 23h + 59min + 59s)},
        {UnixSeconds(UtcAt(9999y / 12 / 31, 22h)), now}, // 10000-01-01 00:00 local
        {1'000'000'000'000'000, now},
        {-1'000'000'000'000'000, now},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Timer::UnixTimeToLocalTime(c.unixTime), c.local) << c.unixTime;
    }
}

TEST_F(TimerTest, StartUpCreatesOnePersistentTimerThatOutlivesSceneChanges) {
    Timer::RegisterStartupHooks();
    eng::Startup::Run(eng::StartupPhase::BeforeSceneLoad);
    Timer* timer = Timer::Instance();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->SceneObject().Name(), Timer::kObjectName);
    Timer::InitializeTimer();
    EXPECT_EQ(Timer::Instance(), timer);

    Timer::Set(7, 100);
    World().ChangeScene("Next");
    Step(2);
    EXPECT_EQ(Timer::Instance(), timer);
    EXPECT_TRUE(Timer::Exist(7));
}

} // namespace
