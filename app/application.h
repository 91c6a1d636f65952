#pragma once
// The application: chooses the back ends, runs the four start-up phases, loads the start scene and
// runs frames until the game quits, a frame or time budget is spent, or SIGINT/SIGTERM arrives. The
// quit path (quit hooks, saves) runs in every one of these cases.

#include "app/options.h"

namespace orra::app {

// Returns the process exit code.
int RunApplication(const Options& options);

// Registers the start-up hooks of every layer (explicit calls: nothing registers itself).
void RegisterStartupHooks();

// Registers the template components and asset loaders of every module.
void RegisterComponents();

} // namespace orra::app
