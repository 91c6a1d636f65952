#pragma once
// The player's persistent state: currencies, level and score counters, owned items, free key-value
// pairs and the session count. Loaded by the start-up (postload steps 20, 50 and 100), saved whenever
// its JSON text changed (compared once per SaveInterval seconds of real time), on pause and on quit.
//
// Stored with the plain form of PlayerPrefsEx under "Profile.Data" (ReadRecord / WriteRecord, since
// the record type is registered at run time): the record's JSON, base fields first, then the fields of
// the game's subclass, every counter a CryptoInt {"k","v","c"}.
//
// A stored file that exists but does not give a record (empty, wrong key, not JSON, wrong member
// types) is moved aside to "<file>.corrupt-<time>" (a name never reused, so every damaged profile is
// kept) before anything can save over it, and the run starts fresh. When it cannot be moved aside, or
// is too large to read, it stays in place and local saves are off for the run.
//
// Currency changes and the loading steps go to analytics directly (resource events and unique design
// events, provider Default); Initialize makes the session count analytics' "session_number".
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/config/crypto_int.h"
#include "framework/config/static_config.h"
#include "platform/base/result.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "platform/data/fields.h"
#include "platform/data/json_value.h"
#include "platform/data/json_writer.h"

namespace Infrastructure {

class Profile {
public:
    static constexpr std::string_view kStorageKey = "Profile.Data";
    static constexpr std::string_view kLogPrefix = "[Profile] ";
    static constexpr double kSignInWaitSeconds = 60.0;    // game time
    static constexpr double kFirstLoadWaitSeconds = 15.0; // game time, stored sessions == 1
    static constexpr double kLoadWaitSeconds = 5.0;       // game time, otherwise

    // Stamps below this are Unix seconds of records written before stamps came from the timer clock
    // (whose seconds since year 1 exceed it for any date after year 317); reading converts them once.
    static constexpr std::int64_t kUnixStampLimit = 10'000'000'000;

    struct Item {
        std::string sku;
        std::int64_t time = 0; // timer-clock seconds (Torvik::Timer::CurrentSeconds) when added
        ENG_FIELDS(sku, time)
    };

    struct KeyValue {
        std::string k;
        std::string v;
        ENG_FIELDS(k, v)
    };

    // The stored record. A game record derives from DatabaseOf<itself> and declares only its own
    // fields with ENG_FIELDS; they are written after these.
    struct Database {
        virtual ~Database() = default;

        int version = 0; // infrastructure configuration version the record was converted to
        Torvik::CryptoInt sessions = 0;
        Torvik::CryptoInt level = 1;
        Torvik::CryptoInt score = 0;
        Torvik::CryptoInt highScore = 0;
        Torvik::CryptoInt campainLevel = 1;
        Torvik::CryptoInt campainScore = 0;
        Torvik::CryptoInt campainHighScore = 0;
        Torvik::CryptoInt challengeLevel = 1;
        Torvik::CryptoInt challengeScore = 0;
        Torvik::CryptoInt challengeHighScore = 0;
        Torvik::CryptoInt gems = 0;
        Torvik::CryptoInt coins = 0;
        Torvik::CryptoInt keys = 0;
        bool instagram = false;
        std::vector<Item> items;
        std::vector<KeyValue> values;
        ENG_FIELDS(version, sessions, level, score, highScore, campainLevel, campainScore, campainHighScore,
                   challengeLevel, challengeScore, challengeHighScore, gems, coins, keys, instagram, items, values)

        virtual std::string ToJsonText(eng::WriteOptions options = {}) const;
        // Fills the record from a parsed document; missing members keep their values.
        virtual eng::Result ReadJson(const eng::json::Value& value);
        virtual std::unique_ptr<Database> NewOfSameType() const;
        virtual std::string TypeName() const { return "Database"; }
    };

    // Base of the game's record: all of Database's fields, then Derived's. Derived must declare
    // ENG_FIELDS (without them the base fields would be visited twice); one level deep only.
    template <class Derived>
    struct DatabaseOf : Database {
        std::string ToJsonText(eng::WriteOptions options = {}) const override {
            return eng::ToJson(Fields<const Derived>{static_cast<const Derived&>(*this)}, options);
        }
        eng::Result ReadJson(const eng::json::Value& value) override {
            Fields<Derived> fields{static_cast<Derived&>(*this)};
            return eng::ReadValue(value, fields);
        }
        std::unique_ptr<Database> NewOfSameType() const override { return std::make_unique<Derived>(); }
        std::string TypeName() const override;

    private:
        template <class R>
        struct Fields {
            R& record;
            template <class V>
            void VisitFields(V& v) const {
                record.Database::VisitFields(v);
                record.Derived::VisitFields(v);
            }
            template <class V>
            void VisitFields(V& v) {
                record.Database::VisitFields(v);
                record.Derived::VisitFields(v);
            }
        };
    };

    class ISerializer {
    public:
        virtual ~ISerializer() = default;
        virtual void SignIn(std::function<void(bool)> callback) = 0;
        virtual void Load(std::function<void(const std::string&)> onCompleted) = 0;
        virtual void Save(const std::string& data, std::function<void(bool)> callback) = 0;
        // Shown in the log when the serializer is set.
        virtual std::string ToString() const { return "ISerializer"; }
    };

    // The save cycle; lives on the persistent object "Profile" created by postload step 50.
    class Keeper : public eng::Behaviour {
    public:
        void Start() override;
        void OnApplicationPause(bool paused) override;
        void OnApplicationQuit() override;

        // Saves done by this keeper (cycle, pause and quit), for checks that idle writes nothing.
        int SaveCount() const { return saves_; }

    private:
        eng::Routine Cycle();
        void SaveNow();
        int saves_ = 0;
    };

    struct Items {
        static bool Exist(std::string_view sku);
        // False when an item with that sku is owned already.
        static bool Add(std::string_view sku);
    };

    // --- Record type and access ---
    template <class T>
    static void SetDataType() {
        SetDataFactory([] { return std::make_unique<T>(); });
    }
    // The record as a T, or null when it is not one. Replaced by Load(): do not keep the pointer.
    template <class T>
    static T* GetData() {
        return dynamic_cast<T*>(&Data());
    }
    static Database& Data();
    static void SetSerializer(std::shared_ptr<ISerializer> serializer);
    static ISerializer* Serializer();

    // --- Settings and events ---
    static int SaveInterval; // seconds of real time; 0 or less stops the cycle after its current wait
    static bool AutoSignin;
    static eng::Event<>& OnFirstSession();
    // (record version, configuration version): a record read locally or from the serializer is
    // converted to the infrastructure configuration's version (Config::AssetVersion).
    static eng::Event<int, int>& OnVersionChanged();

    // Seconds for item stamps. Default (and null): Torvik::Timer::CurrentSeconds.
    static void SetClock(std::function<std::int64_t()> clock);

    // --- Counters ---
    static int Sessions() { return Data().sessions; }
    static void SetSessions(int v) { Data().sessions = v; }
    static int Level() { return Data().level; }
    static void SetLevel(int v) { Data().level = v; }
    static int Score() { return Data().score; }
    static void SetScore(int v) { Data().score = v; }
    static int HighScore() { return Data().highScore; }
    static void SetHighScore(int v) { Data().highScore = v; }
    static int ChallengeLevel() { return Data().challengeLevel; }
    static void SetChallengeLevel(int v) { Data().challengeLevel = v; }
    static int ChallengeScore() { return Data().challengeScore; }
    static void SetChallengeScore(int v) { Data().challengeScore = v; }
    static int ChallengeHighScore() { return Data().challengeHighScore; }
    static void SetChallengeHighScore(int v) { Data().challengeHighScore = v; }
    static bool Instagram() { return Data().instagram; }
    static void SetInstagram(bool v) { Data().instagram = v; }
    static int Gems() { return Data().gems; }
    static int Coins() { return Data().coins; }
    static int Keys() { return Data().keys; }
    static bool IsFirstSession() { return Sessions() == 1; }

    // --- Currencies ---
    // Earn: nothing happens for a reward or value of 0 or less; a balance stops at INT_MAX instead
    // of overflowing, and analytics gets the amount actually added (nothing once at INT_MAX).
    // Spend: false, and nothing changes, when the value is larger than the balance or negative. The
    // refusal of a negative spend is a rule, not a clamp: it would raise the balance without an earn
    // event reaching analytics.
    // With an advertisement place (anything with `name` and `reward`): the item is "ad_" + name.
    template <class Place>
    static void EarnGems(const Place& place) {
        EarnFromAd(&Database::gems, "gems", place.reward, place.name);
    }
    template <class Place>
    static void EarnCoins(const Place& place) {
        EarnFromAd(&Database::coins, "coins", place.reward, place.name);
    }
    template <class Place>
    static void EarnKeys(const Place& place) {
        EarnFromAd(&Database::keys, "keys", place.reward, place.name);
    }
    static void EarnGems(int value, std::string_view place, std::string_view item);
    static void EarnCoins(int value, std::string_view place, std::string_view item);
    static void EarnKeys(int value, std::string_view place, std::string_view item);
    static bool SpendGems(int value, std::string_view place, std::string_view item);
    static bool SpendCoins(int value, std::string_view place, std::string_view item);
    static bool SpendKeys(int value, std::string_view place, std::string_view item);

    // --- Key-value pairs (numbers as locale-independent decimal text) ---
    static void SetString(std::string_view key, std::string_view value);
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue);
    static int GetInt(std::string_view key, int defaultValue);
    static float GetFloat(std::string_view key, float defaultValue);

    // --- Persistence ---
    // Reads the stored record (a damaged one is moved aside), then waits for the serializer if any.
    static eng::Task<> Load();
    // Writes the record locally and hands it to the serializer, if any. "Saved player profile" is
    // logged only when the local write succeeded; a failure is a warning with the reason, and the
    // record stays in memory for the next save.
    static void Save();
    static void SignInToSerializer(std::function<void(bool)> callback);
    static void LoadFromSerializer(std::function<void(bool)> callback);
    // Quits, wipes preferences and object files (after the other quit handlers have saved), and
    // saves a fresh record.
    static void Reset();
    // Logs the record as indented JSON.
    static void Display();

    // --- Start-up ---
    // Start-up phase 4: registers postload steps 20 (when AutoSignin), 50 and 100, and gives analytics
    // the session count.
    static void Initialize();
    // Adds Initialize to start-up phase 4.
    static void RegisterStartupHooks();
    static eng::Task<> SignInStep();
    static eng::Task<> LoadStep();
    static eng::Task<> CompletedStep();

    // Console commands for the debug console: (class word, method word, help, action).
    using CommandRegistrar =
        std::function<void(std::string_view, std::string_view, std::string_view, std::function<void()>)>;
    static void RegisterConsoleCommands(const CommandRegistrar& registrar);

private:
    static void SetDataFactory(std::function<std::unique_ptr<Database>()> factory);
    static void ReplaceData(std::unique_ptr<Database> record);
    static void ConvertVersion(Database& record);
    static void EarnFromAd(Torvik::CryptoInt Database::*balance, const char* currency, int reward,
                           std::string_view placeName);
    static void Earn(Torvik::CryptoInt Database::*balance, const char* currency, int value, const std::string& item);
    static bool Spend(Torvik::CryptoInt Database::*balance, const char* currency, int value, const std::string& item);
};

template <class Derived>
std::string Profile::DatabaseOf<Derived>::TypeName() const {
    return Torvik::ShortTypeName<Derived>();
}

} // namespace Infrastructure
