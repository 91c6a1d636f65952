#pragma once
// The game's own helpers that work on UI elements (beside extension_methods.h).

#include <string>
#include <vector>

#include "platform/math/vector.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"

namespace Torvik::ExtensionMethods {

// `worldPos` projected to the screen by the main camera, then into `rect`'s local space as on a
// screen-overlay canvas (origin at the pivot, canvas units). (0, 0) without a main camera or `rect`.
eng::Vector2 ConvertWordPosToRectPos(eng::Vector3 worldPos, const eng::RectTransform* rect);

// Formats the first UI text on or below the button (inactive ones included) with `args`, using its
// own text as the format: "{0}" takes args[0], "{1,6}" right-aligns in 6 characters, "{1,-6}"
// left-aligns, "{{" and "}}" stand for braces. The arguments are texts, so a format specifier after
// ':' has nothing to act on and is ignored; callers format numbers before passing them. A text that
// is not a valid format for these arguments (a stray brace, an index past the end) is logged and
// left unchanged. Returns `button`.
eng::Button* SetFormattedText(eng::Button* button, const std::vector<std::string>& args);

} // namespace Torvik::ExtensionMethods
