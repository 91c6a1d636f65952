#include "platform/device/notifications.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"

namespace eng {

namespace {

constexpr const char* kLogPrefix = "[Notifications] ";

double CleanDelay(double seconds) {
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

} // namespace

void InMemoryNotifications::Schedule(LocalNotification notification) {
    notification.delaySeconds = CleanDelay(notification.delaySeconds);
    std::erase_if(pending_, [&](const LocalNotification& n) { return n.id == notification.id; });
    if (log_) {
        Log::Info(std::string(kLogPrefix) + "scheduled " + std::to_string(notification.id) + " in " +
                  std::to_string(notification.delaySeconds) + " s: " + notification.title + " / " + notification.text);
    }
    pending_.push_back(std::move(notification));
}

void InMemoryNotifications::Cancel(int id) {
    const std::size_t removed = std::erase_if(pending_, [&](const LocalNotification& n) { return n.id == id; });
    if (log_ && removed > 0) {
        Log::Info(std::string(kLogPrefix) + "cancelled " + std::to_string(id));
    }
}

void InMemoryNotifications::CancelAll() {
    if (log_ && !pending_.empty()) {
        Log::Info(std::string(kLogPrefix) + "cancelled all (" + std::to_string(pending_.size()) + ")");
    }
    pending_.clear();
}

void RecordingNotifications::Schedule(LocalNotification notification) {
    notification.delaySeconds = CleanDelay(notification.delaySeconds);
    calls_.push_back({Call::Schedule, notification});
    InMemoryNotifications::Schedule(std::move(notification));
}

void RecordingNotifications::Cancel(int id) {
    calls_.push_back({Call::Cancel, LocalNotification{.id = id}});
    InMemoryNotifications::Cancel(id);
}

void RecordingNotifications::CancelAll() {
    calls_.push_back({Call::CancelAll, {}});
    InMemoryNotifications::CancelAll();
}

} // namespace eng
