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

    bool IsOn() const { return isOn_; }
    // Raises onValueChanged when the value changes.
    void SetIsOn(bool on) { Set(on, true); }
    // Changes the value (and the checkmark, and the group) without raising onValueChanged.
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }
    UiEvent<bool>& OnValueChanged() { return onValueChanged_; }

    eng::Graphic* Graphic() const { return graphic_.Get(); }
    void SetGraphic(eng::Graphic* graphic);
    ToggleGroup* Group() const { return group_.Get(); }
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
    Ref<eng::Graphic> graphic_;
    Ref<ToggleGroup> group_;
    UiEvent<bool> onValueChanged_;
};

} // namespace eng
