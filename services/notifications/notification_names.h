#pragma once
// The fixed texts of local notifications: the plug-in's class and calls, the channel, preference keys,
// the analytics event and its parameters, and the log lines others search for. Changing one changes
// what the phone's notification service, stored preferences or the dashboards see.

#include <cstddef>
#include <string_view>

namespace Infrastructure::NotificationNames {

// The plug-in's notification service, created by class name (not a getter of the main object, so the
// bridge's own services are unaffected), and its calls. Arguments and answers are texts; the channel
// and the notification travel as one JSON object each.
inline constexpr std::string_view kClassName = "com.quendal.nimbet.Notifications";
inline constexpr std::string_view kOpeningPayload = "getOpeningPayload"; // () -> payload text or none
inline constexpr std::string_view kCancelAll = "cancelAll";              // scheduled and displayed
inline constexpr std::string_view kRegisterChannel = "registerChannel";  // (channel JSON)
inline constexpr std::string_view kSchedule = "schedule";                // (notification JSON)

// The channel; its identifier and name are the application's package identifier and product name.
inline constexpr std::string_view kChannelDescription = "Generic notifications";
inline constexpr std::string_view kImportanceHigh = "high";
inline constexpr std::string_view kVisibilityPrivate = "private";

// The persistent object and the separator of a notification text ("Title|Message").
inline constexpr std::string_view kObjectName = "MobileNotification";
inline constexpr char kTextSeparator = '|';
inline constexpr int kMinDelaySeconds = 10;
inline constexpr std::string_view kIcon = "app_icon";

// Text rotation counter of configured item i: kIndexKeyPrefix + i + kIndexKeySuffix.
inline constexpr std::string_view kIndexKeyPrefix = "LocalPush.Notif.";
inline constexpr std::string_view kIndexKeySuffix = ".Index";

// Analytics when the game was opened from a notification.
inline constexpr std::string_view kOpenEvent = "notif_open";
inline constexpr std::string_view kOpenTitle = "title";
inline constexpr std::string_view kOpenDelay = "delay";

// The remote copy of the configured notifications is read only from this many characters on.
inline constexpr std::size_t kMinRemoteLength = 5;

// The debug console's test command.
inline constexpr std::string_view kConsoleClass = "game";
inline constexpr std::string_view kConsoleMethod = "notif";
inline constexpr std::string_view kConsoleHelp = "(delayInSeconds) : Test local notification system";
inline constexpr std::string_view kTestText = "This is a test!";

// Log lines. Failures are logged as kLogPrefix + the text + the reason.
inline constexpr std::string_view kLogPrefix = "[LocalPush] ";
inline constexpr std::string_view kBadPayload = "The opening notification's payload is unreadable: ";
inline constexpr std::string_view kBadRemote = "The remote notifications are unreadable: ";
inline constexpr std::string_view kNoService = "no notification service; nothing will be scheduled";
inline constexpr std::string_view kScheduledFormat = "[LocalPush] Scheduled notification delay {0}:{1}|{2}";
inline constexpr std::string_view kDelayTooShortFormat = "Delay must be greater that {0} !";
inline constexpr std::string_view kInitialized = "[LocalPush] Initialized Notifications.";
inline constexpr std::string_view kRemoteReceived = "[LocalPush] Remote config -> notifications received! ";

} // namespace Infrastructure::NotificationNames
