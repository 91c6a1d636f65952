#pragma once
// The framework's thin layer over the platform's local notifications: one channel, scheduling with a
// minimum delay, and OnScheduleNotification, raised once each time the application goes to the
// background, for every listener to schedule its notifications (LocalPush, the daily reward).
//
// Lives on the persistent object "MobileNotification". When it first runs it reads the payload of
// the notification that opened the application, cancels every notification of the application and
// registers the channel. Going to the background (pause, or loss of focus on the desktop) and
// quitting schedule; returning (resume, or focus regained) cancels all notifications and lets the
// next stay in the background schedule again. Once the world's quit has been requested nothing is
// scheduled any more but the quit itself, so a wipe made after the quit (Profile::Reset) is never
// written back.
// Main thread only. Static state is reset between tests.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/data/fields.h"
#include "services/notifications/notification_names.h"
#include "services/notifications/notification_service.h"

namespace Infrastructure {

class MobileNotification : public eng::Behaviour {
public:
    static constexpr int minDelay = NotificationNames::kMinDelaySeconds;

    // The payload of each notification, as JSON.
    struct UserData {
        std::int32_t delayTime = 0; // seconds it was scheduled with
        std::string title;
        std::string body;
        ENG_FIELDS(delayTime, title, body)
        bool operator==(const UserData&) const = default;
    };

    // Start-up phase 4: creates the persistent object unless one exists.
    static MobileNotification* Initialize();
    static void RegisterStartupHooks();

    // Splits `text` ("Title|Message") at the first two bars: schedules only when both the title and
    // the message are non-empty; pieces after the second bar are ignored. Nothing for an empty text.
    static void SendNotification(int delaySeconds, std::string_view text, std::string_view largeIcon);
    // Below minDelay seconds nothing is scheduled; otherwise fires at local time + delaySeconds.
    static void SendNotification(int delaySeconds, const std::string& title, const std::string& message,
                                 const std::string& largeIcon);

    static eng::Event<>& OnScheduleNotification();
    // Notifications have been scheduled for the current stay in the background.
    static bool LocalPushScheduled();
    // The payload of the notification that opened the application; none when it was not (or the
    // payload did not parse).
    static const std::optional<UserData>& ReceivedUserData();

    // The console command "game notif (delayInSeconds)": (class word, method word, help, action).
    using CommandRegistrar =
        std::function<void(std::string_view, std::string_view, std::string_view, std::function<void(int)>)>;
    static void RegisterConsoleCommands(const CommandRegistrar& registrar);
    // Passes a text without a bar on purpose, so it checks the delay rule and schedules nothing.
    static void TestNotif(int delaySeconds);

    // Local wall-clock `now` moved on by `delaySeconds`, as "YYYY-MM-DDTHH:MM:SS". The wall clock moves
    // by the delay, so across a daylight-saving change the real wait is an hour shorter or longer, as
    // the phone's service counts it.
    static std::string FireTimeText(const std::tm& localNow, int delaySeconds);
    // The local time used for fire times; tests replace it (empty: the system clock).
    static void SetLocalClock(std::function<std::tm()> clock);

    // The service in use; opened when the object first runs, else on first use.
    static NotificationService& Service();

    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;

private:
    static void Background();
    static void Return();
};

} // namespace Infrastructure
