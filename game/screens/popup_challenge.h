#pragma once
// The choice of a challenge level, opened from the main menu's challenge button: one UiChallengeButton
// per challenge level in level order, each showing its win reward (Rewards().challengeWin[index]).
// Levels up to the profile's ChallengeLevel are playable, after a rewarded advertisement
// (challengePlay); the rest show their lock. A chosen level becomes the profile's
// CurrentChallengeLevel and closes the popup; the back button and the back key close it without a
// choice. Whichever way, the Setup action runs exactly once, with the chosen index or -1, before the
// popup closes.
//
// While an advertisement of a button is open the popup does not close, and the answer of an
// advertisement that comes after the popup has gone is dropped. The template's buttons beyond the
// length of challengeWin are deactivated. Main thread only.

#include <functional>
#include <vector>

#include "framework/ui/base.h"
#include "framework/ui/game_state.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"

namespace eng {
class Button;
class Text;
} // namespace eng

namespace Orra {

class UiChallengeButton : public Torvik::Base {
public:
    eng::Ref<eng::Button> playButton;
    eng::Ref<eng::Button> lockButton;
    eng::Ref<eng::Text> levelRewardLabel;
    ENG_FIELDS(playButton, lockButton, levelRewardLabel)

    int levelIndex = 0;

    // Shows the level's reward and its lock state (locked while the profile's ChallengeLevel is below
    // `index`), and makes the play button play it. Returns the button.
    UiChallengeButton* Setup(int index, std::function<void(int)> callback);
    // The play button: the advertisement, then `callback(levelIndex)` when it rewards; a failed one
    // leaves the button usable.
    void PlayLevel();

    bool Locked() const { return locked_; }
    bool AdPending() const { return adPending_; }

private:
    std::function<void(int)> callback_;
    bool locked_ = false;
    bool adPending_ = false;
};

class Popup_Challenge : public Torvik::GameState {
public:
    std::vector<eng::Ref<UiChallengeButton>> levelButtons;
    eng::Ref<eng::Button> backButton;
    ENG_FIELDS(levelButtons, backButton)

    // Called by the menu right after opening the popup. Returns the popup.
    Popup_Challenge* Setup(std::function<void(int)> callback);

    void Awake() override;
    // Chooses `levelIndex`: it becomes the profile's CurrentChallengeLevel, then Back().
    void Close(int levelIndex);
    // The action with the result (-1 without a choice), then the popup closes. Ignored while an
    // advertisement of a button is open and after the first time.
    void Back() override;

    int Result() const { return result_; }
    bool Closed() const { return closed_; }

private:
    std::function<void(int)> onClose_;
    int result_ = -1;
    bool closed_ = false;
};

} // namespace Orra
