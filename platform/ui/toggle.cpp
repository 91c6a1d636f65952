#include "platform/ui/toggle.h"

namespace eng {

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = group_.Get()) {
        g->RegisterToggle(*this);
    }
    ShowCheckmark();
}

void Toggle::OnDisable() {
    if (ToggleGroup* g = group_.Get()) {
        g->UnregisterToggle(*this);
    }
    Selectable::OnDisable();
}

void Toggle::SetGraphic(eng::Graphic* graphic) {
    graphic_ = graphic;
    ShowCheckmark();
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = group_.Get()) {
        old->UnregisterToggle(*this);
    }
    group_ = group;
    if (group != nullptr && IsActiveAndEnabled()) {
        group->RegisterToggle(*this);
        if (isOn_) {
            group->NotifyToggleOn(*this);
        }
    }
}

void Toggle::OnPointerClick(PointerEventData& data) {
    if (!IsInteractable()) {
        return;
    }
    data.Use();
    SetIsOn(!isOn_);
}

void Toggle::Set(bool on, bool notify) {
    if (on == isOn_) {
        return;
    }
    isOn_ = on;
    ToggleGroup* g = group_.Get();
    if (g != nullptr && g->IsActiveAndEnabled() && IsActiveAndEnabled()) {
        // The last toggle that is on stays on unless the group allows none.
        if (!isOn_ && !g->AllowSwitchOff() && !g->AnyTogglesOn()) {
            isOn_ = true;
        }
        if (isOn_) {
            g->NotifyToggleOn(*this, notify);
        }
    }
    ShowCheckmark();
    if (notify && isOn_ == on) {
        onValueChanged_.Invoke(isOn_);
    }
}

void Toggle::ShowCheckmark() {
    if (eng::Graphic* g = graphic_.Get()) {
        g->SetEnabled(isOn_);
    }
}

} // namespace eng
