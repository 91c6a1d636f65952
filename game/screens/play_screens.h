#pragma once
// The screens around a play that answer their opener with one choice: the power-up selection, the
// pause and pre-lose popups, the win and lose screens. These are the minimal versions the real
// screens will replace; each logs "[Screens] Opened <name>" when it is built.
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
#include "game/screens/screen_text.h"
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

// The second chance: true (keepMove) for REVIVE, false for GIVE UP; the back key gives up. REVIVE
// shows the level-losing rewarded advertisement and answers true only when its reward was earned;
// otherwise the button can be pressed again. While that advertisement is open REVIVE and the back
// key do nothing, and an answer it brings after GIVE UP is dropped.
class Popup_Prelose : public AnsweringScreen {
public:
    eng::Ref<eng::Button> reviveButton;
    eng::Ref<eng::Button> giveUpButton;
    ENG_FIELDS(reviveButton, giveUpButton)

    void Back() override;
    // What REVIVE does.
    void Revive();
    bool AdPending() const { return adPending_; }

protected:
    void WireButtons() override;

private:
    void SetReviveInteractable(bool interactable);
    bool adPending_ = false;
};

// The won level: what it earned (PlayInfo::earnedReward plus the coins picked up) and CONTINUE,
// which the back key also presses. Its answer carries no choice.
class State_Win : public AnsweringScreen {
public:
    eng::Ref<eng::Text> rewardLabel;
    eng::Ref<eng::Button> continueButton;
    ENG_FIELDS(rewardLabel, continueButton)

    void Awake() override;
    // The end-of-level interstitial (when its interval says so), then the screen's elements.
    void Start() override;
    void Back() override { Answer(true); }
    // What was earned: "+<n> COINS" and "+<n> GEMS" lines (one key per combination, so a language
    // may order them its way), or the cleared text when nothing.
    static ScreenText RewardText();

protected:
    bool ClosesOnAnswer() const override { return false; }
    void WireButtons() override;
};

// The lost level: TRY AGAIN answers skipped = false (the back key too). Skipping by advertisement
// (true) comes with the advertisements.
class State_Lose : public AnsweringScreen {
public:
    eng::Ref<eng::Button> tryAgainButton;
    ENG_FIELDS(tryAgainButton)

    // The end-of-level interstitial (when its interval says so), then the screen's elements.
    void Start() override;

    void Back() override { Answer(false); }

protected:
    bool ClosesOnAnswer() const override { return false; }
    void WireButtons() override;
};

} // namespace Orra
