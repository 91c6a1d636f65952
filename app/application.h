#pragma once
// The application: configures the process, registers every module, creates the back ends, runs the
// four start-up phases around loading the start scene and runs frames until the game quits, a frame
// or time budget is spent, or SIGINT/SIGTERM arrives. The quit path (quit hooks, saves) runs in every
// one of these cases. Frames are paced to the game's target frame rate on every back end (a window's
// vsync included); fixed-delta runs go as fast as they can.

#include "app/options.h"

namespace orra::app {

// Returns the process exit code.
int RunApplication(const Options& options);

} // namespace orra::app
