#include "platform/core/main_thread_queue.h"

#include <exception>
#include <string>

#include "platform/base/log.h"

namespace eng {

void MainThreadQueue::Post(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(action));
}

std::size_t MainThreadQueue::Drain() {
    std::size_t ran = 0;
    std::vector<std::function<void()>> batch;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) {
                break;
            }
            batch.swap(pending_);
        }
        for (auto& action : batch) {
            try {
                action();
            } catch (const std::exception& e) {
                Log::Error(std::string("Exception in a queued main-thread action: ") + e.what());
            } catch (...) {
                Log::Error("Exception in a queued main-thread action");
            }
            ++ran;
        }
        batch.clear();
    }
    return ran;
}

std::size_t MainThreadQueue::PendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

void MainThreadQueue::Clear() {
    std::vector<std::function<void()>> drop;
    std::lock_guard lock(mutex_);
    drop.swap(pending_);
}

} // namespace eng
