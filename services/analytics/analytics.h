#pragma once
// Analytics events: a name plus a flat JSON object of parameters, handed to the analytics services
// behind the native plug-in ("logEvent"). Most events carry default parameters; currency earn and
// spend events are summed per item and currency and sent once a second; warnings and errors of the
// engine log become crash-report events ("orra_error"); user properties go straight through. The
// remote configuration (fetch with retries, typed lookups) lives here too.
//
// JSON text: keys and text values are written as JSON strings, escaped ('"', '\\', control
// characters; invalid UTF-8 becomes U+FFFD), so every event is valid JSON whatever a value holds. A
// plain value (no quote, backslash, control character or invalid UTF-8) comes out exactly as it went
// in. Numbers are written independently of the process locale: integers in decimal, floats as the
// shortest text that reads back as the same float, plain between 1e-5 and 1e7 ("3", "0.1", "-2.25",
// "1234567") and with an exponent outside ("1e+07", "1e-06"). NaN and the infinities, which JSON has
// no number for, become the strings "NaN", "Infinity" and "-Infinity".
//
// Threads: ordinary events are built on the main thread (default parameters read the clock, the
// profile and the ad service); crash reports come from whatever thread logged. Each event is built in
// its own member list, and building plus sending happens under one lock, so nothing of one event can
// reach another. A warning or error logged on the thread that is building an event (a bad parameter
// list, a failing default-parameter callback, a failing send) becomes a crash report that is sent
// right after that event, before the lock is released; one logged while a crash report is being
// built or sent on that thread is dropped, so a failing send cannot feed itself. A log sink never
// waits for the lock: a report raised while another thread holds it is queued and sent by the
// holder before it lets go. Other log sinks must not send events from inside their callback.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/routine.h"

namespace Infrastructure {

class Analytics {
public:
    // Which analytics services receive an event (32-bit flags).
    enum class Provider : std::int32_t {
        None = 0,
        Default = 1,
        Firebase = 2,
        Yandex = 4,
        Appsflyer = 8,
        Tenjin = 16,
    };
    friend constexpr Provider operator|(Provider a, Provider b) {
        return static_cast<Provider>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
    }
    friend constexpr Provider operator&(Provider a, Provider b) {
        return static_cast<Provider>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
    }
    static constexpr bool Has(Provider set, Provider flag) { return (set & flag) != Provider::None; }

    // Service names joined by ",": "firebase" once for Default and/or Firebase, then "yandex",
    // "appsflyer", "tenjin"; empty for no flag.
    static std::string ProviderNames(Provider providers);

    // One element of a parameter list. Keys are texts; values are texts, 32-bit ints, 64-bit ints or
    // 32-bit floats. Anything else (none, a bool, a double, an unsigned or short integer) is kept as
    // "unsupported" and its pair is skipped when the event is built, so write 1.5f, not 1.5.
    class Param {
    public:
        enum class KindType : std::uint8_t { None, Text, Int, Long, Float, Unsupported };

        Param() = default;
        Param(std::nullptr_t) {}
        Param(const char* text) : kind_(text != nullptr ? KindType::Text : KindType::None), text_(text ? text : "") {}
        Param(std::string text) : kind_(KindType::Text), text_(std::move(text)) {}
        Param(std::string_view text) : kind_(KindType::Text), text_(text) {}
        template <class T>
        requires std::is_arithmetic_v<T> Param(T value) {
            if constexpr (std::is_same_v<T, std::int32_t>) {
                kind_ = KindType::Int;
                integer_ = value;
            } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, long long>) {
                kind_ = KindType::Long;
                integer_ = static_cast<std::int64_t>(value);
            } else if constexpr (std::is_same_v<T, float>) {
                kind_ = KindType::Float;
                real_ = value;
            } else {
                kind_ = KindType::Unsupported;
            }
        }

        KindType Kind() const { return kind_; }
        const std::string& Text() const { return text_; }
        std::int64_t Integer() const { return integer_; }
        float Real() const { return real_; }

    private:
        KindType kind_ = KindType::None;
        std::string text_;
        std::int64_t integer_ = 0;
        float real_ = 0;
    };
    // Alternating keys and values: {"level", 3, "mode", "campaign"}.
    using Params = std::vector<Param>;

    // The members of one event. Every event gets its own; nothing is shared between events.
    class Jsoner {
    public:
        Jsoner();
        Jsoner& Add(std::string_view key, std::string_view value);
        Jsoner& Add(std::string_view key, const char* value) { return Add(key, std::string_view(value)); }
        Jsoner& Add(std::string_view key, const std::string& value) { return Add(key, std::string_view(value)); }
        Jsoner& Add(std::string_view key, std::int32_t value);
        Jsoner& Add(std::string_view key, std::int64_t value);
        Jsoner& Add(std::string_view key, float value);
        // Each pair in order; pairs whose value is none or unsupported (or whose key is not a text)
        // are skipped. A list of odd length logs "Params must contain pair of Key-Value!" and adds nothing.
        void AddParams(const Params& params);
        // "{}" when no member is pending, else "{" + the members joined by "," + "}" in the order they
        // were added; then the list is empty again.
        std::string GetJsonAndClear();
        bool empty() const { return members_.empty(); }

        // The texts used for members.
        static std::string QuoteString(std::string_view text);
        static std::string FormatNumber(float value);

    private:
        std::vector<std::string> members_;
    };

    struct Design {
        // Builds and sends an event: the params' members, then (if asked) the default parameters.
        static void NewEvent(Provider providers, const std::string& eventName, bool appendDefaults,
                             const Params& params = {});
        // As NewEvent, but only the first time this name is used during the run.
        static void NewUniqueEvent(Provider providers, const std::string& eventName, bool appendDefaults,
                                   const Params& params = {});
        // Sends a finished JSON text as it is; logs "[Analytics] LogEvent <names> <name> <json>".
        static void NewEvent(const std::string& eventName, const std::string& jsonParams, Provider providers);
        // Hands the default parameters alone to the plug-in ("updateDefaultParams"), before an ad shows.
        static void UpdateDefaultParams();
        // The default members appended to `json`: the application's own (OnDefaulParams), then
        // "session_number", "session_time" (whole seconds since the builder was first used) and
        // "internet" ("Online"/"Offline"). Main thread.
        static void AppendDefaults(Jsoner& json);
    };

    struct Level {
        static void Start(Provider providers, const Params& params);
        static void End(Provider providers, const Params& params);
    };

    // Currency events, summed per (earn or spend, item, currency, providers) and sent by the flush
    // loop once a second of real time as "earn_virtual_currency" / "spend_virtual_currency" with
    // "currency", "value", "item_category" and the default parameters. Main thread.
    struct Resources {
        static void Earn(const std::string& item, const std::string& currency, std::int32_t value,
                         Provider providers = Provider::Default);
        static void Spend(const std::string& item, const std::string& currency, std::int32_t value,
                          Provider providers = Provider::Default);
        // Sends every cached entry and empties the cache (the flush loop's body).
        static void Flush();
        static std::size_t PendingCount();
    };

    struct Crash {
        // "orra_error" to Default without default parameters: "type", "description", then "stack0",
        // "stack1", ... one per line. Description and lines are sent without the home folder, the user
        // name, absolute project paths or raw addresses (report_scrubber.h). Any thread; see the header
        // comment for re-entrance.
        static void Report(const std::string& type, const std::string& description,
                           const std::vector<std::string>& callStack);
        // The engine log hook: errors report "exception", warnings "warning", information lines
        // nothing; the stack trace is split at line feeds, empty lines dropped.
        static void OnLogMessage(const eng::LogMessage& message);
        static std::vector<std::string> SplitStack(std::string_view stackTrace);
        // Reports dropped because they were raised while a report was sent on the same thread, or
        // because too many were waiting.
        static std::size_t DroppedCount();
    };

    struct Ad {
        struct Cross {
            // "ad_cross_show" / "ad_cross_click" with "id" = the name without spaces, in lower case (ASCII
            // letters), plus the default parameters.
            static void Show(const std::string& name, Provider providers = Provider::Default);
            static void Clicked(const std::string& name, Provider providers = Provider::Default);
        };
    };

    // "rate_us" with "rate_result" = rate, to Default and Yandex, without default parameters.
    static void RateUs(std::int32_t rate);

    // Logs "[Analytics] SetUserProperty <key> : <value>" and passes the pair to the plug-in.
    static void SetUserProperty(const std::string& key, const std::string& value);

    struct RemoteConfig {
        enum class State : std::int32_t { Fetching = 0, Failed = 1, Received = 2 };
        static State Status();
        // Fetches started so far.
        static std::int32_t Tries();

        // The plug-in's answer to "getRemoteConfigValue"(key, default). An absent service, a null
        // answer or a failing call (logged) gives `defaultValue`.
        static std::string Get(const std::string& key, const std::string& defaultValue);
        static std::string Get(const std::string& key, const char* defaultValue) {
            return Get(key, std::string(defaultValue));
        }
        // As above, asked with the default's decimal text; an answer that does not parse as the type
        // (blanks around the number are allowed, "12.0" is not an int, "nan" and "inf" are no float)
        // gives the default.
        static std::int32_t Get(const std::string& key, std::int32_t defaultValue);
        static float Get(const std::string& key, float defaultValue);

        // Preload step 10's fetch: after `delay` seconds of real time, installs the bridge's fetch
        // handlers and calls "fetchRemoteConfig". A failure retries 1 s later until ten fetches were made.
        static eng::Task<> WaitAndFetchRemoteConfig(double delay);
        // The bridge handlers (exposed for tests that drive them directly).
        static void OnReceived(const std::string& json);
        static void OnFailed();
    };

    // The application's default parameters, added first to every event with defaults (the game
    // installs one). An exception from it is logged and the other defaults are still added.
    static std::function<Params()> OnDefaulParams;
    // The profile's session count for "session_number" (the profile installs it); none gives 0.
    static std::function<std::int32_t()> SessionNumberSource;

    // Start-up phase 3: logs "[Analytics] Initialized", registers preload step 10 and postload step
    // 80 with the loader, hooks the engine log and starts the currency flush loop. Runs once.
    static void Initialize();
    static bool Initialized();
    // Adds Initialize to start-up phase 3.
    static void RegisterStartupHooks();

    // The loader steps, also for tests.
    static eng::Task<> PreloadFetch();
    static eng::Task<> PostloadUserProperties();
};

} // namespace Infrastructure
