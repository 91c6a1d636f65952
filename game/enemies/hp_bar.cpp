#include "game/enemies/hp_bar.h"

namespace Orra {

void HPBar::OnValueChange(float newValue) {
    if (newValue != value) {
        value = newValue;
        UpdateVisual();
    }
}

void HPBar::UpdateVisual() {}

} // namespace Orra
