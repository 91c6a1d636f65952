#include "framework/helpers/ui_extension_methods.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/helpers/transform_ex.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/ui/canvas_camera.h"
#include "platform/ui/text.h"

namespace Torvik::ExtensionMethods {

namespace {

// Alignment widths beyond this are taken as a broken format rather than padded.
constexpr int kMaxAlignment = 1000;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

void SkipBlanks(std::string_view format, std::size_t& i) {
    while (i < format.size() && format[i] == ' ') {
        ++i;
    }
}

// Reads decimal digits at `i` into `value`; false when there are none or the value passes `limit`.
bool ReadNumber(std::string_view format, std::size_t& i, int limit, int& value) {
    if (i >= format.size() || !IsDigit(format[i])) {
        return false;
    }
    value = 0;
    while (i < format.size() && IsDigit(format[i])) {
        value = value * 10 + (format[i] - '0');
        if (value > limit) {
            return false;
        }
        ++i;
    }
    return true;
}

// Characters as the reader sees them: UTF-8 continuation bytes do not count.
int CodePoints(std::string_view text) {
    int count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// Composite formatting over text arguments: {index[,alignment][:format]}, "{{" and "}}". Null when
// the format is broken.
std::optional<std::string> Format(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(format.size());
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            return std::nullopt;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        ++i;
        int index = 0;
        if (!ReadNumber(format, i, static_cast<int>(args.size()), index) || index >= static_cast<int>(args.size())) {
            return std::nullopt;
        }
        SkipBlanks(format, i);
        int width = 0;
        bool leftAligned = false;
        if (i < format.size() && format[i] == ',') {
            ++i;
            SkipBlanks(format, i);
            if (i < format.size() && format[i] == '-') {
                leftAligned = true;
                ++i;
            }
            if (!ReadNumber(format, i, kMaxAlignment, width)) {
                return std::nullopt;
            }
            SkipBlanks(format, i);
        }
        if (i < format.size() && format[i] == ':') {
            // The specifier runs to the closing brace; text arguments ignore it.
            while (i < format.size() && format[i] != '}') {
                if (format[i] == '{') {
                    return std::nullopt;
                }
                ++i;
            }
        }
        if (i >= format.size() || format[i] != '}') {
            return std::nullopt;
        }
        ++i;
        const std::string& arg = args[static_cast<std::size_t>(index)];
        const int padding = width - CodePoints(arg);
        if (padding > 0 && !leftAligned) {
            out.append(static_cast<std::size_t>(padding), ' ');
        }
        out += arg;
        if (padding > 0 && leftAligned) {
            out.append(static_cast<std::size_t>(padding), ' ');
        }
    }
    return out;
}

} // namespace

eng::Vector2 ConvertWordPosToRectPos(eng::Vector3 worldPos, const eng::RectTransform* rect) {
    const eng::CanvasCamera* camera = TransformEx::MainCamera();
    if (camera == nullptr || rect == nullptr) {
        return eng::Vector2::zero();
    }
    const eng::Vector2 screen = eng::RectTransform::WorldToScreenPoint(camera, worldPos);
    eng::Vector2 local = eng::Vector2::zero();
    if (!rect->ScreenPointToLocalPointInRectangle(screen, nullptr, local)) {
        return eng::Vector2::zero();
    }
    return local;
}

eng::Button* SetFormattedText(eng::Button* button, const std::vector<std::string>& args) {
    if (button == nullptr) {
        return nullptr;
    }
    eng::Text* label = button->sceneObject().GetComponentInChildren<eng::Text>(true);
    if (label == nullptr) {
        return button;
    }
    if (std::optional<std::string> formatted = Format(label->text(), args)) {
        label->SetText(std::move(*formatted));
    } else {
        eng::Log::Warning("Can't format the text of '" + button->sceneObject().name() + "' with " +
                          std::to_string(args.size()) + " arguments: " + label->text());
    }
    return button;
}

} // namespace Torvik::ExtensionMethods
