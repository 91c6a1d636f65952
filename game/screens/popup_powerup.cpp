/*
 * Offers power-ups on cards and closes once they are used up. Setup asks Offers for the
 * definitions and hands one to each card with a refresh action. A claim goes through an
 * advertisement or a purchase to EnablePowerUp, which activates the power-up and calls that
 * action, so RefreshCards reprices the other cards or closes the popup through Back. Card and
 * popup share no state but the cards' flags: Back reads which card has an advertisement open, and
 * withdraws them all before it reports the close.
 */
#include "game/screens/popup_powerup.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "audio/audio_player.h"
#include "framework/motion/ui_show_hide.h"
#include "framework/ui/game_manager.h"
#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/play/ad_rules.h"
#include "game/play/level_config.h"
#include "game/play/playground.h"
#include "game/play/presenters.h"
#include "game/screens/play_screens.h"
#include "game/screens/screen_text.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/math/random.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "services/analytics/analytics.h"
#include "services/profile/profile.h"

namespace Orra {

namespace {

void SetActive(eng::Component* part, bool active) {
    if (part != nullptr) {
        part->SceneObject().SetActive(active);
    }
}

} // namespace

// --- UiPowerUpCard ---

UiPowerUpCard* UiPowerUpCard::Setup(std::optional<PowerUpConfig> config, std::function<void()> onClaimed, bool withAd) {
    onClaimed_ = std::move(onClaimed);
    Transform().SetLocalScale({1, 1, 1});
    if (auto* motion = SceneObject().GetComponent<Torvik::UiShowHide>()) {
        motion->Show();
    }
    config_ = std::move(config);
    if (!config_) {
        SceneObject().SetActive(false);
        return this;
    }
    // Decided before UpdateContent, which can only add reasons for an advertisement. A price of 0
    // would otherwise pass as affordable and make the card a free coin card.
    claimWithAd = withAd || config_->price <= 0;
    UpdateContent(false);
    if (eng::Button* button = claimButton.Get()) {
        // A card set up again must not keep its earlier listener, or one click would claim twice.
        button->OnClick().RemoveAllListeners();
        const eng::Ref<UiPowerUpCard> self(this);
        button->OnClick().AddListener([self] {
            if (UiPowerUpCard* card = self.Get()) {
                card->ClaimPowerUp();
            }
        });
    }
    return this;
}

void UiPowerUpCard::UpdateContent(bool forceAd) {
    if (!config_) {
        return;
    }
    const bool canBuy = Infrastructure::Profile::Coins() >= config_->price;
    // The old value takes part, so the choice sticks even if the coins rise later. With 150 coins
    // and two cards at 100, buying the second leaves 50, and the refresh turns the first into an
    // advertisement card.
    claimWithAd = forceAd || claimWithAd || !canBuy;
    // A name the string files do not know reads as itself.
    ShowText(title.Get(), {config_->powerUpName, {}});
    if (eng::Image* picture = icon.Get(); picture != nullptr && !config_->icon.empty()) {
        picture->SetSprite(config_->icon);
    }
    SetActive(adContainer.Get(), claimWithAd);
    SetActive(buyContainer.Get(), !claimWithAd);
    if (eng::RectTransform* buy = buyContainer.Get(); buy != nullptr && !claimWithAd) {
        const auto texts = buy->SceneObject().GetComponentsInChildren<eng::Text>(true);
        if (!texts.empty()) {
            ShowText(texts.front(), {"powerup_price", {config_->price}});
        }
    }
}

void UiPowerUpCard::ClaimPowerUp() {
    // The advertisement answers later, so a second click could arrive in between; adPending_
    // rejects it even if the button still reacts.
    if (!config_ || hasClaimed_ || adPending_ || withdrawn_) {
        return;
    }
    claimWithAd ? ShowAd() : Buy();
}

void UiPowerUpCard::ShowAd() {
    adPending_ = true;
    SetClaimInteractable(false);
    eng::Log::Info("Showing Ad...");
    const eng::Ref<UiPowerUpCard> self(this);
    Ad::MyShowRewarded(&Config::CustomAdPlaces().rewardResource, [self](bool rewarded) {
        UiPowerUpCard* card = self.Get();
        if (card == nullptr) {
            return;
        }
        // Cleared before EnablePowerUp, whose claimed action can lead to Popup_PowerUp::Back().
        // That refuses to close while a card still reports an open advertisement, so the last
        // claim would leave the popup standing.
        card->adPending_ = false;
        if (rewarded) {
            card->EnablePowerUp();
        } else {
            card->SetClaimInteractable(true);
        }
    });
}

void UiPowerUpCard::Buy() {
    eng::Log::Info("Buying PowerUp...");
    const int price = config_->price;
    // When the coins cannot be spent nothing else changes: the card stays unclaimed and its button
    // usable. The presenter is only told once the spending has succeeded.
    if (!Infrastructure::Profile::SpendCoins(price, "power_up", PowerUpTypeName(config_->type))) {
        return;
    }
    UiCoinsPresenter::Remove(price);
    EnablePowerUp();
}

void UiPowerUpCard::EnablePowerUp() {
    if (!config_ || hasClaimed_ || withdrawn_) {
        return;
    }
    // Set before the claimed action runs, because RefreshCards reads it to count this card as
    // used. It also makes a repeated call harmless, so coins are not paid twice.
    hasClaimed_ = true;
    SetClaimInteractable(false);
    const PowerUpConfig& config = *config_;
    eng::Log::Info(config.powerUpName + " Power Up enable");
    if (config.type == PowerUpType::Money) {
        // Halves go to the even neighbour under the default rounding mode (2.5 pays 2).
        const int coins = static_cast<int>(std::nearbyint(config.value));
        // Paid before the claimed action, so the refresh of the other cards already compares their
        // prices with the higher balance.
        Infrastructure::Profile::EarnCoins(coins, "power_up", "extra_money");
        UiCoinsPresenter::Add(Transform(), coins);
    }
    Playground::ActivePowerUp(config);
    using Reporting = Infrastructure::Analytics;
    Reporting::Design::NewEvent(Reporting::Provider::Default, "unlock_powerup", true,
                                {"power_up", PowerUpTypeName(config.type), "cost_type", claimWithAd ? "ad" : "coin"});
    Torvik::AudioPlayer::Play(Factory::Sounds().powerUpActivated);
    if (auto* motion = SceneObject().GetComponent<Torvik::UiShowHide>()) {
        motion->Hide();
    }
    // The action may close the popup; nothing of the card is used after it.
    if (const std::function<void()> claimed = onClaimed_) {
        claimed();
    }
}

void UiPowerUpCard::Withdraw() {
    withdrawn_ = true;
    SetClaimInteractable(false);
}

bool UiPowerUpCard::Offered() const {
    // Both parts matter: a card beyond the offers is deactivated without ever receiving a
    // definition, and one set up without a definition is inactive as well.
    return config_.has_value() && SceneObject().ActiveSelf();
}

void UiPowerUpCard::SetClaimInteractable(bool interactable) {
    if (eng::Button* button = claimButton.Get()) {
        button->SetInteractable(interactable);
    }
}

// --- Popup_PowerUp ---

void Popup_PowerUp::Awake() {
    LogScreenOpened(*this);
}

void Popup_PowerUp::Start() {
    Torvik::UiShowHide::ShowAll(SceneObject());
}

std::vector<std::pair<std::optional<PowerUpConfig>, bool>> Popup_PowerUp::Offers() const {
    std::vector<std::pair<std::optional<PowerUpConfig>, bool>> offers;
    const LevelConfig* level = Playground::LevelConfig();
    if (level != nullptr && !level->powerUps.empty()) {
        for (const LevelConfig::PowerUpSetting& setting : level->powerUps) {
            // A setting whose definition is missing still takes its place as an empty entry;
            // skipping it would move later settings onto the wrong cards.
            offers.emplace_back(setting.GetConfig(), setting.claimWithAd);
        }
        return offers;
    }
    // A copy: the factory's list stays sorted by type.
    std::vector<PowerUpConfig> all = Factory::PowerUps::GetAllPowerUps();
    eng::Random& random = eng::Random::Global();
    // Each round fixes the item at n - 1 and goes on with those before it. With 4 items k is drawn
    // from 0..3, then 0..2, then 0..1; a list of 0 or 1 items draws nothing.
    for (int n = static_cast<int>(all.size()); n >= 2; --n) {
        const int k = random.Range(0, n);
        std::swap(all[static_cast<std::size_t>(k)], all[static_cast<std::size_t>(n - 1)]);
    }
    for (PowerUpConfig& config : all) {
        offers.emplace_back(std::move(config), false);
    }
    return offers;
}

Popup_PowerUp* Popup_PowerUp::Setup(std::function<void()> onClose) {
    onClose_ = std::move(onClose);
    if (Config::Gameplay().rcNoCoin) {
        if (auto* counter = SceneObject().GetComponentInChildren<UiCoinsPresenter>(true)) {
            SceneObject().World().Destroy(&counter->SceneObject());
        }
    }
    const eng::Ref<Popup_PowerUp> self(this);
    if (eng::Button* back = backButton.Get()) {
        back->OnClick().AddListener([self] {
            if (Popup_PowerUp* popup = self.Get()) {
                popup->Back();
            }
        });
    }
    // Asked for once and kept, since every call may shuffle anew and cards filled from separate
    // calls could show the same power-up twice.
    const auto offers = Offers();
    const auto refresh = [self] {
        if (Popup_PowerUp* popup = self.Get()) {
            popup->RefreshCards();
        }
    };
    bool filled = false;
    for (std::size_t i = 0; i < uiPowerUpCards.size(); ++i) {
        UiPowerUpCard* card = uiPowerUpCards[i].Get();
        if (card == nullptr) {
            continue;
        }
        if (i >= offers.size()) {
            card->SceneObject().SetActive(false);
            continue;
        }
        card->Setup(offers[i].first, refresh, offers[i].second);
        // Taken from the card and not from the number of offers, because an offer can be empty and
        // leave its card inactive.
        filled = filled || card->Offered();
    }
    if (!filled) {
        eng::Log::Info("[Popup_PowerUp] Nothing to offer; the popup closes");
        // Runs `onClose` before Setup has returned, so the caller must be ready for its action
        // during this call.
        Back();
    }
    return this;
}

// Walks the cards in list order, and only those after a claimed one are forced to advertisements.
// If the middle of three is claimed, the third becomes an advertisement card while the first keeps
// its coin price as long as the profile can pay it.
void Popup_PowerUp::RefreshCards() {
    if (closed_) {
        return;
    }
    bool earlierClaimed = false;
    bool anyLeft = false;
    for (const eng::Ref<UiPowerUpCard>& ref : uiPowerUpCards) {
        UiPowerUpCard* card = ref.Get();
        if (card == nullptr || !card->Offered()) {
            continue;
        }
        if (card->HasClaimed()) {
            earlierClaimed = true;
            continue;
        }
        anyLeft = true;
        card->UpdateContent(earlierClaimed);
    }
    if (anyLeft) {
        return;
    }
    if (eng::Button* back = backButton.Get()) {
        // Pressing the button instead of calling Back() also runs whatever else listens to it, as
        // a real press would.
        back->OnClick().Invoke();
    } else {
        Back();
    }
}

void Popup_PowerUp::Back() {
    if (closed_) {
        return;
    }
    const bool adOpen =
        std::any_of(uiPowerUpCards.begin(), uiPowerUpCards.end(),
                    [](const eng::Ref<UiPowerUpCard>& ref) { return ref.Get() != nullptr && ref.Get()->AdPending(); });
    if (adOpen) {
        return;
    }
    // Set before the action, so a Back() or a refresh called from inside it returns at once.
    closed_ = true;
    for (const eng::Ref<UiPowerUpCard>& card : uiPowerUpCards) {
        if (card.Get() != nullptr) {
            // Withdrawn before `onClose` runs, so no card can still activate a power-up once the
            // action has been told that the selection is over.
            card.Get()->Withdraw();
        }
    }
    if (const std::function<void()> onClose = std::move(onClose_)) {
        onClose();
    }
    GameState::Back();
}

} // namespace Orra
