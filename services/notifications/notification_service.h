#pragma once
// The platform's local-notification service as the game uses it: one channel, notifications handed
// over with a fire time in local wall-clock time, everything cancelled at once, and the payload of the
// notification that opened the application. On a phone and on the desktop alike it is reached
// through the native plug-in (class NotificationNames::kClassName); without that class the null
// service keeps nothing and answers nothing, so the game goes on without notifications.
//
// Contracts for every implementation:
//   - RegisterChannel may be called again; the last channel with an id is the one used.
//   - Schedule never refuses here: the delay rule (MobileNotification) is applied before it.
//   - CancelAll removes the scheduled notifications and those already displayed.
//   - OpeningPayload answers the same text for the whole run; none when the application was not
//     opened from a notification (or the payload was empty).
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/data/fields.h"

namespace Infrastructure {

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    std::string importance;
    bool canBypassDnd = false;
    bool canShowBadge = false;
    bool enableLights = false;
    bool enableVibration = false;
    std::string lockScreenVisibility;
    ENG_FIELDS(id, name, description, importance, canBypassDnd, canShowBadge, enableLights, enableVibration,
               lockScreenVisibility)
};

// No small icon: the platform shows the application's own.
struct PlatformNotification {
    std::string title;
    std::string text;
    std::string fireTime; // local wall-clock time, "YYYY-MM-DDTHH:MM:SS"
    std::string largeIcon;
    std::string payload; // JSON of MobileNotification::UserData
    std::string channel;
    ENG_FIELDS(title, text, fireTime, largeIcon, payload, channel)
};

class NotificationService {
public:
    virtual ~NotificationService() = default;
    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    virtual void Schedule(const PlatformNotification& notification) = 0;
    virtual void CancelAll() = 0;
    virtual std::optional<std::string> OpeningPayload() = 0;
};

class NullNotificationService final : public NotificationService {
public:
    void RegisterChannel(const NotificationChannel&) override {}
    void Schedule(const PlatformNotification&) override {}
    void CancelAll() override {}
    std::optional<std::string> OpeningPayload() override { return std::nullopt; }
};

// The plug-in's service when NativePlugin::Current() has the class; otherwise one warning and the null
// service. A call that throws is logged and treated as answering nothing.
std::unique_ptr<NotificationService> OpenNotificationService();

} // namespace Infrastructure
