/*
 * Lets the player pick a challenge level and unlock its play with a rewarded advertisement. The
 * popup gives each button its index; a rewarded button passes that index to Close, which records
 * it in the profile and leaves through Back. Back is the common exit and refuses to act while one
 * of the buttons still waits for an advertisement. Buttons and popup refer to each other through
 * checked references, since an answer can come after either is gone.
 */
#include "game/screens/popup_challenge.h"

#include <algorithm>
#include <string>
#include <utility>

#include "framework/motion/ui_show_hide.h"
#include "game/config/config.h"
#include "game/config/profile.h"
#include "game/play/ad_rules.h"
#include "game/screens/play_screens.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "services/profile/profile.h"

namespace Orra {

// --- UiChallengeButton ---

UiChallengeButton* UiChallengeButton::Setup(int index, std::function<void(int)> callback) {
    levelIndex = index;
    callback_ = std::move(callback);
    const std::vector<Infrastructure::RewardModel>& wins = Config::Rewards().challengeWin;
    if (eng::Text* text = levelRewardLabel.Get();
        text != nullptr && index >= 0 && static_cast<std::size_t>(index) < wins.size()) {
        text->SetText(wins[static_cast<std::size_t>(index)].value);
    }
    // Levels up to and including the profile's challenge level are open: at ChallengeLevel 2,
    // indexes 0 to 2 can be played and 3 is locked.
    locked_ = Infrastructure::Profile::ChallengeLevel() < index;
    if (eng::Button* play = playButton.Get()) {
        play->SetInteractable(!locked_);
        play->SceneObject().SetActive(!locked_);
        // Clearing the old listeners lets Setup be repeated on the same button without one click
        // starting several advertisements.
        play->OnClick().RemoveAllListeners();
        const eng::Ref<UiChallengeButton> self(this);
        play->OnClick().AddListener([self] {
            if (UiChallengeButton* button = self.Get()) {
                button->PlayLevel();
            }
        });
    }
    if (eng::Button* lock = lockButton.Get()) {
        lock->SceneObject().SetActive(locked_);
    }
    return this;
}

void UiChallengeButton::PlayLevel() {
    if (locked_ || adPending_) {
        return;
    }
    // Blocks a second request from this button and, through AdPending, holds the popup open until
    // the answer comes.
    adPending_ = true;
    if (eng::Button* play = playButton.Get()) {
        play->SetInteractable(false);
    }
    const eng::Ref<UiChallengeButton> self(this);
    Ad::MyShowRewarded(&Config::CustomAdPlaces().challengePlay, [self](bool rewarded) {
        UiChallengeButton* button = self.Get();
        if (button == nullptr) {
            return;
        }
        // Must precede the callback: it leads to Popup_Challenge::Back, which would see this
        // button as pending and leave the popup open.
        button->adPending_ = false;
        if (!rewarded) {
            // The level was not earned, so the button is offered again; after a reward it stays
            // disabled because the popup is about to close.
            if (eng::Button* play = button->playButton.Get()) {
                play->SetInteractable(true);
            }
            return;
        }
        // A copy: the action closes the popup that owns this button.
        if (const std::function<void(int)> callback = button->callback_) {
            callback(button->levelIndex);
        }
    });
}

// --- Popup_Challenge ---

void Popup_Challenge::Awake() {
    LogScreenOpened(*this);
}

Popup_Challenge* Popup_Challenge::Setup(std::function<void(int)> callback) {
    onClose_ = std::move(callback);
    const eng::Ref<Popup_Challenge> self(this);
    if (eng::Button* back = backButton.Get()) {
        back->OnClick().AddListener([self] {
            if (Popup_Challenge* popup = self.Get()) {
                popup->Back();
            }
        });
    }
    eng::Log::Info("AAA C " + std::to_string(Infrastructure::Profile::ChallengeLevel()));
    const std::size_t rewards = Config::Rewards().challengeWin.size();
    // The button's position in the list is its level index, and an empty entry is skipped without
    // shifting the others. With five buttons and three rewards, 0 to 2 are set up and 3 and 4 are
    // hidden.
    for (std::size_t i = 0; i < levelButtons.size(); ++i) {
        UiChallengeButton* button = levelButtons[i].Get();
        if (button == nullptr) {
            continue;
        }
        if (i >= rewards) {
            // No reward to win: the level is not offered.
            button->SceneObject().SetActive(false);
            continue;
        }
        button->Setup(static_cast<int>(i), [self](int index) {
            if (Popup_Challenge* popup = self.Get()) {
                popup->Close(index);
            }
        });
    }
    Torvik::UiShowHide::ShowAll(SceneObject());
    return this;
}

void Popup_Challenge::Close(int levelIndex) {
    if (closed_) {
        return;
    }
    result_ = levelIndex;
    // Stored before Back runs the menu's action, so a challenge level prepared from there takes
    // its number from the chosen index and not from the previous choice.
    Profile::SetCurrentChallengeLevel(levelIndex);
    // The advertisement that chose the level has answered; nothing stands in the way of closing.
    Back();
}

void Popup_Challenge::Back() {
    if (closed_) {
        return;
    }
    // Closing now would drop the level the player is earning, so the back key and back button have
    // no effect until the advertisement answers.
    const bool adOpen =
        std::any_of(levelButtons.begin(), levelButtons.end(), [](const eng::Ref<UiChallengeButton>& ref) {
            return ref.Get() != nullptr && ref.Get()->AdPending();
        });
    if (adOpen) {
        return;
    }
    // Set ahead of the action so that a nested Close or Back returns at once and the action runs a
    // single time.
    closed_ = true;
    if (const std::function<void(int)> onClose = std::move(onClose_)) {
        onClose(result_);
    }
    GameState::Back();
}

} // namespace Orra
