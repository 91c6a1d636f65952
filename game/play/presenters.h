#pragma once
// The game's four currency counters: each reads its currency from the stored profile or from the
// statistics of the level being played, as its `source` says (any other source shows 0).

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/resources/component_registry.h"
#include "platform/ui/button.h"
#include "services/presenter/resource_presenter.h"

namespace Orra {

class UiCoinsPresenter final : public Infrastructure::UiResourcePresenter<UiCoinsPresenter> {
public:
    int Value() const override;
};

class UiGemsPresenter final : public Infrastructure::UiResourcePresenter<UiGemsPresenter> {
public:
    int Value() const override;
};

class UiKeysPresenter final : public Infrastructure::UiResourcePresenter<UiKeysPresenter> {
public:
    int Value() const override;
};

class UiScoresPresenter final : public Infrastructure::UiResourcePresenter<UiScoresPresenter> {
public:
    int Value() const override;
};

// A button that grants coins to the level being played: each click adds `amount` to the coins grabbed
// (PlayInfo's statistics, never the stored profile) and sends them flying from the button to every
// coin counter. The widget gallery shows the counters with it. The button is the Button on the
// object unless set; an amount of 0 or less grants nothing.
class UiGrantCoinsButton final : public eng::Behaviour {
public:
    eng::Ref<eng::Button> button;
    int amount = 20;
    ENG_FIELDS(button, amount)

    void Awake() override;
    // What a click does.
    void Grant();

private:
    eng::Subscription click_;
};

// Registers the four presenters and the grant button under their class names.
void RegisterPresenters(eng::ComponentRegistry& registry);

} // namespace Orra
