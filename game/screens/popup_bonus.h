#pragma once
// The bonus offer, opened by the main menu over the bonus level it builds at once behind it. The
// player enters the level by paying StaticData().bonus.cost coins (the pay button is interactable only
// while the coins reach the cost) or by watching the rewarded place bonusLevel, or skips it with the
// skip button or the back key. Whichever way, the Setup action runs exactly once, with true when the
// level is to be played, before the popup closes.
//
// Analytics: the level start ("level" = "bonus", the level's name and number, no power-ups, the control
// mode, "hp" = "100") goes to Firebase once the level is built, so that it carries the built level's
// name; a skip before that sends it first. A skip then sends the level end with "success" = "lose" and
// "duration" = game seconds since the popup opened (the level itself never started). Paying or watching
// sends no end from here: the level is played and ends on its own.
//
// While the advertisement is open the popup does not close, and the answer of an advertisement that
// comes after the popup has gone is dropped. Main thread only.

#include <functional>

#include "framework/ui/game_state.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"

namespace eng {
class Button;
class Text;
} // namespace eng

namespace Orra {

class Popup_Bonus : public Torvik::GameState {
public:
    eng::Ref<eng::Button> skipButton;
    eng::Ref<eng::Button> adButton;
    eng::Ref<eng::Button> costButton;
    eng::Ref<eng::Text> costText;
    ENG_FIELDS(skipButton, adButton, costButton, costText)

    // Called by the menu right after opening the popup. Prepares the bonus level (BonusLogic), shows
    // the cost and wires the three buttons. Returns the popup.
    Popup_Bonus* Setup(std::function<void(bool)> callback);

    void Awake() override;
    void Start() override;
    // Sends the level start once the level is built.
    void Update() override;
    // The skip: a level end "lose" when the level is not to be played, the action, then the popup
    // closes. Ignored while the advertisement is open and after the first time.
    void Back() override;

    // The pay button: spends the cost; the level is played when it was spent.
    void Pay();
    // The advertisement button: the level is played when the advertisement rewards.
    void WatchAd();

    bool Result() const { return result_; }
    bool Closed() const { return closed_; }
    bool StartSent() const { return startSent_; }

private:
    void SendStart();
    void SendSkipped();

    std::function<void(bool)> onClose_;
    double openedAt_ = 0; // game seconds
    bool setUp_ = false;
    bool result_ = false;
    bool closed_ = false;
    bool adPending_ = false;
    bool startSent_ = false;
};

} // namespace Orra
