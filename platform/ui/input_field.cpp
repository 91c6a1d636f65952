#include "platform/ui/input_field.h"

#include <algorithm>

#include "platform/core/input.h"
#include "platform/data/utf8.h"

namespace eng {

namespace {
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
std::size_t CodePointCount(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return !IsContinuation(c); }));
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
} // namespace

void InputField::Awake() {
    Selectable::Awake();
    text_ = Filter(text_);
    UpdateLabel();
}

void InputField::OnDisable() {
    focused_ = false;
    Selectable::OnDisable();
}

void InputField::SetText(std::string_view text) {
    Change(Filter(text), true);
}

void InputField::SetTextWithoutNotify(std::string_view text) {
    Change(Filter(text), false);
}

void InputField::SetCharacterLimit(int limit) {
    characterLimit_ = std::max(0, limit);
    Change(Filter(text_), false);
}

void InputField::SetTextComponent(eng::Text* text) {
    textComponent_ = text;
    UpdateLabel();
}

void InputField::SetPlaceholder(Graphic* placeholder) {
    placeholder_ = placeholder;
    UpdateLabel();
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) {
        return;
    }
    focused_ = true;
    Select();
}

void InputField::DeactivateInputField() {
    if (!focused_) {
        return;
    }
    focused_ = false;
    onEndEdit_.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData& data) {
    if (!IsInteractable()) {
        return;
    }
    data.Use();
    ActivateInputField();
}

void InputField::OnDeselect() {
    DeactivateInputField();
}

void InputField::ProcessKeyboard() {
    if (!focused_) {
        return;
    }
    if (!IsInteractable()) {
        focused_ = false;
        return;
    }
    std::string next = text_;
    if (Input::GetKeyDown(KeyCode::Backspace) && !next.empty()) {
        std::size_t cut = next.size() - 1;
        while (cut > 0 && IsContinuation(next[cut])) {
            --cut;
        }
        next.erase(cut);
    }
    const std::string& typed = Input::TextInput();
    for (std::size_t i = 0; i < typed.size();) {
        const std::size_t length = std::max<std::size_t>(1, utf8::SequenceLength(typed, i));
        Append(next, std::string_view(typed).substr(i, length));
        i += length;
    }
    Change(std::move(next), true);
    if (Input::GetKeyDown(KeyCode::Return)) {
        DeactivateInputField();
    }
}

std::string InputField::Filter(std::string_view text) const {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = std::max<std::size_t>(1, utf8::SequenceLength(text, i));
        Append(out, text.substr(i, length));
        i += length;
    }
    return out;
}

bool InputField::Append(std::string& text, std::string_view codePoint) const {
    if (characterLimit_ > 0 && CodePointCount(text) >= static_cast<std::size_t>(characterLimit_)) {
        return false;
    }
    const char c = codePoint.front();
    const bool single = codePoint.size() == 1;
    // A lone byte above ASCII is not UTF-8; control characters (newlines too: one line) are dropped.
    if (single && (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)) {
        return false;
    }
    switch (contentType_) {
    case InputContentType::Standard:
        text += codePoint;
        return true;
    case InputContentType::IntegerNumber:
        if (single && (IsDigit(c) || (c == '-' && text.empty()))) {
            text += c;
            return true;
        }
        return false;
    case InputContentType::DecimalNumber:
        if (single && (IsDigit(c) || (c == '-' && text.empty()))) {
            text += c;
            return true;
        }
        if (single && (c == '.' || c == ',') && text.find('.') == std::string::npos) {
            text += '.';
            return true;
        }
        return false;
    case InputContentType::Alphanumeric:
        if (single && (IsDigit(c) || IsAsciiLetter(c))) {
            text += c;
            return true;
        }
        return false;
    }
    return false;
}

void InputField::Change(std::string text, bool notify) {
    if (text == text_) {
        return;
    }
    text_ = std::move(text);
    UpdateLabel();
    if (notify) {
        onValueChanged_.Invoke(text_);
    }
}

void InputField::UpdateLabel() {
    if (eng::Text* label = textComponent_.Get()) {
        label->SetText(text_);
    }
    if (Graphic* p = placeholder_.Get()) {
        p->SetEnabled(text_.empty());
    }
}

} // namespace eng
