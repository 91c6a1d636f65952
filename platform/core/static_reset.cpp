#include "platform/core/static_reset.h"

#include <utility>
#include <vector>

namespace eng {

namespace {
std::vector<std::function<void()>>& StaticResets() {
    static std::vector<std::function<void()>> resets; // main thread only
    return resets;
}
} // namespace

void RegisterStaticReset(std::function<void()> reset) {
    StaticResets().push_back(std::move(reset));
}

void ResetStatics() {
    for (auto& r : StaticResets()) {
        r();
    }
}

} // namespace eng
