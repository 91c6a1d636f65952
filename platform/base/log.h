#pragma once
// The engine's logging hub: three levels, any number of sinks, callable from any thread.
//
// A message goes to every sink in the order they were added. Dispatch is serialised by one lock,
// so sinks never run concurrently. A sink that logs from inside its own callback does not re-enter
// the hub: such a nested message is written straight to standard error instead (a sink that forwards
// to analytics, say, may log a failure without dead-locking or recursing).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel : int { Info = 0, Warning = 1, Error = 2 };

std::string_view LogLevelName(LogLevel level);

struct LogMessage {
    LogLevel level = LogLevel::Info;
    std::string_view text;
    // Empty unless stack traces are enabled for this level (see Log::SetStackTraceForInfo).
    std::string_view stackTrace;
};

using LogSinkFn = std::function<void(const LogMessage&)>;

// Keeps a sink registered; the sink is removed when the token is reset or destroyed.
class LogSinkToken {
public:
    LogSinkToken() = default;
    explicit LogSinkToken(std::uint64_t id) : id_(id) {}
    LogSinkToken(LogSinkToken&& o) noexcept : id_(o.id_) { o.id_ = 0; }
    LogSinkToken& operator=(LogSinkToken&& o) noexcept;
    LogSinkToken(const LogSinkToken&) = delete;
    LogSinkToken& operator=(const LogSinkToken&) = delete;
    ~LogSinkToken() { Reset(); }
    void Reset();
    bool Active() const { return id_ != 0; }

private:
    std::uint64_t id_ = 0;
};

class Log {
public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Adds a sink; keep the token for as long as the sink must receive messages.
    [[nodiscard]] static LogSinkToken AddSink(LogSinkFn sink);

    // Standard error is a sink like the others, on by default.
    static void SetStderrEnabled(bool enabled);
    // Appends every message to a file (created if missing); an empty path closes it. Returns false
    // when the file cannot be opened.
    static bool SetLogFile(const std::string& path);

    // Warnings and errors always carry a stack trace for sinks; information lines only when this is on.
    static void SetStackTraceForInfo(bool enabled);
    static bool StackTraceForInfo();

    // Drops every sink and restores the defaults (standard error on, no file, no info traces).
    static void ResetForTests();

private:
    friend class LogSinkToken;
    static void RemoveSink(std::uint64_t id);
};

// Captures messages for assertions in tests; registered while it lives.
class LogCapture {
public:
    LogCapture();
    struct Entry {
        LogLevel level;
        std::string text;
    };
    const std::vector<Entry>& Entries() const { return entries_; }
    bool Contains(std::string_view fragment) const;
    bool Contains(LogLevel level, std::string_view fragment) const;
    std::size_t Count(LogLevel level) const;
    void Clear() { entries_.clear(); }

private:
    std::vector<Entry> entries_;
    LogSinkToken token_;
};

} // namespace eng
