#include "framework/motion/ui_show_hide_config.h"

#include <algorithm>

namespace Torvik {

const UiShowHideConfig::State* UiShowHideConfig::GetStateById(int id, const State* defaultState) {
    if (id <= 0) {
        return defaultState;
    }
    for (const State& state : Instance().configs) {
        if (state.id == id) {
            return &state;
        }
    }
    return defaultState;
}

void UiShowHideConfig::AssignIds() {
    int next = 0;
    for (const State& state : configs) {
        next = std::max(next, state.id);
    }
    for (State& state : configs) {
        if (state.id <= 0) {
            state.id = ++next;
        }
    }
}

} // namespace Torvik
