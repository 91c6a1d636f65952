#include "services/profile/profile.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <utility>

#include "framework/config/player_prefs_ex.h"
#include "framework/helpers/basic_ex.h"
#include "framework/timers/timer.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/startup.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/data/json_reader.h"
#include "platform/math/mathf.h"
#include "platform/storage/preferences.h"
#include "services/analytics/analytics.h"
#include "services/analytics/config.h"
#include "services/loader/loader.h"

namespace Infrastructure {

int Profile::SaveInterval = 1;
bool Profile::AutoSignin = true;

namespace {

struct ProfileState {
    std::function<std::unique_ptr<Profile::Database>()> factory = [] { return std::make_unique<Profile::Database>(); };
    std::unique_ptr<Profile::Database> data = std::make_unique<Profile::Database>();
    std::shared_ptr<Profile::ISerializer> serializer;
    eng::Event<> onFirstSession;
    eng::Event<int, int> onVersionChanged;
    std::function<std::int64_t()> clock = &Torvik::Timer::CurrentSeconds;
};

ProfileState& State() {
    static ProfileState* state = [] {
        auto* s = new ProfileState();
        eng::RegisterStaticReset([s] {
            *s = ProfileState();
            Profile::SaveInterval = 1;
            Profile::AutoSignin = true;
        });
        return s;
    }();
    return *state;
}

void LogInfo(std::string_view text) {
    eng::Log::Info(std::string(Profile::kLogPrefix) + std::string(text));
}

void SendUnique(const std::string& name) {
    Analytics::Design::NewUniqueEvent(Analytics::Provider::Default, name, true, {});
}

std::string JoinItem(std::string_view place, std::string_view item) {
    std::string out(place);
    out += '_';
    out += item;
    return out;
}

// Item stamps written before they came from the timer clock are Unix seconds: moved once to the timer
// clock (the local time of that instant), so owned items keep their dates.
void ConvertUnixStamps(Profile::Database& record) {
    for (Profile::Item& item : record.items) {
        if (item.time < Profile::kUnixStampLimit) {
            item.time = Torvik::Timer::SecondsOf(Torvik::Timer::UnixTimeToLocalTime(item.time));
        }
    }
}

// The stored record; none when nothing usable is stored (a damaged file is moved aside, one that
// cannot be moved stays and the object storage refuses to save over it).
std::unique_ptr<Profile::Database> ReadStored() {
    std::unique_ptr<Profile::Database> record = Profile::Data().NewOfSameType();
    const Torvik::StoredRead read = Torvik::PlayerPrefsEx::ReadRecord(
        Profile::kStorageKey, [&](const eng::json::Value& doc) { return record->ReadJson(doc); });
    const std::string prefix(Profile::kLogPrefix);
    switch (read.outcome) {
    case Torvik::StoredRead::Outcome::Read:
        ConvertUnixStamps(*record);
        return record;
    case Torvik::StoredRead::Outcome::Missing:
        break;
    case Torvik::StoredRead::Outcome::MovedAside:
        eng::Log::Error(prefix + "Stored profile cannot be read; kept as " + read.aside.filename().string() +
                        ", starting with a fresh profile (" + read.problem + ")");
        break;
    case Torvik::StoredRead::Outcome::Kept:
        eng::Log::Error(prefix + "Stored profile cannot be read and this run does not save over it (" + read.problem +
                        ")");
        break;
    case Torvik::StoredRead::Outcome::Unavailable:
        eng::Log::Error(prefix + "No stored profile to read: " + read.problem);
        break;
    }
    return nullptr;
}

eng::Task<> WaitFor(std::shared_ptr<bool> done, double gameSeconds) {
    const double start = eng::Time::GetTime();
    while (!*done && eng::Time::GetTime() - start < gameSeconds) {
        co_await eng::NextFrame{};
    }
}

} // namespace

// --- Database ---

std::string Profile::Database::ToJsonText(eng::WriteOptions options) const {
    return eng::ToJson(*this, options);
}

eng::Result Profile::Database::ReadJson(const eng::json::Value& value) {
    return eng::ReadValue(value, *this);
}

std::unique_ptr<Profile::Database> Profile::Database::NewOfSameType() const {
    return std::make_unique<Database>();
}

// --- Record type and access ---

Profile::Database& Profile::Data() {
    return *State().data;
}

void Profile::SetDataFactory(std::function<std::unique_ptr<Database>()> factory) {
    ProfileState& s = State();
    s.factory = std::move(factory);
    s.data = s.factory();
    LogInfo("Set data type to " + s.data->TypeName());
}

void Profile::ReplaceData(std::unique_ptr<Database> record) {
    if (record) {
        State().data = std::move(record);
    }
}

void Profile::SetSerializer(std::shared_ptr<ISerializer> serializer) {
    LogInfo("Initialized with serializer: " + (serializer ? serializer->ToString() : std::string("none")));
    State().serializer = std::move(serializer);
}

Profile::ISerializer* Profile::Serializer() {
    return State().serializer.get();
}

eng::Event<>& Profile::OnFirstSession() {
    return State().onFirstSession;
}

eng::Event<int, int>& Profile::OnVersionChanged() {
    return State().onVersionChanged;
}

void Profile::SetClock(std::function<std::int64_t()> clock) {
    State().clock = clock ? std::move(clock) : &Torvik::Timer::CurrentSeconds;
}

void Profile::ConvertVersion(Database& record) {
    const int target = Config::AssetVersion();
    if (record.version == target) {
        return;
    }
    eng::Log::Info(std::string(kLogPrefix) + "Converting from version " + std::to_string(record.version) +
                   " to verion " + std::to_string(target) + " ...");
    State().onVersionChanged.SafeInvoke(record.version, target);
    record.version = target;
}

// --- Currencies ---

void Profile::Earn(Torvik::CryptoInt Database::*balance, const char* currency, int value, const std::string& item) {
    if (value <= 0) {
        return;
    }
    Torvik::CryptoInt& b = Data().*balance;
    const int credited = eng::Mathf::SaturatingAdd(b.Value(), value) - b.Value();
    if (credited <= 0) {
        return; // already at the maximum
    }
    b = b.Value() + credited;
    Analytics::Resources::Earn(item, currency, credited);
}

bool Profile::Spend(Torvik::CryptoInt Database::*balance, const char* currency, int value, const std::string& item) {
    if (value < 0) {
        eng::Log::Warning(std::string(kLogPrefix) + "Refused a negative spend of " + currency);
        return false;
    }
    Torvik::CryptoInt& b = Data().*balance;
    if (b.Value() < value) {
        return false;
    }
    b = b.Value() - value;
    Analytics::Resources::Spend(item, currency, value);
    return true;
}

void Profile::EarnFromAd(Torvik::CryptoInt Database::*balance, const char* currency, int reward,
                         std::string_view placeName) {
    Earn(balance, currency, reward, "ad_" + std::string(placeName));
}

void Profile::EarnGems(int value, std::string_view place, std::string_view item) {
    Earn(&Database::gems, "gems", value, JoinItem(place, item));
}
void Profile::EarnCoins(int value, std::string_view place, std::string_view item) {
    Earn(&Database::coins, "coins", value, JoinItem(place, item));
}
void Profile::EarnKeys(int value, std::string_view place, std::string_view item) {
    Earn(&Database::keys, "keys", value, JoinItem(place, item));
}
bool Profile::SpendGems(int value, std::string_view place, std::string_view item) {
    return Spend(&Database::gems, "gems", value, JoinItem(place, item));
}
bool Profile::SpendCoins(int value, std::string_view place, std::string_view item) {
    return Spend(&Database::coins, "coins", value, JoinItem(place, item));
}
bool Profile::SpendKeys(int value, std::string_view place, std::string_view item) {
    return Spend(&Database::keys, "keys", value, JoinItem(place, item));
}

// --- Items ---

bool Profile::Items::Exist(std::string_view sku) {
    for (const Item& item : Data().items) {
        if (item.sku == sku) {
            return true;
        }
    }
    return false;
}

bool Profile::Items::Add(std::string_view sku) {
    if (Exist(sku)) {
        return false;
    }
    Data().items.push_back(Item{std::string(sku), State().clock()});
    return true;
}

// --- Key-value pairs ---

void Profile::SetString(std::string_view key, std::string_view value) {
    for (KeyValue& kv : Data().values) {
        if (kv.k == key) {
            kv.v = std::string(value);
            return;
        }
    }
    Data().values.push_back(KeyValue{std::string(key), std::string(value)});
}

void Profile::SetInt(std::string_view key, int value) {
    SetString(key, std::to_string(value));
}

void Profile::SetFloat(std::string_view key, float value) {
    char buffer[32];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    SetString(key, std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer)));
}

std::string Profile::GetString(std::string_view key, std::string_view defaultValue) {
    for (const KeyValue& kv : Data().values) {
        if (kv.k == key) {
            return kv.v;
        }
    }
    return std::string(defaultValue);
}

int Profile::GetInt(std::string_view key, int defaultValue) {
    for (const KeyValue& kv : Data().values) {
        if (kv.k == key) {
            return Torvik::BasicEx::ToInt(std::string_view(kv.v), defaultValue);
        }
    }
    return defaultValue;
}

float Profile::GetFloat(std::string_view key, float defaultValue) {
    for (const KeyValue& kv : Data().values) {
        if (kv.k == key) {
            return Torvik::BasicEx::ToFloat(std::string_view(kv.v), defaultValue);
        }
    }
    return defaultValue;
}

// --- Persistence ---

eng::Task<> Profile::Load() {
    if (std::unique_ptr<Database> stored = ReadStored()) {
        ConvertVersion(*stored);
        ReplaceData(std::move(stored));
    }
    if (State().serializer) {
        // Judged before this session is counted: a stored count of exactly 1 waits longer.
        const double limit = IsFirstSession() ? kFirstLoadWaitSeconds : kLoadWaitSeconds;
        auto done = std::make_shared<bool>(false);
        LoadFromSerializer([done](bool) { *done = true; });
        co_await WaitFor(done, limit);
    }
}

void Profile::Save() {
    LogInfo("Saving player profile...");
    const std::string json = Data().ToJsonText();
    if (eng::Result local = Torvik::PlayerPrefsEx::WriteRecord(kStorageKey, json); local) {
        LogInfo("Saved player profile");
    } else {
        eng::Log::Warning(std::string(kLogPrefix) + "Player profile not saved: " + local.Message());
    }
    if (State().serializer) {
        State().serializer->Save(json, [](bool success) {
            LogInfo(std::string("Saved player profile in serializer:") + (success ? "True" : "False"));
        });
    }
}

void Profile::SignInToSerializer(std::function<void(bool)> callback) {
    if (!State().serializer) {
        Torvik::BasicEx::SafeInvoke(callback, false);
        return;
    }
    SendUnique("app_manual_signin");
    State().serializer->SignIn(std::move(callback));
}

void Profile::LoadFromSerializer(std::function<void(bool)> callback) {
    LogInfo("Loading profile from serializer...");
    std::shared_ptr<ISerializer> serializer = State().serializer;
    if (!serializer) {
        Torvik::BasicEx::SafeInvoke(callback, false);
        return;
    }
    serializer->Load([callback = std::move(callback)](const std::string& json) {
        eng::ResultOf<eng::json::Value> doc = eng::json::Parse(json);
        if (doc && doc->IsObject()) {
            std::unique_ptr<Database> record = Data().NewOfSameType();
            if (record->ReadJson(*doc)) {
                ConvertUnixStamps(*record);
                ConvertVersion(*record);
                // A cloud record that has seen fewer sessions is older than the local one.
                if (record->sessions.Value() >= Data().sessions.Value()) {
                    ReplaceData(std::move(record));
                }
            } else {
                eng::Log::Warning(std::string(kLogPrefix) + "Serializer record does not read as a profile");
            }
        } else {
            eng::Log::Warning(std::string(kLogPrefix) + "Serializer record is not a JSON object");
        }
        LogInfo("Loaded profile from serializer");
        Torvik::BasicEx::SafeInvoke(callback, true);
    });
}

void Profile::Reset() {
    // Quitting first lets every other service write its quit state, so the wipe below comes last and
    // nothing it deleted is written back.
    eng::World::Current().RequestQuit();
    eng::Preferences::Current().DeleteAll();
    Torvik::PlayerPrefsEx::ClearData();
    State().data = State().factory();
    Save();
}

void Profile::Display() {
    eng::WriteOptions pretty;
    pretty.pretty = true;
    eng::Log::Info(Data().ToJsonText(pretty));
}

// --- Start-up ---

void Profile::RegisterStartupHooks() {
    eng::Startup::Add(eng::StartupPhase::AfterSceneLoad, "Profile.Initialize", &Profile::Initialize);
}

void Profile::Initialize() {
    if (AutoSignin) {
        Loader::AddPostloadAction(20, &Profile::SignInStep);
    }
    Loader::AddPostloadAction(50, &Profile::LoadStep);
    Loader::AddPostloadAction(100, &Profile::CompletedStep);
    Analytics::SessionNumberSource = [] { return static_cast<std::int32_t>(Sessions()); };
}

eng::Task<> Profile::SignInStep() {
    if (!State().serializer) {
        co_await eng::NextFrame{};
        co_return;
    }
    SendUnique("app_loading_signin");
    auto done = std::make_shared<bool>(false);
    State().serializer->SignIn([done](bool) { *done = true; });
    co_await WaitFor(done, kSignInWaitSeconds);
}

eng::Task<> Profile::LoadStep() {
    SendUnique("app_loading_profile");
    LogInfo("Loading player profile");
    co_await Load();
    ++Data().sessions;
    LogInfo("Loaded player profile. session: " + std::to_string(Sessions()));
    eng::World& world = eng::World::Current();
    eng::SceneObject* object = world.CreateObject("Profile");
    world.MakePersistent(object);
    object->AddComponent<Keeper>();
}

eng::Task<> Profile::CompletedStep() {
    SendUnique("app_loading_completed");
    if (IsFirstSession()) {
        State().onFirstSession.SafeInvoke();
        LogInfo("Invoked first session");
    }
    co_await eng::NextFrame{};
}

void Profile::RegisterConsoleCommands(const CommandRegistrar& registrar) {
    if (!registrar) {
        return;
    }
    registrar("profile", "reset", ": Quit the game, clear all and reset profile data", [] { Reset(); });
    registrar("profile", "display", ": Display all profile data", [] { Display(); });
}

// --- Keeper ---

void Profile::Keeper::Start() {
    StartRoutine(Cycle());
}

eng::Routine Profile::Keeper::Cycle() {
    // This session's count and any version conversion are already in the first snapshot: they reach
    // disk with the next change, pause or quit.
    std::string snapshot = Data().ToJsonText();
    while (SaveInterval > 0) {
        co_await eng::WaitForSecondsRealtime{static_cast<double>(SaveInterval)};
        std::string now = Data().ToJsonText();
        if (now != snapshot) {
            snapshot = std::move(now);
            SaveNow();
        }
    }
}

void Profile::Keeper::SaveNow() {
    ++saves_;
    Save();
}

void Profile::Keeper::OnApplicationPause(bool paused) {
    if (paused) {
        SaveNow();
    }
}

void Profile::Keeper::OnApplicationQuit() {
    SaveNow();
}

} // namespace Infrastructure
