#pragma once
// Local notifications: shown by the system after a delay, even when the game is closed.
//
// Contract for every implementation: one notification per id (scheduling an id again replaces the
// earlier one and restarts its delay); cancelling an unknown id does nothing; Pending lists what is
// scheduled and not cancelled, in the order of scheduling. Delays are seconds from the call; a
// negative or non-finite delay is taken as 0. Calls come from the main thread.
//
// The desktop shows nothing: it keeps the notifications in memory, logs each change
// ("[Notifications] ...") and never delivers, so they stay pending until cancelled. The null
// implementation (tests, headless runs) keeps them the same way without logging, and records every
// call.

#include <string>
#include <vector>

namespace eng {

struct LocalNotification {
    int id = 0;
    std::string title;
    std::string text;
    double delaySeconds = 0;
    bool operator==(const LocalNotification&) const = default;
};

class Notifications {
public:
    virtual ~Notifications() = default;
    virtual void Schedule(LocalNotification notification) = 0;
    virtual void Cancel(int id) = 0;
    virtual void CancelAll() = 0;
    virtual std::vector<LocalNotification> Pending() const = 0;
};

// The pending list both implementations keep; `log` decides whether changes are logged.
class InMemoryNotifications : public Notifications {
public:
    void Schedule(LocalNotification notification) override;
    void Cancel(int id) override;
    void CancelAll() override;
    std::vector<LocalNotification> Pending() const override { return pending_; }

protected:
    explicit InMemoryNotifications(bool log) : log_(log) {}

private:
    bool log_;
    std::vector<LocalNotification> pending_;
};

class DesktopNotifications final : public InMemoryNotifications {
public:
    DesktopNotifications() : InMemoryNotifications(true) {}
};

class RecordingNotifications final : public InMemoryNotifications {
public:
    struct Call {
        enum Kind { Schedule, Cancel, CancelAll } kind;
        LocalNotification notification; // Schedule: as scheduled (delay cleaned); Cancel: the id only
        bool operator==(const Call&) const = default;
    };
    RecordingNotifications() : InMemoryNotifications(false) {}
    void Schedule(LocalNotification notification) override;
    void Cancel(int id) override;
    void CancelAll() override;
    const std::vector<Call>& Calls() const { return calls_; }

private:
    std::vector<Call> calls_;
};

} // namespace eng
