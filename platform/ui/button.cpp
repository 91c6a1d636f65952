#include "platform/ui/button.h"

namespace eng {

void Button::OnPointerClick(PointerEventData& data) {
    if (!IsInteractable()) {
        return;
    }
    data.Use();
    onClick_.Invoke();
}

} // namespace eng
