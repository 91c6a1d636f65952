#pragma once
// The reward popup, which hands over one prize of the lucky spin or the daily reward (a
// Rewards::CustomRewardModel), and the social panels, which open the studio's pages and pay a gift
// the first time.
//
// Popup_Reward shows the buy, claim or advertisement button by the prize's cost (> 0, 0, -1; the buy
// and advertisement buttons do nothing: the game's prizes cost 0). Claiming a coin prize earns the
// coins (place "daily", item "0", whatever opened the popup), flies them to the coin counter and
// closes the popup after 1 second of game time. Claiming a skin unlocks it and offers the use button
// (wears it on the profile and the robot, then closes) and loseIt (closes without wearing). Any other
// type is logged and the top popup closed.
//
// The close action given to Setup runs exactly once, whichever way the popup closes (PreClose). The
// back key before the claim claims silently, then closes: the prize was drawn and its sequence moved
// on already, so backing out must not lose it. Main thread only.

#include <functional>
#include <string>

#include "framework/ui/game_state.h"
#include "game/config/rewards.h"
#include "game/play/player_presentation.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/ui/ui_event.h"

namespace eng {
class Button;
class Image;
class SceneObject;
class Text;
} // namespace eng

namespace Orra {

// Sets the active flag of an element a template may leave out (null: nothing happens).
void SetActiveIfPresent(eng::Component* element, bool active);
void SetActiveIfPresent(eng::SceneObject* element, bool active);

class Popup_Reward : public Torvik::GameState {
public:
    using Reward = Rewards::CustomRewardModel;
    // Seconds from a coin claim to the close.
    static constexpr float kCoinCloseDelay = 1;

    eng::Ref<eng::Button> adButton;
    eng::Ref<eng::Button> claimButton;
    eng::Ref<eng::Button> useButton; // starts inactive
    eng::Ref<eng::Button> buyButton;
    eng::Ref<eng::Button> loseIt; // starts inactive
    eng::Ref<eng::Text> buyCostLabel;
    eng::Ref<eng::Text> rewardValueLabel;   // its parent frames it
    eng::Ref<eng::SceneObject> resource;    // the coin picture
    eng::Ref<eng::SceneObject> skinPreview; // the preview of a skin prize, hidden otherwise
    eng::Ref<VisualSkin> visualRobotSkin;   // a robot in the preview, may be absent
    eng::Ref<eng::Image> skinSwatch;        // tinted with the skin's body colour, may be absent
    eng::UiEvent<> onRewardClaimed;
    ENG_FIELDS(adButton, claimButton, useButton, buyButton, loseIt, buyCostLabel, rewardValueLabel, resource,
               skinPreview, visualRobotSkin, skinSwatch, onRewardClaimed)

    // Called by the opener; `onClose` (may be empty) runs once when the popup closes. Returns the popup.
    Popup_Reward* Setup(const Reward& reward, std::function<void()> onClose);

    void Awake() override;
    void Start() override;
    float PreClose() override;
    // Before the claim: claims without the fly-in, then closes. After it: closes.
    void Back() override;

    void Claim();
    // Wears the won skin and closes the top popup.
    void UseReward();

    const Reward& Prize() const { return reward_; }
    bool Claimed() const { return claimed_; }

private:
    // Credits the prize; false for a type that cannot be paid.
    bool Pay(bool animate);

    Reward reward_;
    std::function<void()> callBack_;
    bool claimed_ = false;
    bool closing_ = false;
};

// A panel that opens one of the studio's pages and pays a gift on the first click of either button.
// The address must be http or https; anything else is logged and not opened (it comes from the
// locally stored configuration, which the player can edit). A failing opener is logged and ignored.
class UiSocialPanelBase : public eng::Behaviour {
public:
    // The amount when the gift's value text is empty or not a number.
    static constexpr int kFallbackGift = 10;

    eng::Ref<eng::Button> justShowButton;  // may be absent
    eng::Ref<eng::Button> getRewardButton; // may be absent
    eng::Ref<eng::Text> rewardLabel;       // its authored text is a format with "{0}" for the amount
    bool giveRewardFirstTime = true;

    virtual bool RewardIsGiven() const = 0;
    virtual void SetRewardIsGiven(bool given) = 0;
    // The gift's record in the configuration.
    virtual const Infrastructure::RewardModel& Gift() const = 0;
    virtual std::string Url() const = 0;
    // The place the gift is earned at.
    virtual std::string Place() const = 0;
    virtual void SendLinkOpenedEvent() {}

    void Start() override;
    void OnButtonClicked();
    void RefreshButtons();
    void OpenLink();
    void GiveTheGift();
    // The gift amount: the value text as an integer, kFallbackGift when it is empty or not a number.
    int Amount() const;

private:
    std::string labelFormat_;
};

class UiInstagramPanel final : public UiSocialPanelBase {
public:
    ENG_FIELDS(justShowButton, getRewardButton, rewardLabel, giveRewardFirstTime)
    bool RewardIsGiven() const override;
    void SetRewardIsGiven(bool given) override;
    const Infrastructure::RewardModel& Gift() const override;
    std::string Url() const override;
    std::string Place() const override { return "instagram"; }
};

class UiYoutubePanel final : public UiSocialPanelBase {
public:
    ENG_FIELDS(justShowButton, getRewardButton, rewardLabel, giveRewardFirstTime)
    bool RewardIsGiven() const override;
    void SetRewardIsGiven(bool given) override;
    const Infrastructure::RewardModel& Gift() const override;
    std::string Url() const override;
    std::string Place() const override { return "youtube"; }
    void SendLinkOpenedEvent() override;
};

} // namespace Orra
