#pragma once
// The game's four currency counters: each reads its currency from the stored profile or from the
// statistics of the level being played, as its `source` says (any other source shows 0).

#include "platform/resources/component_registry.h"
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

// Registers the four presenters under their class names.
void RegisterPresenters(eng::ComponentRegistry& registry);

} // namespace Orra
