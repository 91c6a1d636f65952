#pragma once
// The generic confirmation dialog: a description, an OK and a Cancel button, and optional alternative
// decorations. The opener sets it up right after opening it:
//     GameManager::OpenPopup<Popup_Confirm>()->Setup("Are you sure?", true, true, [](bool ok) { ... });
// The callback receives true for OK and false for Cancel or the back key. It runs once, after the
// popup has left the manager's stack (a popup opened from it is the new top); later clicks during the
// popup's hide delay do nothing.

#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/helpers/composite_format.h"
#include "framework/ui/game_state.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/ui/ui_event.h"

namespace eng {
class Button;
class Text;
} // namespace eng

namespace Torvik {

class Popup_Confirm : public GameState {
public:
    using Callback = std::function<void(bool isok)>;

    // Authored fields.
    eng::Ref<eng::Text> descLabel;
    eng::Ref<eng::Button> okButton;
    eng::Ref<eng::Button> cancelButton;
    eng::Ref<eng::SceneObject> decoration; // children are alternative decorations; may be absent
    ENG_FIELDS(descLabel, okButton, cancelButton, decoration)

    // Shows its show/hide elements on its first frame.
    void Start() override;

    // OK calls Close(true) and Cancel Close(false). A button with a title shows it on its label; a
    // button with an empty title is hidden.
    Popup_Confirm* Setup(std::string_view okTitle, std::string_view cancelTitle, Callback callback);
    // The above, then SetText(desc) with an empty argument list (so "{{" reads "{").
    Popup_Confirm* Setup(std::string_view desc, std::string_view okTitle, std::string_view cancelTitle,
                         Callback callback);
    // Titles "OK" and "Cancel" for the buttons to show. With neither, only the back key closes it.
    template <std::same_as<bool> B>
    Popup_Confirm* Setup(std::string_view desc, B displayOkButton, B displayCancelButton, Callback callback) {
        return SetupShown(desc, displayOkButton, displayCancelButton, std::move(callback));
    }
    // As Setup with the description looked up by key.
    Popup_Confirm* SetupByKey(std::string_view stringKey, std::string_view okTitle, std::string_view cancelTitle,
                              Callback callback);
    template <std::same_as<bool> B>
    Popup_Confirm* SetupByKey(std::string_view stringKey, B displayOkButton, B displayCancelButton, Callback callback) {
        return SetupShownByKey(stringKey, displayOkButton, displayCancelButton, std::move(callback));
    }

    // Puts the text on the description as it stands.
    Popup_Confirm* SetText(std::string_view desc);
    // Puts the text through composite formatting with `args` first (also when they are empty).
    Popup_Confirm* SetText(std::string_view desc, const std::vector<FormatArg>& args);
    Popup_Confirm* SetTextByKey(std::string_view key);
    Popup_Confirm* SetTextByKey(std::string_view key, const std::vector<FormatArg>& args);
    // Activates decoration child `index` and deactivates the others (all of them for an index out of
    // range); nothing without a decoration container.
    Popup_Confirm* SetDecoration(int index);

    // The back key answers Cancel.
    void Back() override;
    // The base back action (the manager closes the popup and raises OnBackButton), then the callback
    // with `isok`. Only the first call does anything.
    void Close(bool isok);

    bool Closed() const { return closed_; }

private:
    Popup_Confirm* SetupShown(std::string_view desc, bool displayOk, bool displayCancel, Callback callback);
    Popup_Confirm* SetupShownByKey(std::string_view key, bool displayOk, bool displayCancel, Callback callback);
    void Wire(const eng::Ref<eng::Button>& button, std::string_view title, bool isok, eng::UiListenerId& listener);

    Callback callback_;
    eng::UiListenerId okListener_ = 0;
    eng::UiListenerId cancelListener_ = 0;
    bool closed_ = false;
};

} // namespace Torvik
