#pragma once
// The command line of `orra`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace orra::app {

struct Options {
    bool headless = false;
    std::optional<std::int64_t> frames; // stop after this many frames
    std::optional<double> seconds;      // stop after this much time (game clock in fixed-delta runs)
    std::optional<double> fixedDt;      // deterministic frame delta in seconds
    std::string dataDir;                // empty: the XDG folders
    std::string resourcesDir;           // empty: found next to the executable
    std::uint64_t seed = 0;
    bool seedGiven = false;
    std::string logFile;
    std::string screenshot; // write a PNG of frame `screenshotFrame` here
    std::optional<std::int64_t> screenshotFrame;
    int screenshotWidth = 0; // 0: the surface size
    int screenshotHeight = 0;
    std::string view;        // a template to show under a turntable camera
    std::string simulation;  // behaviour file of the simulated native plug-in
    std::string inputScript; // timed pointer and key events (app/input_script.h)
    std::string recordInput; // where the run's pointer and key events are written as an input script
    bool help = false;
};

// Parses the arguments after the program name. A failure's message is the one-line error to print.
eng::ResultOf<Options> ParseOptions(const std::vector<std::string_view>& args);

std::string HelpText();

} // namespace orra::app
