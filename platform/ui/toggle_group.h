#pragma once
// Makes the toggles that name it exclusive: turning one on turns the others off. Without
// allowSwitchOff one of them always stays on (clicking the one that is on keeps it on).

#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"

namespace eng {

class Toggle;

class ToggleGroup final : public Behaviour {
public:
    // Turns the first toggle on when none is and switching off is not allowed.
    void Start() override;

    bool AllowSwitchOff() const { return allowSwitchOff_; }
    void SetAllowSwitchOff(bool allow) { allowSwitchOff_ = allow; }

    void RegisterToggle(Toggle& toggle);
    void UnregisterToggle(Toggle& toggle);
    // Turns every other toggle of the group off.
    void NotifyToggleOn(Toggle& toggle, bool notify = true);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool notify = true);

    template <class V>
    void VisitFields(V& v) {
        v("allowSwitchOff", allowSwitchOff_);
    }
    template <class V>
    void VisitFields(V& v) const {
        v("allowSwitchOff", allowSwitchOff_);
    }

private:
    std::vector<Toggle*> Live() const;

    bool allowSwitchOff_ = false;
    std::vector<Ref<Toggle>> toggles_;
};

} // namespace eng
