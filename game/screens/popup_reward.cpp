/*
 * Drives one prize from display to payment, and the social panels that open a page and pay a gift
 * once. Setup stores the prize and the close action, picks the visible buttons and pictures and
 * adds the claim and use listeners. Both ways of taking the prize, Claim and Back, go through Pay,
 * with claimed_ keeping it to one payment. closing_, set in PreClose, turns away clicks that
 * arrive during the close. The social panels share one click path in UiSocialPanelBase, and the
 * subclasses supply the stored flag, the gift and the address.
 */
#include "game/screens/popup_reward.h"

#include <charconv>
#include <utility>

#include "framework/helpers/composite_format.h"
#include "framework/motion/ui_show_hide.h"
#include "framework/ui/game_manager.h"
#include "game/config/analytics.h"
#include "game/config/config.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "game/play/player.h"
#include "game/play/player_presentation.h"
#include "game/play/presenters.h"
#include "game/screens/play_screens.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/device/device.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "services/profile/profile.h"

namespace Orra {

namespace {

// Takes null so that callers can pass a button the template leaves out; the action is then
// dropped.
void OnClick(eng::Button* button, std::function<void()> action) {
    if (button != nullptr) {
        button->OnClick().AddListener(std::move(action));
    }
}

// A skin number the skin list has, or none.
const SkinConfig::SkinModel* SkinOf(int id) {
    const auto& skins = SkinConfig::Skins();
    // Both bounds are tested before the cast, because a negative id would become a huge index.
    // With 5 skins, ids 0 to 4 give a pointer, while -1 and 5 give null.
    return id >= 0 && id < static_cast<int>(skins.size()) ? &skins[static_cast<std::size_t>(id)] : nullptr;
}

bool IsWebAddress(const std::string& url) {
    return url.starts_with("https://") || url.starts_with("http://");
}

} // namespace

void SetActiveIfPresent(eng::Component* element, bool active) {
    if (element != nullptr) {
        element->SceneObject().SetActive(active);
    }
}

void SetActiveIfPresent(eng::SceneObject* element, bool active) {
    if (element != nullptr) {
        element->SetActive(active);
    }
}

// --- Popup_Reward ---

void Popup_Reward::Awake() {
    LogScreenOpened(*this);
}

void Popup_Reward::Start() {
    // Listeners hold a Ref rather than `this` and test it on each click, so a click after the
    // popup is gone does nothing.
    const eng::Ref<Popup_Reward> self(this);
    OnClick(loseIt.Get(), [self] {
        if (Popup_Reward* popup = self.Get()) {
            popup->Back();
        }
    });
}

Popup_Reward* Popup_Reward::Setup(const Reward& reward, std::function<void()> onClose) {
    // The prize is copied because Claim, Pay and UseReward read it long after this call has
    // returned.
    reward_ = reward;
    callBack_ = std::move(onClose);
    // At most one of these three buttons shows: cost 25 gives buy, 0 gives claim, -1 gives the
    // advertisement. Any other negative cost shows none of them.
    SetActiveIfPresent(buyButton.Get(), reward.cost > 0);
    SetActiveIfPresent(claimButton.Get(), reward.cost == 0);
    SetActiveIfPresent(adButton.Get(), reward.cost == -1);
    SetActiveIfPresent(useButton.Get(), false);
    SetActiveIfPresent(loseIt.Get(), false);
    SetActiveIfPresent(skinPreview.Get(), false);
    SetActiveIfPresent(resource.Get(), false);
    eng::Text* value = rewardValueLabel.Get();
    // Switches on the label's parent too, since the parent frames the number. It runs just for
    // coins and for skins in the list; otherwise the label keeps its authored text.
    const auto showValue = [value](const std::string& text) {
        if (value == nullptr) {
            return;
        }
        SetActiveIfPresent(value->SceneObject().Parent(), true);
        value->SetText(text);
    };
    if (reward.cost > 0) {
        if (eng::Text* cost = buyCostLabel.Get()) {
            cost->SetText(std::to_string(reward.cost));
        }
    }
    if (reward.rewardType == Reward::RewardType::Coin) {
        SetActiveIfPresent(resource.Get(), true);
        showValue(std::to_string(reward.value));
    } else if (reward.rewardType == Reward::RewardType::Skin) {
        SetActiveIfPresent(skinPreview.Get(), true);
        if (VisualSkin* robot = visualRobotSkin.Get()) {
            robot->Wear(reward.value);
        }
        // An id outside the list leaves the swatch and the name as they were. Pay tests the same
        // condition later and refuses such a prize.
        if (const SkinConfig::SkinModel* skin = SkinOf(reward.value)) {
            if (eng::Image* swatch = skinSwatch.Get()) {
                swatch->SetColor(skin->body);
            }
            showValue(skin->name);
        }
    }
    // After the prize's pictures and buttons are switched on, so that those just activated show too.
    Torvik::UiShowHide::ShowAll(SceneObject());
    const eng::Ref<Popup_Reward> self(this);
    OnClick(claimButton.Get(), [self] {
        if (Popup_Reward* popup = self.Get()) {
            popup->Claim();
        }
    });
    OnClick(useButton.Get(), [self] {
        if (Popup_Reward* popup = self.Get()) {
            popup->UseReward();
        }
    });
    return this;
}

// Claim calls this with the fly-in and Back without it. Neither checks before calling, so the
// callers must set claimed_ first to keep the prize from being paid twice.
bool Popup_Reward::Pay(bool animate) {
    switch (reward_.rewardType) {
    case Reward::RewardType::Coin:
        Infrastructure::Profile::EarnCoins(reward_.value, "daily", "0");
        // The coins are already earned here, so a missing label costs the animation and not the
        // prize.
        if (eng::Text* value = rewardValueLabel.Get(); animate && value != nullptr) {
            UiCoinsPresenter::Add(value->Transform(), reward_.value);
        }
        return true;
    case Reward::RewardType::Skin:
        // Tested before unlocking so that an id the skin list lacks never reaches the profile.
        if (SkinOf(reward_.value) == nullptr) {
            eng::Log::Error("Reward Type is not valid");
            return false;
        }
        Profile::UnlockSkin(reward_.value);
        return true;
    default:
        eng::Log::Error("Reward Type is not valid");
        return false;
    }
}

void Popup_Reward::Claim() {
    if (claimed_ || closing_) {
        return;
    }
    // Set before the event and the payment: a listener that calls Claim again returns at once, and
    // a later Back finds the prize taken and only closes.
    claimed_ = true;
    if (eng::Button* claim = claimButton.Get()) {
        claim->SetInteractable(false);
    }
    // Raised before Pay, so listeners run before the profile is credited, and also when the
    // payment then fails.
    onRewardClaimed.Invoke();
    if (!Pay(true)) {
        Torvik::GameManager::ClosePopup(false);
        return;
    }
    // A skin prize keeps the popup open after payment, because the player still has to choose
    // between wearing it and leaving it.
    if (reward_.rewardType == Reward::RewardType::Skin) {
        SetActiveIfPresent(buyButton.Get(), false);
        SetActiveIfPresent(adButton.Get(), false);
        SetActiveIfPresent(claimButton.Get(), false);
        for (eng::Button* button : {useButton.Get(), loseIt.Get()}) {
            if (button != nullptr) {
                button->SceneObject().SetActive(true);
                // ShowAll in Setup ran while these two were inactive, so each needs its own call
                // once it is activated.
                Torvik::UiShowHide::ShowAll(button->SceneObject());
            }
        }
        return;
    }
    const eng::Ref<Popup_Reward> self(this);
    // Back finds claimed_ set and does not pay a second time. If the popup has gone before the
    // delay ends, the Ref is null and nothing happens.
    DelayCall(kCoinCloseDelay, [self] {
        if (Popup_Reward* popup = self.Get()) {
            popup->Back();
        }
    });
}

void Popup_Reward::UseReward() {
    // Wearing needs a skin that was already claimed, so calling this early cannot put on a prize
    // that was not paid.
    if (!claimed_ || closing_ || reward_.rewardType != Reward::RewardType::Skin) {
        return;
    }
    // The profile is written first and does not depend on the robot; without a player object only
    // the live change of clothes is skipped.
    Profile::SetSkinId(reward_.value);
    if (Player* robot = PlayInfo::PlayerObject().Get()) {
        if (auto* skin = robot->SceneObject().GetComponent<VisualSkin>()) {
            skin->Wear(reward_.value);
        }
    }
    Torvik::GameManager::ClosePopup(false);
}

void Popup_Reward::Back() {
    if (closing_) {
        return;
    }
    if (!claimed_) {
        // Marked before paying, as in Claim. The result of Pay is ignored, so the popup closes
        // even for a prize that cannot be paid, and onRewardClaimed is not raised on this path.
        claimed_ = true;
        Pay(false);
    }
    GameState::Back();
}

float Popup_Reward::PreClose() {
    // Set before the close action runs, so if that action calls Claim, UseReward or Back, they
    // return at once.
    closing_ = true;
    if (const std::function<void()> close = std::move(callBack_)) {
        close();
    }
    return GameState::PreClose();
}

// --- Social panels ---

void UiSocialPanelBase::Start() {
    if (eng::Text* label = rewardLabel.Get()) {
        // The authored text is kept because SetText overwrites the format. With "+{0}" and a value
        // of "50" the label reads "+50".
        labelFormat_ = label->GetText();
        label->SetText(Torvik::CompositeFormat::Format(labelFormat_, {Gift().value}));
    }
    const eng::Ref<UiSocialPanelBase> self(this);
    for (eng::Button* button : {justShowButton.Get(), getRewardButton.Get()}) {
        OnClick(button, [self] {
            if (UiSocialPanelBase* panel = self.Get()) {
                panel->OnButtonClicked();
            }
        });
    }
    RefreshButtons();
}

// The gift does not depend on the page having opened, as OpenLink reports no result. The flag is
// stored before the gift is paid, so a nested click cannot pay again, and the buttons are
// refreshed last to reflect the new flag.
void UiSocialPanelBase::OnButtonClicked() {
    OpenLink();
    if (!RewardIsGiven()) {
        SetRewardIsGiven(true);
        GiveTheGift();
    }
    RefreshButtons();
}

void UiSocialPanelBase::RefreshButtons() {
    const bool given = RewardIsGiven();
    // The two conditions are exact opposites, so one button shows at a time. giveRewardFirstTime
    // only picks the button; whether a click pays depends on RewardIsGiven alone.
    SetActiveIfPresent(justShowButton.Get(), given || !giveRewardFirstTime);
    SetActiveIfPresent(getRewardButton.Get(), !given && giveRewardFirstTime);
}

void UiSocialPanelBase::OpenLink() {
    const std::string url = Url();
    if (!IsWebAddress(url)) {
        eng::Log::Warning("[Socials] Not an http or https address, not opened: " + url);
    } else if (const auto opener = eng::Device::AddressOpener(); opener == nullptr || !opener->Open(url)) {
        eng::Log::Warning("[Socials] The address could not be opened: " + url);
    }
    SendLinkOpenedEvent();
}

int UiSocialPanelBase::Amount() const {
    const std::string& text = Gift().value;
    int amount = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), amount);
    // The whole text must be a number that fits an int. "25" gives 25, while "25x", " 25",
    // "99999999999" and an empty text give kFallbackGift, 10.
    return error == std::errc{} && end == text.data() + text.size() ? amount : kFallbackGift;
}

void UiSocialPanelBase::GiveTheGift() {
    const Infrastructure::RewardModel& gift = Gift();
    const int amount = Amount();
    // The pictures fly from the reward button if there is one, otherwise from the panel itself.
    // OnButtonClicked hides that button only after this method returns.
    eng::Transform* from = getRewardButton.Get() != nullptr ? &getRewardButton.Get()->Transform() : &Transform();
    using InfraProfile = Infrastructure::Profile;
    if (gift.IsCoin()) {
        InfraProfile::EarnCoins(amount, Place(), "");
        UiCoinsPresenter::Add(*from, amount);
    } else if (gift.IsGem()) {
        InfraProfile::EarnGems(amount, Place(), "");
        UiGemsPresenter::Add(*from, amount);
    } else if (gift.IsKey()) {
        InfraProfile::EarnKeys(amount, Place(), "");
        UiKeysPresenter::Add(*from, amount);
    } else if (gift.type == "Score") {
        // Score has no earning call here that takes a place, so the new total is computed and
        // stored: 40 with a gift of 10 becomes 50.
        InfraProfile::SetScore(InfraProfile::Score() + amount);
        UiScoresPresenter::Add(*from, amount);
    }
}

bool UiInstagramPanel::RewardIsGiven() const {
    return Infrastructure::Profile::Instagram();
}
void UiInstagramPanel::SetRewardIsGiven(bool given) {
    Infrastructure::Profile::SetInstagram(given);
}
const Infrastructure::RewardModel& UiInstagramPanel::Gift() const {
    return Config::Rewards().instagram;
}
std::string UiInstagramPanel::Url() const {
    return Config::Socials().instagramUrlGlobal;
}

// This flag lives in Profile, whereas the Instagram flag lives in Infrastructure::Profile; keep
// the two apart when changing either.
bool UiYoutubePanel::RewardIsGiven() const {
    return Profile::Youtube();
}
void UiYoutubePanel::SetRewardIsGiven(bool given) {
    Profile::SetYoutube(given);
}
const Infrastructure::RewardModel& UiYoutubePanel::Gift() const {
    return Config::Rewards().youtube;
}
std::string UiYoutubePanel::Url() const {
    return Config::Socials().youtubeUrlGlobal;
}
void UiYoutubePanel::SendLinkOpenedEvent() {
    Analytics::YoutubeButtonClicked();
}

} // namespace Orra
