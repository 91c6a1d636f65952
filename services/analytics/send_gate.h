#pragma once
// The one lock under which analytics events are built and sent, and the queue of crash reports
// that could not be sent at once. Internal to the analytics module.
//
// Lock order: the engine's log hub calls the crash hook with its own lock held, and a thread that
// holds this lock may log. So the hook never waits for this lock: it queues its report and only
// takes the lock when it is free (try_lock). Whoever holds the lock sends every queued report
// before releasing it and checks the queue again after releasing, so no report is left behind.
//
// Per thread:
//  - while a thread holds the lock, a report raised on it (a bad parameter list, a failing callback,
//    a failing send) is queued and sent after the event it interrupted, never into it;
//  - while a thread sends a report, a report raised on it is dropped (a failing send cannot feed
//    itself);
//  - a thread that already holds the lock and starts another event runs it at once (each event has
//    its own member list, so the two cannot mix) instead of dead-locking.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Infrastructure {

struct CrashReport {
    std::string type;
    std::string description;
    std::vector<std::string> callStack;
};

class SendGate {
public:
    // Reports waiting beyond this many are dropped (a thread logging in a tight loop cannot fill memory).
    static constexpr std::size_t kMaxPending = 1024;

    using ReportSender = void (*)(const CrashReport&);

    static SendGate& Instance();

    // Runs `send` under the lock (at once when this thread holds it already), then sends the reports
    // queued meanwhile and releases the lock.
    void Run(const std::function<void()>& send);
    // Queues the report, or drops it (see the header comment); sends the queue at once when the lock is free.
    void Submit(CrashReport report);
    // Sends whatever is queued if the lock is free (the flush loop calls this as a safety net).
    void DrainIfIdle();

    void SetReportSender(ReportSender sender) { sender_ = sender; }
    std::size_t DroppedCount() const;
    std::size_t PendingCount() const;
    // Forgets queued reports and the dropped count (the world's static reset).
    void Reset();

private:
    bool PopPending(CrashReport& out);
    bool HasPending() const;
    // With the lock held: sends the queue, releases the lock, and takes the lock again while reports
    // arrive and it is free.
    void DrainAndRelease();

    std::mutex lock_; // building and sending
    mutable std::mutex pendingMutex_;
    std::deque<CrashReport> pending_;
    std::size_t dropped_ = 0;
    ReportSender sender_ = nullptr;
};

} // namespace Infrastructure
