#pragma once
// The screens that end a play: the second chance before a level is lost (Popup_Prelose), the lost
// level (State_Lose) and the won level with its reward (State_Win). The mode logic opens one and
// calls its Setup at once with the action to run when it closes; each logs "[Screens] Opened <name>".
//
// Every callback that arrives later (an advertisement's answer, a delayed close) reaches its screen
// through a weak handle and is dropped when the screen is gone or has already given its answer. The
// waits count game time, so a pause or an open advertisement holds them.
// Main thread only.

#include <functional>
#include <string_view>

#include "framework/ui/game_state.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/data/fields.h"

namespace eng {
class Button;
class Text;
class Transform;
} // namespace eng

namespace Torvik {
class UiJuicyButton;
} // namespace Torvik

namespace Orra {

class UiCleanlinessReward;
class UiGageButton;
class UiLevelCleanProgressView;

// The second chance, a popup over the playing screen. The advertisement button shows the
// level-losing rewarded advertisement of the level's mode: earned, the popup closes with true (keep
// playing); not earned, the button can be pressed again. While that advertisement is open the
// advertisement button and the back key do nothing, and an answer it brings after the popup closed
// is dropped. The no-thanks button (optional) closes with false at any time; so does the back key
// otherwise. Close(keepmove) closes the popup first, then hands keepmove to the callback, once.
class Popup_Prelose : public Torvik::GameState {
public:
    eng::Ref<Torvik::UiJuicyButton> adButton;
    eng::Ref<eng::Button> nothankButton; // may be absent
    ENG_FIELDS(adButton, nothankButton)

    Popup_Prelose& Setup(std::function<void(bool keepmove)> callback);
    void Awake() override;
    void Start() override;
    void Back() override;
    void Close(bool keepmove);

    bool AdPending() const { return adPending_; }

private:
    void OnAdClick();
    void SetAdInteractable(bool interactable);

    std::function<void(bool)> callback_;
    bool wired_ = false;
    bool adPending_ = false;
    bool closed_ = false;
};

// The lost level. Try again (and the back key) answers false; the advertisement button shows the
// lose-claim rewarded advertisement of the level's mode and answers true (skip the level) when its
// reward was earned, else it can be pressed again. The answer is given once; while the
// advertisement is open the back key does nothing, and its late answer after try again is dropped.
// Setup vibrates for kVibrationMilliseconds (when the player allows vibration). Opening: 0.5 s, the
// end-of-level interstitial, 0.5 s, then the screen's elements show and the lose sound plays.
class State_Lose : public Torvik::GameState {
public:
    static constexpr int kVibrationMilliseconds = 150;

    eng::Ref<Torvik::UiJuicyButton> adButton;
    eng::Ref<eng::Button> tryAgainButton;
    ENG_FIELDS(adButton, tryAgainButton)

    State_Lose& Setup(std::function<void(bool skipped)> onClose);
    void Awake() override;
    void Start() override;
    void Back() override { TryAgain(); }

    void TryAgain();
    bool Answered() const { return answered_; }

private:
    void OnAdClick();
    void Answer(bool skipped);
    eng::Routine Opening();

    std::function<void(bool)> onClose_;
    bool wired_ = false;
    bool adPending_ = false;
    bool answered_ = false;
};

// The won level. Setup works out the offer: PlayInfo::earnedReward.coins (the base reward the mode
// logic set) plus the coins grabbed in the level, plus in a challenge level the number of
// challengeWin[current challenge level] (0 when it is no number or there is no such entry).
//
// With coins grabbed, the gauge swings over the offer and the no-thanks button names it; stopping the
// needle shows the win-claim rewarded advertisement of the level's mode. Earned: the gauge stops and
// hides, the offer is multiplied by the needle's multiplier and paid at once (coins flying from the
// gauge, item "<mode>_<win-claim place>"), and only the continue button is left. Not earned: the
// gauge swings again. Without coins grabbed only the continue button is offered.
//
// Back() (the no-thanks and continue buttons, the back key) hides the gauge, makes the buttons
// unusable, pays what was earned unless a claim already paid (item "<mode>_win_lose_it", coins flying
// from the no-thanks button) and runs the close action 2 s later; a second Back() does nothing.
// Paying is Profile::EarnCoins with the mode's name as place, then Profile::Save().
//
// The level label names the level: "Challenge Level\nCOMPLETED", "Bonus Level\nCOMPLETED", or for a
// campaign level the label's own text with "{0}" the level number; another mode is out of range.
// Opening: the win sound, 0.5 s, the end-of-level interstitial, 0.5 s, then the screen's elements
// show and the cleanliness bars fill to the level's cleanliness.
class State_Win : public Torvik::GameState {
public:
    static constexpr float kCloseDelay = 2; // seconds from Back() to the close action
    static constexpr std::string_view kLoseItItem = "win_lose_it";

    eng::Ref<eng::Text> levelLabel;
    eng::Ref<UiGageButton> gageButton;
    eng::Ref<eng::Button> noButton;
    eng::Ref<eng::Text> noButtonText;
    eng::Ref<eng::Button> nextButton;
    eng::Ref<UiCleanlinessReward> cleanlinessReward;    // may be absent
    eng::Ref<UiLevelCleanProgressView> cleanlinessView; // may be absent
    bool rewardsCollected = false;
    ENG_FIELDS(levelLabel, gageButton, noButton, noButtonText, nextButton, cleanlinessReward, cleanlinessView)

    State_Win& Setup(std::function<void()> onClose);
    void Awake() override;
    void Start() override;
    void Back() override;

    // The coins on offer (or paid).
    static int EarnedCoins();
    bool Closing() const { return closing_; }

private:
    void OnGageClick(int factor);
    void CollectRewards(std::string_view item, eng::Transform* origin);
    eng::Routine Opening();

    std::function<void()> onClose_;
    bool wired_ = false;
    bool closing_ = false;
};

} // namespace Orra
