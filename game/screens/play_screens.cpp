/*
 * Delivers a screen's single yes-or-no answer to whoever opened it. Button clicks and the back key
 * all end in Answer, which lets the first one through and ignores the rest.
 */
#include "game/screens/play_screens.h"

#include <typeinfo>

#include "framework/motion/ui_show_hide.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/ui/button.h"

namespace Orra {

void LogScreenOpened(const Torvik::GameState& screen) {
    eng::Log::Info("[Screens] Opened " + eng::ShortTypeName(typeid(screen)));
}

void AnsweringScreen::Awake() {
    LogScreenOpened(*this);
    WireButtons();
}

void AnsweringScreen::Start() {
    Torvik::UiShowHide::ShowAll(SceneObject());
}

void AnsweringScreen::Answer(bool choice) {
    if (answered_) {
        return;
    }
    answered_ = true;
    if (ClosesOnAnswer()) {
        GameState::Back(); // the base action: the virtual Back() answers again
    }
    // The receiver is moved out before it runs, so it stays valid even if it destroys this screen;
    // no member is touched after the call.
    Callback callback = std::move(callback_);
    callback_ = nullptr;
    if (callback) {
        callback(choice);
    }
}

void AnsweringScreen::Wire(const eng::Ref<eng::Button>& button, bool choice, std::string note) {
    eng::Button* b = button.Get();
    if (b == nullptr) {
        eng::Log::Warning("[Screens] " + SceneObject().Name() + " lacks one of its buttons");
        return;
    }
    // The listener holds a reference that is checked on each click, not a bare pointer, because
    // the screen may be gone by then. Checking Answered here also keeps late clicks from logging
    // the note.
    const eng::Ref<AnsweringScreen> self(this);
    b->OnClick().AddListener([self, choice, note = std::move(note)] {
        AnsweringScreen* screen = self.Get();
        if (screen == nullptr || screen->Answered()) {
            return;
        }
        if (!note.empty()) {
            eng::Log::Info(note);
        }
        screen->Answer(choice);
    });
}

void Popup_Pause::WireButtons() {
    Wire(resumeButton, false);
    Wire(homeButton, true);
}

} // namespace Orra
