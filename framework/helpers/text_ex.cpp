#include "framework/helpers/text_ex.h"

namespace Torvik::TextEx {

eng::TextAnchor FitAlignment(eng::TextAnchor alignment, bool rtl) {
    using A = eng::TextAnchor;
    if (rtl) {
        switch (alignment) {
        case A::UpperLeft:
            return A::UpperRight;
        case A::MiddleLeft:
            return A::MiddleRight;
        case A::LowerLeft:
            return A::LowerRight;
        default:
            return alignment;
        }
    }
    switch (alignment) {
    case A::UpperRight:
        return A::UpperLeft;
    case A::MiddleRight:
        return A::MiddleLeft;
    case A::LowerRight:
        return A::LowerLeft;
    default:
        return alignment;
    }
}

eng::Text* FitAlignment(eng::Text* text, bool rtl) {
    if (text == nullptr) {
        return nullptr;
    }
    const eng::TextAnchor fitted = FitAlignment(text->Alignment(), rtl);
    if (fitted != text->Alignment()) {
        text->SetAlignment(fitted);
    }
    return text;
}

} // namespace Torvik::TextEx
