#pragma once
// What the HTTP client writes to the log, with credentials kept out of it.
//
// Header values whose names are Authorization, Proxy-Authorization, Cookie or Set-Cookie, or
// contain "token", "key", "secret" or "password" (any case), read "***"; so do query values with
// such names and the user information of an address. Bodies are capped at kMaxLoggedBody bytes with
// a "… (N bytes)" marker; a body that is not text (NUL or other control bytes, or invalid UTF-8) is
// not logged at all.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Torvik::HttpLog {

using Headers = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::size_t kMaxLoggedBody = 4096;
inline constexpr std::string_view kMask = "***";

bool IsSensitiveName(std::string_view name);
Headers MaskHeaders(const Headers& headers);
std::string MaskUrl(std::string_view url);
bool LooksLikeText(std::string_view body);
// The body as it may appear in the log: capped text, or empty for binary bodies.
std::string LoggedBody(std::string_view body);

} // namespace Torvik::HttpLog
