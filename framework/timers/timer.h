#pragma once
// Countdowns by id that keep running while the game is closed (the daily reward, the lucky spin), and
// the timer clock they count on, which the profile's item stamps use too.
//
// The timer clock is the device's local date and time (the zone of TZ, or the system's, with daylight
// saving as it applies at that moment), plus an offset that SyncTimer sets from a trusted Unix time.
// A reading is a local date and time without a zone, in 100-nanosecond ticks since 0001-01-01 00:00 of
// the proleptic Gregorian calendar; CurrentSeconds is that tick count / 10^7, rounded toward zero (about
// 6.39e10 in 2026). Being local time, the clock jumps by the zone's change at a daylight-saving switch
// and when the player sets the device clock; stored countdowns then run short or long by that much.
// The offset is not stored: every run starts with none until SyncTimer is called again.
//
// A countdown is an absolute start (seconds on the timer clock) plus a duration, so what is left is
//   floor(duration + (float)(startTime - CurrentSeconds))
// with the difference taken in 64-bit integers first: a float cannot hold the clock itself (its step
// near 6.4e10 is 4096 s). A device clock set back after a countdown started makes more than the
// duration remain (the wait grows, nothing is paid twice); one set forward ends it early, down to
// negative values that only say how long ago the countdown ended.
//
// Stored with the wrapped form of PlayerPrefsEx under "Torvik.Timer": {"obj":[{"id","startTime",
// "duration"}, ...]}, ids as int32, startTime as int64 (timer-clock seconds), duration as float. The
// list is read once per run, by the component's creation (start-up phase 3) or by the first static
// call before it, whichever comes first, so a countdown set before start-up cannot save over the
// stored ones. A stored file that does not parse is logged, the list starts empty and the next save
// replaces it (the storage keeps the damaged copy aside). The whole list is written by every Set and
// on the application's pause, resume and quit; Remove reaches the file only with the next of those,
// so a run that ends without them (a crash, a kill) finds the entry again. Write failures are logged
// by PlayerPrefsEx and otherwise ignored.
//
// All state is static and lives for the run (the component's object is persistent); it registers its
// reset with eng::RegisterStaticReset. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/data/fields.h"

namespace Torvik {

// One countdown as stored.
struct TimeData {
    std::int32_t id = 0;
    std::int64_t startTime = 0; // timer-clock seconds
    float duration = 0;         // seconds
    ENG_FIELDS(id, startTime, duration)
};

class Timer final : public eng::Behaviour {
public:
    // 100-nanosecond ticks; a local date and time counts them from 0001-01-01 00:00.
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    using LocalDateTime = std::chrono::local_time<Ticks>;
    // The device's local date and time now; replaceable for tests.
    using LocalClock = std::function<LocalDateTime()>;

    static constexpr std::string_view kStorageKey = "Torvik.Timer";
    static constexpr std::string_view kObjectName = "Timer";
    static constexpr std::string_view kLogPrefix = "[Timer] ";
    // SyncTimer ignores Unix times before 2022-03-01 13:31:02 UTC (no trusted source answers them).
    static constexpr std::int64_t kMinSyncUnixTime = 1646141462;
    // An offset beyond this many days either way is logged by SyncTimer (and applied all the same).
    static constexpr int kLoggedOffsetDays = 1800;
    // Representable local dates: 0001-01-01 00:00 to 9999-12-31 23:59:59.9999999.
    static constexpr LocalDateTime kMinLocal =
        LocalDateTime{std::chrono::local_days{std::chrono::year{1} / std::chrono::January / 1}};
    static constexpr LocalDateTime kMaxLocal =
        LocalDateTime{std::chrono::local_days{std::chrono::year{10000} / std::chrono::January / 1}} - Ticks{1};

    // --- Start-up ---
    // Adds InitializeTimer to start-up phase 3 (BeforeSceneLoad).
    static void RegisterStartupHooks();
    // Creates the persistent object "Timer" with the component, unless the component exists already.
    static void InitializeTimer();
    // The component, or null before InitializeTimer (or once its object is destroyed).
    static Timer* Instance();

    // --- Countdowns ---
    // Starts or restarts the countdown `timerId` (one entry per id) and saves the list. `startTime` is
    // in timer-clock seconds; 0 means now.
    static void Set(int timerId, float duration, std::int64_t startTime = 0);
    // Whole seconds left (negative once ended, see the header comment), clamped to the int range; a NaN
    // duration gives 0. Creates the countdown with `duration`, starting now, when there is none; an
    // existing one keeps its stored duration.
    static int GetRemainSeconds(int timerId, float duration);
    static bool Exist(int timerId);
    // Removes every entry with this id in memory only (see the header comment for when it is stored).
    static void Remove(int timerId);
    // The countdowns in list order (entries are appended when first set).
    static const std::vector<TimeData>& Data();

    // --- The timer clock ---
    static LocalDateTime CurrentTime();
    static std::int64_t CurrentSeconds();
    // The offset added to the local clock (zero until SyncTimer applies one).
    static Ticks DeltaTime();
    // Sets the offset so that the clock reads `unixTime` (seconds since 1970-01-01 00:00 UTC) in local
    // time now. Times below kMinSyncUnixTime leave the offset as it was.
    static void SyncTimer(std::int64_t unixTime);
    // 1970-01-01 00:00 UTC plus `date` seconds in the device's local time; the local clock's now when
    // that falls outside kMinLocal..kMaxLocal.
    static LocalDateTime UnixTimeToLocalTime(std::int64_t date);
    // Seconds since 0001-01-01 00:00 of a local date and time, rounded toward zero.
    static std::int64_t SecondsOf(LocalDateTime time);

    // --- The device's clock ---
    // A UTC instant in the device's zone (TZ, or the system's; read again on every call, so a zone
    // change while the game runs applies at once). None when the C library cannot convert it or the
    // result is outside kMinLocal..kMaxLocal.
    static std::optional<LocalDateTime> ToLocal(std::chrono::sys_time<Ticks> utc);
    // The local clock the timer reads; null restores the device's (the system clock converted by
    // ToLocal, or read as UTC when that fails). Reset with the statics.
    static void SetLocalClock(LocalClock clock);
    static LocalDateTime LocalNow();

    // Writes the list now (what Set, pause, resume and quit do).
    static void Save();

    // Becomes the instance and reads the list, unless this run has read it already.
    void Awake() override;
    // Saves the list on pause and on resume.
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
};

} // namespace Torvik
