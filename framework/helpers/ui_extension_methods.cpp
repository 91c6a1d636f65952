#include "framework/helpers/ui_extension_methods.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/helpers/composite_format.h"
#include "framework/helpers/transform_ex.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/ui/canvas_camera.h"
#include "platform/ui/text.h"

namespace Torvik::ExtensionMethods {

eng::Vector2 ConvertWordPosToRectPos(eng::Vector3 worldPos, const eng::RectTransform* rect) {
    const eng::CanvasCamera* camera = TransformEx::MainCamera();
    if (camera == nullptr || rect == nullptr) {
        return eng::Vector2::Zero();
    }
    const eng::Vector2 screen = eng::RectTransform::WorldToScreenPoint(camera, worldPos);
    eng::Vector2 local = eng::Vector2::Zero();
    if (!rect->ScreenPointToLocalPointInRectangle(screen, nullptr, local)) {
        return eng::Vector2::Zero();
    }
    return local;
}

eng::Button* SetFormattedText(eng::Button* button, const std::vector<std::string>& args) {
    if (button == nullptr) {
        return nullptr;
    }
    eng::Text* label = button->SceneObject().GetComponentInChildren<eng::Text>(true);
    if (label == nullptr) {
        return button;
    }
    std::vector<FormatArg> formatArgs(args.begin(), args.end());
    if (auto formatted = CompositeFormat::TryFormat(label->GetText(), formatArgs)) {
        label->SetText(std::move(*formatted));
    } else {
        eng::Log::Warning("Can't format the text of '" + button->SceneObject().Name() + "' with " +
                          std::to_string(args.size()) + " arguments: " + label->GetText());
    }
    return button;
}

} // namespace Torvik::ExtensionMethods
