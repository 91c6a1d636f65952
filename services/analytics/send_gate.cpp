#include "services/analytics/send_gate.h"

#include <utility>

namespace Infrastructure {

namespace {
// Whether this thread holds the lock, and whether it is sending a crash report.
thread_local bool tHolding = false;
thread_local bool tSendingReport = false;
} // namespace

SendGate& SendGate::Instance() {
    static SendGate* gate = new SendGate(); // never destroyed: threads may log during shutdown
    return *gate;
}

void SendGate::Run(const std::function<void()>& send) {
    if (tHolding) {
        send();
        return;
    }
    lock_.lock();
    tHolding = true;
    try {
        send();
    } catch (...) {
        DrainAndRelease();
        throw;
    }
    DrainAndRelease();
}

void SendGate::Submit(CrashReport report) {
    {
        std::lock_guard guard(pendingMutex_);
        if (tSendingReport || pending_.size() >= kMaxPending) {
            ++dropped_;
            return;
        }
        pending_.push_back(std::move(report));
    }
    if (tHolding) {
        return; // sent once the event this thread is building has gone
    }
    DrainIfIdle();
}

void SendGate::DrainIfIdle() {
    if (tHolding || !HasPending() || !lock_.try_lock()) {
        return; // whoever holds the lock sends the queue before and after releasing it
    }
    tHolding = true;
    DrainAndRelease();
}

void SendGate::DrainAndRelease() {
    for (;;) {
        CrashReport report;
        while (PopPending(report)) {
            tSendingReport = true;
            try {
                if (sender_ != nullptr) {
                    sender_(report);
                }
            } catch (...) {
                // The sender logs its own failures; nothing may escape into the log hub.
            }
            tSendingReport = false;
        }
        tHolding = false;
        lock_.unlock();
        // A report queued after the last pop, while this thread still held the lock, is ours to send.
        if (!HasPending() || !lock_.try_lock()) {
            return;
        }
        tHolding = true;
    }
}

bool SendGate::PopPending(CrashReport& out) {
    std::lock_guard guard(pendingMutex_);
    if (pending_.empty()) {
        return false;
    }
    out = std::move(pending_.front());
    pending_.pop_front();
    return true;
}

bool SendGate::HasPending() const {
    std::lock_guard guard(pendingMutex_);
    return !pending_.empty();
}

std::size_t SendGate::DroppedCount() const {
    std::lock_guard guard(pendingMutex_);
    return dropped_;
}

std::size_t SendGate::PendingCount() const {
    std::lock_guard guard(pendingMutex_);
    return pending_.size();
}

void SendGate::Reset() {
    std::lock_guard guard(pendingMutex_);
    pending_.clear();
    dropped_ = 0;
}

} // namespace Infrastructure
