#pragma once
// Button helpers. Given a null button they do nothing and return null.

#include <string>

#include "platform/ui/button.h"

namespace Torvik::ButtonEx {

// Adds a canvas group to the button's object when it has none, sets the group's alpha to the alpha
// of the button's normal colour (interactable) or of its disabled colour (not), then sets the
// button's interactable flag. The group fades the whole button, label included. Returns `button`.
eng::Button* SetInteractable(eng::Button* button, bool interactable);

// Puts `text` on the first UI text on the button's object or below it (inactive ones included), if
// there is one. Returns `button`.
eng::Button* SetText(eng::Button* button, std::string text);

} // namespace Torvik::ButtonEx
