#pragma once
// A single-line text entry. A click focuses it; while focused it takes the text typed each frame
// (Input::textInput()) at the end of its text, Backspace removes the last character, and Return or
// moving the selection elsewhere ends the edit (onEndEdit). Escape is left to the game (the back key).
//
// Typed characters are filtered by the content type (integer: digits and a leading '-'; decimal: the
// same and one '.', a ',' being read as '.'; alphanumeric: ASCII letters and digits; standard:
// anything printable) and stop at characterLimit code points (0 for no limit). Text set from code
// is filtered and cut the same way.

#include <string>
#include <string_view>

#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_event.h"

namespace eng {

enum class InputContentType { Standard = 0, IntegerNumber = 1, DecimalNumber = 2, Alphanumeric = 3 };

class InputField final : public Selectable, public IPointerClickHandler {
public:
    void Awake() override;
    void OnDisable() override;

    const std::string& Text() const { return text_; }
    // Raises onValueChanged when the text changes.
    void SetText(std::string_view text);
    void SetTextWithoutNotify(std::string_view text);
    int CharacterLimit() const { return characterLimit_; }
    void SetCharacterLimit(int limit);
    InputContentType ContentType() const { return contentType_; }
    void SetContentType(InputContentType type) { contentType_ = type; }

    // The Text that shows the value, and the graphic shown instead while the text is empty.
    eng::Text* TextComponent() const { return textComponent_.Get(); }
    void SetTextComponent(eng::Text* text);
    Graphic* Placeholder() const { return placeholder_.Get(); }
    void SetPlaceholder(Graphic* placeholder);

    UiEvent<std::string>& OnValueChanged() { return onValueChanged_; }
    UiEvent<std::string>& OnEndEdit() { return onEndEdit_; }

    bool IsFocused() const { return focused_; }
    void ActivateInputField();
    // Ends the edit, raising onEndEdit when it was focused.
    void DeactivateInputField();
    // Applies this frame's typing when focused (the UI step calls it).
    void ProcessKeyboard();

    void OnPointerClick(PointerEventData& data) override;
    void OnDeselect() override;

    template <class V>
    void VisitFields(V& v) {
        VisitAll(*this, v);
    }
    template <class V>
    void VisitFields(V& v) const {
        VisitAll(*this, v);
    }

private:
    template <class Self, class V>
    static void VisitAll(Self& self, V& v) {
        VisitSelectable(self, v);
        v("text", self.text_);
        v("characterLimit", self.characterLimit_);
        v("contentType", self.contentType_);
        v("textComponent", self.textComponent_);
        v("placeholder", self.placeholder_);
        v("onValueChanged", self.onValueChanged_);
        v("onEndEdit", self.onEndEdit_);
    }
    // `text` filtered and cut as if typed into an empty field.
    std::string Filter(std::string_view text) const;
    // Appends one code point if the content type and limit allow it.
    bool Append(std::string& text, std::string_view codePoint) const;
    void Change(std::string text, bool notify);
    void UpdateLabel();

    std::string text_;
    int characterLimit_ = 0;
    InputContentType contentType_ = InputContentType::Standard;
    Ref<eng::Text> textComponent_;
    Ref<Graphic> placeholder_;
    UiEvent<std::string> onValueChanged_;
    UiEvent<std::string> onEndEdit_;
    bool focused_ = false;
};

} // namespace eng
