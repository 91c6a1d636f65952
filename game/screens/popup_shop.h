#pragma once
// The skin shop, a popup over the main menu while the playground is in its Shop state (the camera's
// shop setting frames the robot). The player pages through SkinConfig's skins on the live robot,
// buys a locked one with coins, buys a random locked one for Shop().skinRandomlyCost coins, wears an
// owned one (which closes the shop) and earns Shop().coinReward coins per rewarded advertisement.
//
// Browsing wraps at both ends. A preview dresses only the robot's own material instances; closing the
// shop dresses the robot in the worn skin again. Buying never wears: it spends the cost with the item
// "shop_<name>" (the random skin: "shop_random"), unlocks the skin (onUnlockItem only when it was
// newly owned) and offers the wear button. Too few coins open "Not enough Coin!" with OK alone and
// change nothing. The random skin is drawn uniformly from the skins not owned yet with
// eng::Random::Global(); with every skin owned its button hides.
//
// While open, the robot switches Killer/Cleaner as a show, each mode held a whole 2, 3 or 4 seconds
// of game time; closing stops the show.
//
// Coins for an advertisement go through the game's rewarded place "shop_resource" (game/play/ad_rules.h);
// a test may set RewardedAd() to answer instead. No fill or no reward pays nothing and the button stays
// usable.
//
// Back() (also the back button and wearing) closes once: the menu's show/hide elements come back,
// the robot wears Profile::SkinId, the Setup callback runs, then the popup closes.
// Main thread only.

#include <functional>

#include "framework/ui/game_state.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/data/fields.h"
#include "platform/ui/ui_event.h"
#include "services/ads/ad.h"

namespace eng {
class Button;
class SceneObject;
class Text;
} // namespace eng

namespace Orra {

class Popup_Shop : public Torvik::GameState {
public:
    // Shows the rewarded advertisement of `place` and answers once whether it paid.
    using RewardedAdShow = std::function<void(const Infrastructure::Ad::Place& place, std::function<void(bool)>)>;
    // The advertisement hook; empty (no advertisement available) until the service sets it, and again
    // after every static reset.
    static RewardedAdShow& RewardedAd();

    eng::Ref<eng::Button> nextSkin;
    eng::Ref<eng::Button> prevSkin;
    eng::Ref<eng::Button> claimButton;           // buy
    eng::Ref<eng::Button> useButton;             // wear
    eng::Ref<eng::Button> claimCoinWithAdButton; // may be absent
    eng::Ref<eng::Button> randomSkinButton;      // may be absent
    eng::Ref<eng::Text> claimCoinLabel;
    eng::Ref<eng::SceneObject> lockPanel; // over a skin not owned
    eng::Ref<eng::Text> costValue;
    eng::Ref<eng::Text> randomCostLabel;
    eng::Ref<eng::Text> skinNameLabel;
    eng::Ref<eng::Button> backButton; // may be absent
    eng::UiEvent<> onSelectItem;
    eng::UiEvent<> onUnlockItem;
    ENG_FIELDS(nextSkin, prevSkin, claimButton, useButton, claimCoinWithAdButton, randomSkinButton, claimCoinLabel,
               lockPanel, costValue, randomCostLabel, skinNameLabel, backButton, onSelectItem, onUnlockItem)

    // Called by the menu right after opening; `callback` runs when the shop closes.
    void Setup(std::function<void()> callback);
    void Start() override;
    void Back() override;

    void NextSkin();
    void PrevSkin();
    void OnClaimClick();
    void OnRandomSkinClick();
    void OnUseItem() { UseItem(currentSkinIndex_); }
    void UseItem(int skinId);
    void OnClickClaimCoinWithAd();
    // Owns skin `itemId`; raises onUnlockItem when it was not owned before.
    void UnlockItem(int itemId);
    void UpdateVisual();

    int CurrentSkinIndex() const { return currentSkinIndex_; }

private:
    void Show(int skinId);
    bool Pay(int cost, std::string_view item);
    eng::Routine ModeShow();

    std::function<void()> callback_;
    int currentSkinIndex_ = 0;
    eng::RoutineHandle modeShow_;
    bool closed_ = false;
};

} // namespace Orra
