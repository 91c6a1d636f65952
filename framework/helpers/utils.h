#pragma once
// Stop watches over the three clocks, and time formatting for counters and countdowns.

#include <string>

namespace Torvik::Utils {

// Reads each clock relative to the reading at which the watch shows 0: created with a delay d it
// reads -d and reaches 0 after d seconds. Seconds, in double so long sessions keep their precision.
struct StopWatch {
    double counter = 0;         // game clock
    double unscaledCounter = 0; // unscaled clock
    double realtimeCounter = 0; // real time since start-up

    static StopWatch Create(double delay = 0);
    void Reset(double delay = 0);
    double Timer() const;
    double UnscaledTimer() const;
    double RealtimeTimer() const;
};

// "mm:ss" below one hour, "hh:mm:ss" from one hour on, with 1 to 3 decimals on the seconds when
// asked (any other count means none). The total is rounded to that precision (halves away from
// zero) before it is split, so 59.6 s with no decimals reads "01:00". Negative times get a leading
// "-" in front of the formatted magnitude.
std::string TimeToString(double time, int decimals = 0);

} // namespace Torvik::Utils
