#pragma once
// A selectable that raises onClick when clicked (pressed and released over it without dragging).

#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace eng {

class Button final : public Selectable, public IPointerClickHandler {
public:
    UiEvent<>& OnClick() { return onClick_; }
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
    template <class Self, class V>
    static void VisitAll(Self& self, V& v) {
        VisitSelectable(self, v);
        v("onClick", self.onClick_);
    }

    UiEvent<> onClick_;
};

} // namespace eng
