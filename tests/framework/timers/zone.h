#pragma once
// The process's time zone (TZ) set for one test and restored afterwards, so that local-time results do
// not depend on the machine. POSIX zone strings carry their own rules and need no zone database.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace Torvik::testing {

// Two hours east of UTC all year.
inline constexpr const char* kFixedZone = "XYZ-2";
// Central European rules: UTC+1, daylight saving UTC+2 from the last Sunday of March 01:00 UTC to the
// last Sunday of October 01:00 UTC.
inline constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            previous_ = old;
        }
        Set(zone);
    }
    ~ScopedZone() {
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

    static void Set(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

private:
    std::optional<std::string> previous_;
};

} // namespace Torvik::testing
