#include "framework/helpers/utils.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/core/time.h"

namespace Torvik::Utils {

StopWatch StopWatch::Create(double delay) {
    StopWatch w;
    w.Reset(delay);
    return w;
}

void StopWatch::Reset(double delay) {
    counter = eng::Time::GetTime() + delay;
    unscaledCounter = eng::Time::UnscaledTime() + delay;
    realtimeCounter = eng::Time::RealtimeSinceStartup() + delay;
}

double StopWatch::Timer() const {
    return eng::Time::GetTime() - counter;
}
double StopWatch::UnscaledTimer() const {
    return eng::Time::UnscaledTime() - unscaledCounter;
}
double StopWatch::RealtimeTimer() const {
    return eng::Time::RealtimeSinceStartup() - realtimeCounter;
}

std::string TimeToString(double time, int decimals) {
    if (decimals < 1 || decimals > 3) {
        decimals = 0;
    }
    if (!std::isfinite(time)) {
        return decimals == 0 ? "00:00" : "00:00." + std::string(static_cast<std::size_t>(decimals), '0');
    }
    if (time < 0) {
        const std::string magnitude = TimeToString(-time, decimals);
        const std::string zero = TimeToString(0.0, decimals);
        return magnitude == zero ? zero : "-" + magnitude;
    }
    std::int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) {
        scale *= 10;
    }
    // Whole units of the requested precision; splitting this total cannot produce a 60 anywhere.
    const auto units = static_cast<std::int64_t>(std::llround(time * static_cast<double>(scale)));
    const std::int64_t whole = units / scale;
    const std::int64_t fraction = units % scale;
    const std::int64_t hours = whole / 3600;
    const std::int64_t minutes = (whole % 3600) / 60;
    const std::int64_t seconds = whole % 60;

    char buffer[64];
    std::string secondsText;
    if (decimals > 0) {
        std::snprintf(buffer, sizeof buffer, "%02lld.%0*lld", static_cast<long long>(seconds), decimals,
                      static_cast<long long>(fraction));
    } else {
        std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(seconds));
    }
    secondsText = buffer;
    if (hours > 0) {
        std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:", static_cast<long long>(hours),
                      static_cast<long long>(minutes));
    } else {
        std::snprintf(buffer, sizeof buffer, "%02lld:", static_cast<long long>(minutes));
    }
    return buffer + secondsText;
}

} // namespace Torvik::Utils
