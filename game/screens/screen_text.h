#pragma once
// Texts the screens' code writes: a key of the localization kit (resources/LocalKit) and the arguments
// its string is composite-formatted with. On a label carrying a LocalTextUi the text follows later
// language changes; on a bare label it is the key's string of the current language, written once.
// Main thread only.

#include <string>
#include <vector>

#include "framework/helpers/composite_format.h"

namespace eng {
class Text;
} // namespace eng

namespace Orra {

struct ScreenText {
    std::string key;
    std::vector<Torvik::FormatArg> args; // none: the string is shown as it is, braces included
};

// Shows `text` on `label`; nothing without a label.
void ShowText(eng::Text* label, const ScreenText& text);

} // namespace Orra
