#pragma once
// Process-wide state that has to start from nothing in every test (caches, installed hooks, stored
// records of higher layers) registers a function that restores its defaults, once, usually on first
// use. `ResetStatics` runs every registered function in registration order; the test fixture calls
// it (through `World::ResetStatics`) before each test builds its world. Main thread only.
//
// A file that needs nothing else of the world includes this header rather than world.h.

#include <functional>

namespace eng {

void RegisterStaticReset(std::function<void()> reset);
void ResetStatics();

} // namespace eng
