#pragma once
// Awaitable delays for start-up tasks. Both resume on the main thread from the world's routine pass.

#include "platform/core/routine.h"

namespace Torvik::TaskEx {

// Completes on the next step of the main loop.
eng::Task<> Yield();
// Completes once `seconds` of real time (independent of the time scale) have passed, checked once
// per frame; 0 or less completes on the next step.
eng::Task<> DelayInSeconds(double seconds);

} // namespace Torvik::TaskEx
