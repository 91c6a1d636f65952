#include "framework/ui/popup_confirm.h"

#include <utility>

#include "framework/helpers/transform_ex.h"
#include "framework/motion/ui_show_hide.h"
#include "framework/ui/string_table.h"
#include "platform/core/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace Torvik {

void Popup_Confirm::Start() {
    UiShowHide::ShowAll(SceneObject());
}

void Popup_Confirm::Wire(const eng::Ref<eng::Button>& button, std::string_view title, bool isok,
                         eng::UiListenerId& listener) {
    eng::Button* b = button.Get();
    if (b == nullptr) {
        return;
    }
    if (listener != 0) {
        b->OnClick().RemoveListener(listener);
    }
    const eng::Ref<Popup_Confirm> self(this);
    listener = b->OnClick().AddListener([self, isok] {
        if (Popup_Confirm* popup = self.Get()) {
            popup->Close(isok);
        }
    });
    const bool shown = !title.empty();
    b->SceneObject().SetActive(shown);
    if (shown) {
        if (eng::Text* label = b->SceneObject().GetComponentInChildren<eng::Text>(true)) {
            label->SetText(std::string(title));
        }
    }
}

Popup_Confirm* Popup_Confirm::Setup(std::string_view okTitle, std::string_view cancelTitle, Callback callback) {
    callback_ = std::move(callback);
    Wire(okButton, okTitle, true, okListener_);
    Wire(cancelButton, cancelTitle, false, cancelListener_);
    return this;
}

Popup_Confirm* Popup_Confirm::Setup(std::string_view desc, std::string_view okTitle, std::string_view cancelTitle,
                                    Callback callback) {
    Setup(okTitle, cancelTitle, std::move(callback));
    return SetText(desc, {});
}

Popup_Confirm* Popup_Confirm::SetupShown(std::string_view desc, bool displayOk, bool displayCancel, Callback callback) {
    return Setup(desc, displayOk ? "OK" : "", displayCancel ? "Cancel" : "", std::move(callback));
}

Popup_Confirm* Popup_Confirm::SetupByKey(std::string_view stringKey, std::string_view okTitle,
                                         std::string_view cancelTitle, Callback callback) {
    return Setup(StringTable::Get(stringKey), okTitle, cancelTitle, std::move(callback));
}

Popup_Confirm* Popup_Confirm::SetupShownByKey(std::string_view key, bool displayOk, bool displayCancel,
                                              Callback callback) {
    return SetupShown(StringTable::Get(key), displayOk, displayCancel, std::move(callback));
}

Popup_Confirm* Popup_Confirm::SetText(std::string_view desc) {
    if (eng::Text* label = descLabel.Get()) {
        label->SetText(std::string(desc));
    }
    return this;
}

Popup_Confirm* Popup_Confirm::SetText(std::string_view desc, const std::vector<FormatArg>& args) {
    return SetText(CompositeFormat::Format(desc, args));
}

Popup_Confirm* Popup_Confirm::SetTextByKey(std::string_view key) {
    return SetText(StringTable::Get(key));
}

Popup_Confirm* Popup_Confirm::SetTextByKey(std::string_view key, const std::vector<FormatArg>& args) {
    return SetText(StringTable::Get(key), args);
}

Popup_Confirm* Popup_Confirm::SetDecoration(int index) {
    if (eng::SceneObject* container = decoration.Get()) {
        TransformEx::SetActiveChild(&container->Transform(), index);
    }
    return this;
}

void Popup_Confirm::Back() {
    Close(false);
}

void Popup_Confirm::Close(bool isok) {
    if (closed_) {
        return;
    }
    closed_ = true;
    GameState::Back(); // the base action explicitly: the virtual Back() would come back here
    Callback callback = std::move(callback_);
    callback_ = nullptr;
    if (callback) {
        callback(isok);
    }
}

} // namespace Torvik
