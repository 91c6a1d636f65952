#pragma once
// An on/off switch. Clicking flips it; the checkmark graphic is shown only while it is on.

#include "platform/ui/selectable.h"
#include "platform/ui/toggle_group.h"
#include "platform/ui/ui_event.h"

namespace eng {

class Toggle final : public Selectable, public IPointerClickHandler {
public:
    void OnEnable() override;
    void OnDisable() override;

    bool isOn() const { return isOn_; }
    // Raises onValueChanged when the value changes.
    void SetIsOn(bool on) { Set(on, true); }
    // Changes the value (and the checkmark, and the group) without raising onValueChanged.
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }
    UiEvent<bool>& onValueChanged() { return onValueChanged_; }

    Graphic* graphic() const { return graphic_.get(); }
    void SetGraphic(Graphic* graphic);
    ToggleGroup* group() const { return group_.get(); }
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& data) override;

    template <class V>
    void VisitFields(V& v) {
        VisitAll(*this, v);
    }
    template <class V>
    void VisitFields(V& v) const {
        VisitAll(*this, v);
    }

private:
    friend class ToggleGroup;
    template <class Self, class V>
    static void VisitAll(Self& self, V& v) {
        VisitSelectable(self, v);
        v("isOn", self.isOn_);
        v("graphic", self.graphic_);
        v("group", self.group_);
        v("onValueChanged", self.onValueChanged_);
    }
    void Set(bool on, bool notify);
    void ShowCheckmark();

    bool isOn_ = true;
    Ref<Graphic> graphic_;
    Ref<ToggleGroup> group_;
    UiEvent<bool> onValueChanged_;
};

} // namespace eng
