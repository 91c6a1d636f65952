#include "framework/timers/timer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <utility>

#include "framework/config/player_prefs_ex.h"
#include "platform/base/log.h"
#include "platform/core/object.h"
#include "platform/core/scene_object.h"
#include "platform/core/startup.h"
#include "platform/core/static_reset.h"
#include "platform/core/world.h"

namespace Torvik {

namespace {

using std::chrono::days;
using std::chrono::seconds;

struct TimerState {
    eng::Ref<Timer> instance;
    std::vector<TimeData> data;
    bool loaded = false; // the stored list has been read this run
    Timer::Ticks deltaTime{0};
    Timer::LocalClock clock; // null: the device's
};

TimerState& State() {
    static TimerState* state = [] {
        auto* s = new TimerState();
        eng::RegisterStaticReset([s] { *s = TimerState(); });
        return s;
    }();
    return *state;
}

std::string Prefixed(std::string_view text) {
    return std::string(Timer::kLogPrefix) + std::string(text);
}

// Reads the stored list the first time anything needs it.
std::vector<TimeData>& List() {
    TimerState& s = State();
    if (!s.loaded) {
        s.loaded = true;
        try {
            s.data = PlayerPrefsEx::GetObject<std::vector<TimeData>>(Timer::kStorageKey, std::move(s.data));
        } catch (const StorageError& error) {
            eng::Log::Error(Prefixed("Stored timers cannot be read, starting with none: ") + error.what());
            s.data.clear();
        }
    }
    return s.data;
}

TimeData* Find(int timerId) {
    std::vector<TimeData>& list = List();
    const auto it = std::find_if(list.begin(), list.end(), [&](const TimeData& d) { return d.id == timerId; });
    return it == list.end() ? nullptr : &*it;
}

std::int64_t SaturatingSub(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return out;
}

// Unix seconds whose local time may fall inside the representable dates: the dates' own bounds widened by
// two days, more than any zone's offset.
constexpr std::int64_t kMinUnixSeconds = -62135596800 - std::int64_t{2} * 86400;
constexpr std::int64_t kMaxUnixSeconds = 253402300800 + std::int64_t{2} * 86400;

} // namespace

// --- Start-up ---

void Timer::RegisterStartupHooks() {
    eng::Startup::Add(eng::StartupPhase::BeforeSceneLoad, "Timer.InitializeTimer", [] { InitializeTimer(); });
}

void Timer::InitializeTimer() {
    if (Instance() != nullptr) {
        return;
    }
    eng::World& world = eng::World::Current();
    eng::SceneObject* object = world.CreateObject(std::string(kObjectName));
    world.MakePersistent(object);
    object->AddComponent<Timer>();
}

Timer* Timer::Instance() {
    const eng::Ref<Timer>& instance = State().instance;
    return instance.Alive() ? instance.Get() : nullptr;
}

void Timer::Awake() {
    State().instance = this;
    (void)List();
}

void Timer::OnApplicationPause(bool /*paused*/) {
    Save();
}

void Timer::OnApplicationQuit() {
    Save();
}

// --- Countdowns ---

void Timer::Set(int timerId, float duration, std::int64_t startTime) {
    TimeData* entry = Find(timerId);
    if (entry == nullptr) {
        std::vector<TimeData>& list = List();
        list.push_back(TimeData{timerId, 0, 0});
        entry = &list.back();
    }
    entry->duration = duration;
    entry->startTime = startTime != 0 ? startTime : CurrentSeconds();
    Save();
}

int Timer::GetRemainSeconds(int timerId, float duration) {
    const TimeData* entry = Find(timerId);
    if (entry == nullptr) {
        Set(timerId, duration, 0);
        entry = Find(timerId);
    }
    // The difference first, in integers: the clock's own value does not fit a float's mantissa.
    const float elapsed = static_cast<float>(SaturatingSub(entry->startTime, CurrentSeconds()));
    const float remain = std::floor(entry->duration + elapsed);
    if (std::isnan(remain)) {
        return 0;
    }
    if (remain >= 2147483648.0f) {
        return INT_MAX;
    }
    if (remain < -2147483648.0f) {
        return INT_MIN;
    }
    return static_cast<int>(remain);
}

bool Timer::Exist(int timerId) {
    return Find(timerId) != nullptr;
}

void Timer::Remove(int timerId) {
    std::erase_if(List(), [&](const TimeData& d) { return d.id == timerId; });
}

const std::vector<TimeData>& Timer::Data() {
    return List();
}

void Timer::Save() {
    PlayerPrefsEx::SetObject(kStorageKey, List());
}

// --- The timer clock ---

Timer::LocalDateTime Timer::CurrentTime() {
    return LocalNow() + State().deltaTime;
}

std::int64_t Timer::CurrentSeconds() {
    return SecondsOf(CurrentTime());
}

std::int64_t Timer::SecondsOf(LocalDateTime time) {
    return std::chrono::duration_cast<seconds>(time - kMinLocal).count();
}

Timer::Ticks Timer::DeltaTime() {
    return State().deltaTime;
}

void Timer::SyncTimer(std::int64_t unixTime) {
    if (unixTime < kMinSyncUnixTime) {
        return;
    }
    const LocalDateTime trusted = UnixTimeToLocalTime(unixTime);
    const Ticks delta = trusted - LocalNow();
    State().deltaTime = delta;
    if (std::chrono::abs(delta) > days{kLoggedOffsetDays}) {
        eng::Log::Warning(Prefixed(
            "Clock offset to the trusted time: " + std::to_string(std::chrono::duration_cast<seconds>(delta).count()) +
            " s (more than " + std::to_string(kLoggedOffsetDays) + " days), applied"));
    }
}

Timer::LocalDateTime Timer::UnixTimeToLocalTime(std::int64_t date) {
    if (date < kMinUnixSeconds || date > kMaxUnixSeconds) {
        return LocalNow();
    }
    const std::optional<LocalDateTime> local = ToLocal(std::chrono::sys_time<Ticks>{seconds{date}});
    return local ? *local : LocalNow();
}

// --- The device's clock ---

std::optional<Timer::LocalDateTime> Timer::ToLocal(std::chrono::sys_time<Ticks> utc) {
    using namespace std::chrono;
    const sys_seconds whole = floor<seconds>(utc);
    const auto unix = static_cast<std::time_t>(whole.time_since_epoch().count());
    if (static_cast<std::int64_t>(unix) != whole.time_since_epoch().count()) {
        return std::nullopt;
    }
    // The C library's zone rules; tzset reads TZ again, so a zone changed while the game runs applies.
    tzset();
    std::tm parts{};
    if (localtime_r(&unix, &parts) == nullptr) {
        return std::nullopt;
    }
    const year_month_day date{year{parts.tm_year + 1900}, month{static_cast<unsigned>(parts.tm_mon + 1)},
                              day{static_cast<unsigned>(parts.tm_mday)}};
    if (!date.ok()) {
        return std::nullopt;
    }
    const LocalDateTime local =
        local_days{date} + hours{parts.tm_hour} + minutes{parts.tm_min} + seconds{parts.tm_sec} + (utc - whole);
    if (local < kMinLocal || local > kMaxLocal) {
        return std::nullopt;
    }
    return local;
}

void Timer::SetLocalClock(LocalClock clock) {
    State().clock = std::move(clock);
}

Timer::LocalDateTime Timer::LocalNow() {
    if (const LocalClock& clock = State().clock) {
        return clock();
    }
    const auto utc = std::chrono::floor<Ticks>(std::chrono::system_clock::now());
    // Without the zone rules the clock still runs, on UTC.
    return ToLocal(utc).value_or(LocalDateTime{utc.time_since_epoch()});
}

} // namespace Torvik
