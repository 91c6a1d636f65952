#pragma once
// The power-up selection offered before a level from the power-up level on: up to three cards, each
// one power-up for the coming level, paid with coins or with a rewarded advertisement. A claimed
// power-up is activated at once (Playground::ActivePowerUp). The popup closes by its back button, by
// the back key (the same path) or by itself once every offered card has been claimed; whichever way,
// the Setup action runs exactly once, before the popup closes.
//
// The cards come from the level's power-up settings (LevelConfig::powerUps, card i for setting i, with
// the setting's claimWithAd) or, when the level lists none, from the first three of a shuffled copy of
// the factory's definitions (claimWithAd false). The shuffle is Fisher-Yates on eng::Random::Global():
// for n from the count down to 2, k uniform in 0..n-1, items k and n-1 swapped. Cards left without a
// definition (fewer settings or definitions than cards, or a setting whose definition is not loaded,
// such as Money while rcNoCoin is on) are deactivated and take no further part: they are neither
// refreshed nor waited for. With no card filled the popup closes at once.
//
// While a card's advertisement is open the popup does not close (the advertisement answers the card
// that asked for it). Once closed, its cards claim nothing more, although they stay in view while
// the popup hides. Main thread only.

#include <functional>
#include <optional>
#include <vector>

#include "framework/ui/base.h"
#include "framework/ui/game_state.h"
#include "game/config/power_up.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"

namespace eng {
class Button;
class Image;
class RectTransform;
class Text;
} // namespace eng

namespace Orra {

// One card. Paid by advertisement (claimWithAd) it shows adContainer, by coins buyContainer, whose
// first text shows the price. Once claimed it hides and stays claimed.
class UiPowerUpCard : public Torvik::Base {
public:
    eng::Ref<eng::Text> title;
    eng::Ref<eng::Image> icon;
    eng::Ref<eng::Button> claimButton;
    eng::Ref<eng::RectTransform> adContainer;
    eng::Ref<eng::RectTransform> buyContainer;
    bool claimWithAd = false;
    ENG_FIELDS(title, icon, claimButton, adContainer, buyContainer, claimWithAd)

    // Stores `onClaimed`, brings the card back to scale 1 and shows it, then takes `config`. Without a
    // definition the card is deactivated. Otherwise it is an advertisement card when `withAd` is true
    // or the price is 0 or less, its content is updated, and its claim button claims it (the button's
    // earlier listeners are dropped). Returns the card.
    UiPowerUpCard* Setup(std::optional<PowerUpConfig> config, std::function<void()> onClaimed, bool withAd);
    // Becomes an advertisement card when `forceAd` is true or the profile's coins are below the price
    // (it never turns back into a coin card), then shows the definition's name, icon and way of paying.
    void UpdateContent(bool forceAd);
    // What the claim button does: an advertisement card shows the advertisement, a coin card buys.
    void ClaimPowerUp();
    // Activates the power-up (a Money card also pays its value, rounded half to even), reports
    // "unlock_powerup", plays the activation sound, hides the card and runs the claimed action.
    void EnablePowerUp();

    // Takes the card off offer for good (the popup closed): its button no longer claims anything, and
    // an advertisement's late reward is dropped.
    void Withdraw();

    // Offered: it has a definition and its object is active.
    bool Offered() const;
    bool HasClaimed() const { return hasClaimed_; }
    bool AdPending() const { return adPending_; }
    const std::optional<PowerUpConfig>& Config() const { return config_; }

private:
    void ShowAd();
    void Buy();
    void SetClaimInteractable(bool interactable);

    std::optional<PowerUpConfig> config_;
    std::function<void()> onClaimed_;
    bool hasClaimed_ = false;
    bool adPending_ = false;
    bool withdrawn_ = false;
};

class Popup_PowerUp : public Torvik::GameState {
public:
    eng::Ref<eng::Button> backButton;
    std::vector<eng::Ref<UiPowerUpCard>> uiPowerUpCards;
    ENG_FIELDS(backButton, uiPowerUpCards)

    // Called by the playing state right after opening the popup; `onClose` runs when it closes. Drops
    // the coin counter under rcNoCoin, fills the cards and wires the back button. Returns the popup.
    Popup_PowerUp* Setup(std::function<void()> onClose);

    void Awake() override;
    // Shows its show/hide elements on its first frame.
    void Start() override;
    // The back button's path: `onClose` once, then the popup closes. Ignored while an advertisement
    // of a card is open, and after the first time.
    void Back() override;
    // After each claim: every offered card not claimed is updated, as an advertisement card when a
    // card before it has been claimed; with none left the back button is pressed.
    void RefreshCards();

    bool Closed() const { return closed_; }

private:
    // The cards' definitions: the level's settings, else the shuffled copy of all definitions.
    std::vector<std::pair<std::optional<PowerUpConfig>, bool>> Offers() const;

    std::function<void()> onClose_;
    bool closed_ = false;
};

} // namespace Orra
