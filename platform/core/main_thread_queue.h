#pragma once
// Carries callbacks from other threads (the native plug-in, HTTP) to the main thread.
// Drained once per frame: the pending list is swapped out under the lock and run outside it; this
// repeats until nothing is pending, so actions queued by actions run in the same drain.

#include <functional>
#include <mutex>
#include <vector>

namespace eng {

class MainThreadQueue {
public:
    // Any thread.
    void Post(std::function<void()> action);
    // Main thread. Returns the number of actions run. An action that throws is logged; the rest run.
    std::size_t Drain();
    std::size_t PendingCount() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

} // namespace eng
