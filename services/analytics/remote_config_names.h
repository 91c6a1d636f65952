#pragma once
// The fixed texts of the remote configuration and of the infrastructure configuration: remote keys,
// the preference key of debug mode and the infrastructure's version.

#include <string_view>

namespace Infrastructure::RemoteConfigNames {

// Read on receipt of the remote configuration; both non-empty set the user property
// "<name>_variant" = variant.
inline constexpr std::string_view kAbTestName = "ab_test_name";
inline constexpr std::string_view kAbTestVariant = "ab_test_variant";
inline constexpr std::string_view kAbTestPropertySuffix = "_variant";

// Keys read by other services, with the defaults they pass.
inline constexpr std::string_view kAdBannerHeight = "ad_banner_height";
inline constexpr std::string_view kAdCross = "adcross";
inline constexpr std::string_view kNotifications = "notifications";
inline constexpr std::string_view kFpsCriticalThreshold = "fps_critical_threshold";

// Fetch retries: after a failure another fetch starts this long after (real time), until this many
// fetches have been made.
inline constexpr double kRetryDelaySeconds = 1.0;
inline constexpr int kMaxFetches = 10;

// Debug mode, an int in the local preferences: on when greater than 0.
inline constexpr std::string_view kDebugModeKey = "FoundationConfigs.DebugMode";

inline constexpr std::string_view kInfrastructureVersion = "19.6.2";

} // namespace Infrastructure::RemoteConfigNames
