/*
 * Feeds the coin, gem, key and score counters of the UI and handles a button that grants coins.
 * Each presenter hands the profile's amount and three level figures to SourceValue, and its
 * `source` setting decides the number shown. The button adds to the same level stats.
 */
#include "game/play/presenters.h"

#include "game/config/play_info.h"
#include "platform/core/scene_object.h"
#include "services/profile/profile.h"

namespace Orra {

using Infrastructure::SourceValue;

int UiCoinsPresenter::Value() const {
    const Stats& s = PlayInfo::stats;
    return SourceValue(source, Infrastructure::Profile::Coins(), s.TotalCoins(), s.grabbedCoins, s.availableCoins);
}

int UiGemsPresenter::Value() const {
    const Stats& s = PlayInfo::stats;
    return SourceValue(source, Infrastructure::Profile::Gems(), s.TotalGems(), s.grabbedGems, s.availableGems);
}

int UiKeysPresenter::Value() const {
    const Stats& s = PlayInfo::stats;
    return SourceValue(source, Infrastructure::Profile::Keys(), s.TotalKeys(), s.grabbedKeys, s.availableKeys);
}

int UiScoresPresenter::Value() const {
    const Stats& s = PlayInfo::stats;
    return SourceValue(source, Infrastructure::Profile::Score(), s.TotalScore(), s.grabbedScore, s.availableScore);
}

void UiGrantCoinsButton::Awake() {
    // A button already set is kept.
    if (!button) {
        button = SceneObject().GetComponent<eng::Button>();
    }
    if (eng::Button* b = button.Get()) {
        // The subscription is kept in a member because the handler captures this object.
        click_ = b->OnClick().Subscribe([this] { Grant(); });
    }
}

void UiGrantCoinsButton::Grant() {
    // Zero and negative amounts are ignored, so a click never lowers the count.
    if (amount <= 0) {
        return;
    }
    // Goes into the level's grabbed coins; the profile is not touched here.
    PlayInfo::stats.grabbedCoins += amount;
    UiCoinsPresenter::Add(Transform(), amount);
}

void RegisterPresenters(eng::ComponentRegistry& registry) {
    registry.Register<UiCoinsPresenter>("UiCoinsPresenter");
    registry.Register<UiGemsPresenter>("UiGemsPresenter");
    registry.Register<UiKeysPresenter>("UiKeysPresenter");
    registry.Register<UiScoresPresenter>("UiScoresPresenter");
    registry.Register<UiGrantCoinsButton>("UiGrantCoinsButton");
}

} // namespace Orra
