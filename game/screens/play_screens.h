#pragma once
// The screens around a play that answer their opener with one choice: the power-up selection and the
// pause popup. These are the minimal versions the real screens will replace; each logs
// "[Screens] Opened <name>" when it is built. The screens that end a play are in result_screens.h.
//
// The opener sets the answer's receiver right after opening the screen. The answer is given once
// (a button, or the back key, which answers as the screen's Back() says); later clicks during the
// hide delay do nothing. A popup leaves the manager's stack before its receiver runs, so a popup
// the receiver opens is the new top; a full screen stays until the receiver opens the next state.
// Main thread only.

#include <functional>
#include <string>
#include <utility>

#include "framework/ui/game_state.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"

namespace eng {
class Button;
class Text;
} // namespace eng

namespace Orra {

// Logs "[Screens] Opened <the screen's class name>".
void LogScreenOpened(const Torvik::GameState& screen);

class AnsweringScreen : public Torvik::GameState {
public:
    using Callback = std::function<void(bool choice)>;

    // Logs the opening and connects the buttons.
    void Awake() override;
    // Shows its show/hide elements on its first frame.
    void Start() override;

    // Replaces the receiver of the answer.
    void SetOnAnswer(Callback callback) { callback_ = std::move(callback); }
    // The first call closes a popup and hands `choice` to the receiver; later calls do nothing.
    void Answer(bool choice);
    bool Answered() const { return answered_; }

protected:
    // A popup leaves the stack on its answer; a full screen waits to be replaced.
    virtual bool ClosesOnAnswer() const { return true; }
    virtual void WireButtons() = 0;
    // A click on `button` answers `choice`, logging `note` first when there is one.
    void Wire(const eng::Ref<eng::Button>& button, bool choice, std::string note = {});

private:
    Callback callback_;
    bool answered_ = false;
};

// The pause: true for HOME (leave the level), false for RESUME; the back key resumes.
class Popup_Pause : public AnsweringScreen {
public:
    eng::Ref<eng::Button> resumeButton;
    eng::Ref<eng::Button> homeButton;
    ENG_FIELDS(resumeButton, homeButton)

    void Back() override { Answer(false); }

protected:
    void WireButtons() override;
};

} // namespace Orra
