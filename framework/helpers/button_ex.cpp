#include "framework/helpers/button_ex.h"

#include <utility>

#include "platform/core/scene_object.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/text.h"

namespace Torvik::ButtonEx {

eng::Button* SetInteractable(eng::Button* button, bool interactable) {
    if (button == nullptr) {
        return nullptr;
    }
    eng::SceneObject& object = button->SceneObject();
    eng::CanvasGroup* group = object.GetComponent<eng::CanvasGroup>();
    if (group == nullptr) {
        group = object.AddComponent<eng::CanvasGroup>();
    }
    const eng::ColorBlock& colors = button->Colors();
    group->SetAlpha(interactable ? colors.normalColor.a : colors.disabledColor.a);
    button->SetInteractable(interactable);
    return button;
}

eng::Button* SetText(eng::Button* button, std::string text) {
    if (button == nullptr) {
        return nullptr;
    }
    if (eng::Text* label = button->SceneObject().GetComponentInChildren<eng::Text>(true)) {
        label->SetText(std::move(text));
    }
    return button;
}

} // namespace Torvik::ButtonEx
