/*
 * Runs the skin shop on the live robot. Setup wires the buttons, starts the mode show and displays
 * the worn skin; Start then writes the numbers into the labels. Browsing moves currentSkinIndex_
 * through Show, which dresses the robot without touching the profile. Purchases go through Pay
 * before UnlockItem, and UpdateVisual derives the buttons from the profile again. Back undoes the
 * preview and the hidden menu, and closed_ makes it, and the wired clicks, work once.
 */
#include "game/screens/popup_shop.h"

#include <string>
#include <vector>

#include "framework/motion/ui_show_hide.h"
#include "framework/ui/game_manager.h"
#include "framework/ui/popup_confirm.h"
#include "game/config/config.h"
#include "game/config/play_info.h"
#include "game/config/profile.h"
#include "game/play/ad_rules.h"
#include "game/play/player.h"
#include "game/play/player_presentation.h"
#include "game/play/presenters.h"
#include "game/screens/play_screens.h"
#include "game/screens/screen_text.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/static_reset.h"
#include "platform/math/random.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "services/analytics/analytics.h"
#include "services/profile/profile.h"

namespace Orra {

namespace {

using Skins = std::vector<SkinConfig::SkinModel>;

Player* Robot() {
    return PlayInfo::PlayerObject().Get();
}

// Changes only how the robot looks and stores nothing, so it serves both for previews and for
// putting the worn skin back. Without a robot it does nothing.
void Dress(int skinId) {
    if (Player* robot = Robot()) {
        if (auto* skin = robot->SceneObject().GetComponent<VisualSkin>()) {
            skin->Wear(skinId);
        }
    }
}

void SetActive(eng::Component* part, bool active) {
    if (part != nullptr) {
        part->SceneObject().SetActive(active);
    }
}

void SetActive(eng::SceneObject* part, bool active) {
    if (part != nullptr) {
        part->SetActive(active);
    }
}

// Built afresh from the profile on each call, so it is right straight after a purchase. With skins
// 0 to 3 and 0 and 2 owned, it returns 1 and 3.
std::vector<int> LockedSkins() {
    std::vector<int> locked;
    for (int id = 0; id < static_cast<int>(SkinConfig::Skins().size()); ++id) {
        if (!Profile::HasSkin(id)) {
            locked.push_back(id);
        }
    }
    return locked;
}

} // namespace

Popup_Shop::RewardedAdShow& Popup_Shop::RewardedAd() {
    static RewardedAdShow show;
    // The static's initialiser runs once, so the reset is registered on the first call and not
    // again. The reset empties the hook and leaves it usable.
    static const bool registered = [] {
        eng::RegisterStaticReset([] { show = nullptr; });
        return true;
    }();
    (void)registered;
    return show;
}

void Popup_Shop::Setup(std::function<void()> callback) {
    LogScreenOpened(*this);
    callback_ = std::move(callback);
    Infrastructure::Analytics::Design::NewEvent(Infrastructure::Analytics::Provider::Default, "open_shop", true);
    // Set before anything is shown, because UpdateVisual uses this index on the skin list without
    // testing it.
    currentSkinIndex_ = SkinConfig::Clamp(Profile::SkinId());
    const eng::Ref<Popup_Shop> self(this);
    auto wire = [&self](eng::Button* button, void (Popup_Shop::*handler)()) {
        if (button != nullptr) {
            button->OnClick().AddListener([self, handler] {
                // Covers both a shop that is gone and one that is closing but still exists, so a
                // late click cannot buy or page.
                if (Popup_Shop* shop = self.Get(); shop != nullptr && !shop->closed_) {
                    (shop->*handler)();
                }
            });
        }
    };
    wire(backButton.Get(), &Popup_Shop::Back);
    wire(claimCoinWithAdButton.Get(), &Popup_Shop::OnClickClaimCoinWithAd);
    wire(randomSkinButton.Get(), &Popup_Shop::OnRandomSkinClick);
    wire(nextSkin.Get(), &Popup_Shop::NextSkin);
    wire(prevSkin.Get(), &Popup_Shop::PrevSkin);
    wire(claimButton.Get(), &Popup_Shop::OnClaimClick);
    wire(useButton.Get(), &Popup_Shop::OnUseItem);
    // The handle is kept because the routine has no end of its own; Back stops it.
    modeShow_ = StartRoutine(ModeShow());
    Show(currentSkinIndex_);
    // The current state is the menu under this popup. Back makes the matching ShowAll call, so the
    // two must stay paired.
    if (Torvik::GameState* menu = Torvik::GameManager::CurrentState()) {
        Torvik::UiShowHide::HideAll(menu->SceneObject());
    }
}

void Popup_Shop::Start() {
    // The labels' own localisation writes their authored strings when they start, so the numbers go
    // in here, after that.
    const Model::Shop& shop = Config::Shop();
    ShowText(claimCoinLabel.Get(), {"shop_ad_coins", {shop.coinReward}});
    ShowText(randomCostLabel.Get(), {"shop_cost", {shop.skinRandomlyCost}});
    // Show in Setup already wrote the cost and the name, but the labels' start may have replaced
    // them, so they are written again.
    UpdateVisual();
    Torvik::UiShowHide::ShowAll(SceneObject());
}

eng::Routine Popup_Shop::ModeShow() {
    for (PlayerMode mode = PlayerMode::Killer;;
         mode = mode == PlayerMode::Killer ? PlayerMode::Cleaner : PlayerMode::Killer) {
        // The robot is looked up on each turn, so the show goes on if there is none for a while or
        // it is replaced.
        if (Player* robot = Robot()) {
            robot->SetMode(mode);
        }
        // The upper bound is exclusive, which gives waits of 2, 3 or 4 seconds.
        co_await eng::WaitForSeconds{static_cast<float>(eng::Random::Global().Range(2, 5))};
    }
}

void Popup_Shop::NextSkin() {
    // The index may step outside the list here; Show brings it back. With 8 skins, going on from 7
    // asks for 8 and lands on 0.
    Show(currentSkinIndex_ + 1);
}

void Popup_Shop::PrevSkin() {
    Show(currentSkinIndex_ - 1);
}

void Popup_Shop::Show(int skinId) {
    currentSkinIndex_ = SkinConfig::Clamp(skinId);
    Dress(currentSkinIndex_);
    UpdateVisual();
}

void Popup_Shop::UpdateVisual() {
    const SkinConfig::SkinModel& skin = SkinConfig::Skins()[static_cast<std::size_t>(currentSkinIndex_)];
    const bool owned = Profile::HasSkin(currentSkinIndex_);
    // The worn skin gets neither the wear nor the buy button: it is owned, but there is nothing to
    // change. An owned skin that is not worn gets wear, and a locked one gets buy.
    SetActive(useButton.Get(), owned && currentSkinIndex_ != Profile::SkinId());
    SetActive(lockPanel.Get(), !owned);
    SetActive(claimButton.Get(), !owned);
    SetActive(randomSkinButton.Get(), !LockedSkins().empty());
    if (eng::Text* name = skinNameLabel.Get()) {
        name->SetText(skin.name);
    }
    if (!owned) {
        ShowText(costValue.Get(), {"shop_cost", {skin.cost}});
    }
}

bool Popup_Shop::Pay(int cost, std::string_view item) {
    // Having exactly the cost is enough: 100 coins pay for 100. With 99 the message opens, false
    // is returned and no coins are spent.
    if (Infrastructure::Profile::Coins() < cost) {
        Torvik::GameManager::OpenPopup<Torvik::Popup_Confirm>()->SetupByKey("shop_not_enough", true, false, nullptr);
        return false;
    }
    Infrastructure::Profile::SpendCoins(cost, "shop", item);
    UiCoinsPresenter::Remove(cost);
    return true;
}

void Popup_Shop::OnClaimClick() {
    const SkinConfig::SkinModel& skin = SkinConfig::Skins()[static_cast<std::size_t>(currentSkinIndex_)];
    // Ownership is tested first, so a skin already owned is never charged. Pay has side effects
    // and must stay the last condition.
    if (Profile::HasSkin(currentSkinIndex_) || !Pay(skin.cost, skin.name)) {
        return;
    }
    UnlockItem(currentSkinIndex_);
    UpdateVisual();
}

void Popup_Shop::OnRandomSkinClick() {
    const std::vector<int> locked = LockedSkins();
    // With nothing left to draw this returns before Pay, so no coins are taken, and the draw below
    // always has a list with at least one entry.
    if (locked.empty() || !Pay(Config::Shop().skinRandomlyCost, "random")) {
        return;
    }
    // Draws a position, not a skin id. With 1, 4 and 6 locked the range is 0 to 2, and position 1
    // gives skin 4.
    const int drawn = locked[static_cast<std::size_t>(eng::Random::Global().Range(0, static_cast<int>(locked.size())))];
    UnlockItem(drawn);
    Show(drawn);
}

void Popup_Shop::UnlockItem(int itemId) {
    if (Profile::UnlockSkin(itemId)) {
        onUnlockItem.Invoke();
    }
}

void Popup_Shop::UseItem(int skinId) {
    // The id comes from the caller, so ownership is tested here and not left to the hidden button.
    if (!Profile::HasSkin(skinId)) {
        return;
    }
    // Must come before Back, which dresses the robot from Profile::SkinId and would otherwise put
    // the old skin back on.
    Profile::SetSkinId(skinId);
    Dress(skinId);
    SetActive(useButton.Get(), false);
    onSelectItem.Invoke();
    Back();
}

void Popup_Shop::OnClickClaimCoinWithAd() {
    // Tests replace the show; the game asks the advertisement service.
    const RewardedAdShow& hook = RewardedAd();
    // This is a copy, so clearing or replacing the hook while the advertisement runs does not
    // destroy the function being called.
    const RewardedAdShow show =
        hook ? hook : [](const Infrastructure::Ad::Place& place, std::function<void(bool)> done) {
            Ad::MyShowRewarded(&place, std::move(done));
        };
    const eng::Ref<Popup_Shop> self(this);
    show(Config::CustomAdPlaces().shopResource, [self](bool rewarded) {
        Popup_Shop* shop = self.Get();
        // The answer can come much later, so the shop is tested for being gone or closed before
        // any member is used.
        if (!rewarded || shop == nullptr || shop->closed_) {
            return;
        }
        const int reward = Config::Shop().coinReward;
        Infrastructure::Profile::EarnCoins(reward, "shop", "claim_coin");
        if (eng::Button* button = shop->claimCoinWithAdButton.Get()) {
            UiCoinsPresenter::Add(button->Transform(), reward);
        }
    });
}

void Popup_Shop::Back() {
    if (closed_) {
        return;
    }
    // Set first, so that a callback or listener calling Back again returns at once.
    closed_ = true;
    if (modeShow_) {
        StopRoutine(modeShow_);
    }
    if (Torvik::GameState* menu = Torvik::GameManager::CurrentState()) {
        Torvik::UiShowHide::ShowAll(menu->SceneObject());
    }
    // Drops a preview of a skin that was only looked at, as well as one that was bought but not
    // put on.
    Dress(Profile::SkinId());
    if (callback_) {
        // Moved into a local, so the member is not the function that is running. The callback runs
        // before the popup itself is closed.
        const std::function<void()> callback = std::move(callback_);
        callback();
    }
    GameState::Back();
}

} // namespace Orra
