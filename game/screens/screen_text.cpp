#include "game/screens/screen_text.h"

#include <optional>

#include "framework/ui/string_table.h"
#include "platform/core/scene_object.h"
#include "platform/ui/text.h"
#include "text/local_text.h"

namespace Orra {

void ShowText(eng::Text* label, const ScreenText& text) {
    if (label == nullptr) {
        return;
    }
    std::optional<std::vector<Torvik::FormatArg>> args;
    if (!text.args.empty()) {
        args = text.args;
    }
    if (auto* local = label->SceneObject().GetComponent<Torvik::LocalTextUi>()) {
        local->SetKey(text.key, std::move(args));
        return;
    }
    const std::string format = Torvik::StringTable::Get(text.key);
    label->SetText(args ? Torvik::CompositeFormat::Format(format, *args) : format);
}

} // namespace Orra
