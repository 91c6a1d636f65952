#include "text/language_switch.h"

#include "platform/core/scene_object.h"
#include "text/local_kit.h"

namespace Torvik {

void LanguageSwitchButton::Awake() {
    if (!button) {
        button = SceneObject().GetComponent<eng::Button>();
    }
    if (eng::Button* b = button.Get()) {
        click_ = b->OnClick().Subscribe([this] { Next(); });
    }
}

void LanguageSwitchButton::Next() const {
    if (languageCount <= 1) {
        return;
    }
    // A saved index outside the range (a file with fewer columns than before) starts over at 0.
    const int current = LocalKit::LanguageIndex();
    const int next = current >= 0 && current < languageCount - 1 ? current + 1 : 0;
    LocalKit::SetLanguageIndex(next, false);
}

} // namespace Torvik
