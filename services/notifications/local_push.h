#pragma once
// The configured recurring notifications (Config::Notifications(), or its remote copy "notifications"
// when that names more than 0 notifications): each time the application goes to the background every
// item with texts schedules its next text, rotated per item by a counter kept in the preferences
// ("LocalPush.Notif.<position>.Index"). A text is "Title|Message" itself or a localization key whose
// text is; anything else schedules nothing for that item. The counters are the player's to edit, so
// a negative one still picks a text (the remainder is taken non-negative).
// Also reports "notif_open" (title, delay) when the game was opened from a notification.
// Main thread only. Static state is reset between tests.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Infrastructure {

class LocalPush {
public:
    // Start-up phase 4: adds the load-completed listener below.
    static void Initialize();
    static void RegisterStartupHooks();

    // The load-completed listener: reports the opening notification, subscribes ScheduleNotifications
    // to MobileNotification::OnScheduleNotification (once per run), then reads the remote copy. A remote
    // text that is not valid JSON fails here, after the subscription (logged by the loader).
    static void OnLoadCompleted();

    static void ScheduleNotifications();

    // The preference key of item `position`'s counter.
    static std::string IndexKey(std::size_t position);
    // counter modulo count, in 0..count-1 for any counter (count > 0).
    static std::size_t TextIndex(std::int32_t counter, std::size_t count);
};

} // namespace Infrastructure
