#include "platform/ui/toggle_group.h"

#include <algorithm>

#include "platform/ui/toggle.h"

namespace eng {

void ToggleGroup::Start() {
    std::vector<Toggle*> toggles = Live();
    if (!allowSwitchOff_ && !toggles.empty() && !AnyTogglesOn()) {
        toggles.front()->SetIsOn(true);
    }
}

void ToggleGroup::RegisterToggle(Toggle& toggle) {
    for (const Ref<Toggle>& t : toggles_) {
        if (t.Get() == &toggle) {
            return;
        }
    }
    toggles_.push_back(&toggle);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) {
    std::erase_if(toggles_, [&](const Ref<Toggle>& t) { return t.Get() == &toggle || !t; });
}

std::vector<Toggle*> ToggleGroup::Live() const {
    std::vector<Toggle*> out;
    for (const Ref<Toggle>& t : toggles_) {
        if (Toggle* p = t.Get(); p != nullptr && p->Alive()) {
            out.push_back(p);
        }
    }
    return out;
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool notify) {
    for (Toggle* t : Live()) {
        if (t != &toggle && t->IsOn()) {
            t->Set(false, notify);
        }
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    const std::vector<Toggle*> toggles = Live();
    return std::any_of(toggles.begin(), toggles.end(), [](const Toggle* t) { return t->IsOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out = Live();
    std::erase_if(out, [](const Toggle* t) { return !t->IsOn(); });
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    const bool allow = allowSwitchOff_;
    allowSwitchOff_ = true;
    for (Toggle* t : Live()) {
        t->Set(false, notify);
    }
    allowSwitchOff_ = allow;
}

} // namespace eng
