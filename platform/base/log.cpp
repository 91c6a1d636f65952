#include "platform/base/log.h"

#include <cstdio>
#include <execinfo.h>
#include <mutex>
#include <vector>

namespace eng {

namespace {

struct SinkEntry {
    std::uint64_t id;
    LogSinkFn fn;
};

struct Hub {
    std::mutex mutex;
    std::vector<SinkEntry> sinks;
    std::uint64_t nextId = 1;
    bool stderrEnabled = true;
    bool infoTraces = false;
    std::FILE* file = nullptr;
};

Hub& TheHub() {
    static Hub* hub = new Hub(); // never destroyed: logging may happen during static destruction
    return *hub;
}

thread_local bool tInsideDispatch = false;

std::string CaptureStackTrace() {
    void* frames[32];
    int n = backtrace(frames, 32);
    std::string out;
    char** symbols = backtrace_symbols(frames, n);
    if (symbols == nullptr) {
        return out;
    }
    // Skip this function and the hub's own frames.
    for (int i = 3; i < n; ++i) {
        out += "  at ";
        out += symbols[i];
        out += '\n';
    }
    std::free(symbols);
    return out;
}

void WriteLine(std::FILE* f, LogLevel level, std::string_view text, std::string_view trace) {
    std::fprintf(f, "%.*s %.*s\n", static_cast<int>(LogLevelName(level).size()), LogLevelName(level).data(),
                 static_cast<int>(text.size()), text.data());
    if (!trace.empty()) {
        std::fprintf(f, "%.*s", static_cast<int>(trace.size()), trace.data());
    }
    std::fflush(f);
}

} // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "[info]";
    case LogLevel::Warning:
        return "[warning]";
    case LogLevel::Error:
        return "[error]";
    }
    return "[?]";
}

LogSinkToken& LogSinkToken::operator=(LogSinkToken&& o) noexcept {
    if (this != &o) {
        Reset();
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

void LogSinkToken::Reset() {
    if (id_ != 0) {
        Log::RemoveSink(id_);
        id_ = 0;
    }
}

void Log::Write(LogLevel level, std::string_view text) {
    Hub& hub = TheHub();
    if (tInsideDispatch) {
        // A sink logged while handling a message: never re-enter the hub.
        WriteLine(stderr, level, text, {});
        return;
    }
    std::lock_guard lock(hub.mutex);
    tInsideDispatch = true;
    std::string trace;
    if (level != LogLevel::Info || hub.infoTraces) {
        trace = CaptureStackTrace();
    }
    // Standard error shows traces for information lines only when asked; warnings and errors
    // keep the console readable without them, sinks get them.
    if (hub.stderrEnabled) {
        WriteLine(stderr, level, text, level == LogLevel::Info ? std::string_view(trace) : std::string_view());
    }
    if (hub.file != nullptr) {
        WriteLine(hub.file, level, text, level == LogLevel::Info ? std::string_view(trace) : std::string_view());
    }
    LogMessage msg{level, text, trace};
    // Index loop: a sink may not add or remove sinks (that would need the lock), so the list is stable.
    for (const SinkEntry& s : hub.sinks) {
        try {
            s.fn(msg);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[error] log sink threw: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "[error] log sink threw\n");
        }
    }
    tInsideDispatch = false;
}

LogSinkToken Log::AddSink(LogSinkFn sink) {
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    std::uint64_t id = hub.nextId++;
    hub.sinks.push_back({id, std::move(sink)});
    return LogSinkToken(id);
}

void Log::RemoveSink(std::uint64_t id) {
    Hub& hub = TheHub();
    if (tInsideDispatch) {
        // Removing from inside a sink would dead-lock on the hub's lock; a sink's token must not
        // die inside its own callback.
        std::fprintf(stderr, "[error] log sink removed from inside a log callback; ignored\n");
        return;
    }
    std::lock_guard lock(hub.mutex);
    std::erase_if(hub.sinks, [id](const SinkEntry& s) { return s.id == id; });
}

void Log::SetStderrEnabled(bool enabled) {
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    hub.stderrEnabled = enabled;
}

bool Log::SetLogFile(const std::string& path) {
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    if (hub.file != nullptr) {
        std::fclose(hub.file);
        hub.file = nullptr;
    }
    if (path.empty()) {
        return true;
    }
    hub.file = std::fopen(path.c_str(), "a");
    return hub.file != nullptr;
}

void Log::SetStackTraceForInfo(bool enabled) {
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    hub.infoTraces = enabled;
}

bool Log::StackTraceForInfo() {
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    return hub.infoTraces;
}

void Log::ResetForTests() {
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    hub.sinks.clear();
    hub.stderrEnabled = true;
    hub.infoTraces = false;
    if (hub.file != nullptr) {
        std::fclose(hub.file);
        hub.file = nullptr;
    }
}

LogCapture::LogCapture() {
    token_ = Log::AddSink([this](const LogMessage& m) { entries_.push_back({m.level, std::string(m.text)}); });
}

bool LogCapture::Contains(std::string_view fragment) const {
    for (const Entry& e : entries_) {
        if (e.text.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    for (const Entry& e : entries_) {
        if (e.level == level && e.text.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::size_t LogCapture::Count(LogLevel level) const {
    std::size_t n = 0;
    for (const Entry& e : entries_) {
        n += e.level == level ? 1 : 0;
    }
    return n;
}

} // namespace eng
