#pragma once
// The fixed texts of the analytics pipeline: event and parameter names that the analytics services
// behind the plug-in receive, service names, and the log lines others search for. Changing one
// changes what the dashboards see.

#include <string_view>

namespace Infrastructure::AnalyticsNames {

// Service names handed to the plug-in, in this order.
inline constexpr std::string_view kFirebase = "firebase";
inline constexpr std::string_view kYandex = "yandex";
inline constexpr std::string_view kAppsflyer = "appsflyer";
inline constexpr std::string_view kTenjin = "tenjin";

// Events.
inline constexpr std::string_view kLevelStart = "level_start";
inline constexpr std::string_view kLevelEnd = "level_end";
inline constexpr std::string_view kEarnVirtualCurrency = "earn_virtual_currency";
inline constexpr std::string_view kSpendVirtualCurrency = "spend_virtual_currency";
inline constexpr std::string_view kCrashEvent = "orra_error";
inline constexpr std::string_view kAdCrossShow = "ad_cross_show";
inline constexpr std::string_view kAdCrossClick = "ad_cross_click";
inline constexpr std::string_view kRateUs = "rate_us";

// Parameters.
inline constexpr std::string_view kSessionNumber = "session_number";
inline constexpr std::string_view kSessionTime = "session_time";
inline constexpr std::string_view kInternet = "internet";
inline constexpr std::string_view kOnline = "Online";
inline constexpr std::string_view kOffline = "Offline";
inline constexpr std::string_view kCurrency = "currency";
inline constexpr std::string_view kValue = "value";
inline constexpr std::string_view kItemCategory = "item_category";
inline constexpr std::string_view kCrossId = "id";
inline constexpr std::string_view kRateResult = "rate_result";
inline constexpr std::string_view kCrashType = "type";
inline constexpr std::string_view kCrashDescription = "description";
inline constexpr std::string_view kCrashStackPrefix = "stack"; // "stack0", "stack1", ...
inline constexpr std::string_view kCrashTypeException = "exception";
inline constexpr std::string_view kCrashTypeWarning = "warning";

// User properties set by postload step 80.
inline constexpr std::string_view kMarketProperty = "market";
inline constexpr std::string_view kMarketValue = "google";
inline constexpr std::string_view kAppTypeProperty = "app_type";
inline constexpr std::string_view kAppTypeValue = "standard";

// Log lines.
inline constexpr std::string_view kLogPrefix = "[Analytics]";
inline constexpr std::string_view kParamsNotPaired = "Params must contain pair of Key-Value!";

// Loader steps.
inline constexpr int kPreloadFetchOrder = 10;
inline constexpr int kPostloadUserPropertiesOrder = 80;
inline constexpr double kRemoteConfigWaitSeconds = 3.0; // game time

} // namespace Infrastructure::AnalyticsNames
