#pragma once
// Paces the main loop to the target frame rate. Frame ends fall on a grid of deadlines one period
// apart (the previous deadline plus the period, never "now plus what is left"), so waiting does not
// drift and the average rate is the target whatever the sleep's overshoot. A frame that ends after
// its deadline is followed at once; one that ends a whole period or more behind gives up the lost
// frames and restarts the grid from its end instead of running them back to back. A back end whose
// swap waits for vsync therefore costs no extra wait: its frames end on or just after their deadlines.
//
// Pure: times are seconds on one monotonic clock, given by the caller.

namespace orra::app {

class FramePacer {
public:
    // The rate the loop runs at when the game sets none (a target of 0 or less).
    static constexpr int kDefaultFrameRate = 60;

    // Seconds per frame for a target rate in frames per second.
    static double Period(int targetFrameRate);

    struct Wait {
        double until = 0;            // sleep until this time; at or before the frame's end: no sleep
        bool resynchronised = false; // the frame ended a period or more late: the grid restarts there
    };

    // The first frame starts at `start`.
    explicit FramePacer(double start) : deadline_(start) {}

    // For the frame that ended at `now`, run at `period` seconds per frame (> 0).
    Wait AfterFrame(double now, double period);

private:
    double deadline_; // the end of the previous frame's slot
};

} // namespace orra::app
