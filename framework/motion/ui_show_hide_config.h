#pragma once
// The shared show/hide motion presets, packaged as "Configs/UiShowHideConfig" and referenced by id from
// UiShowHide elements (startConfigId, hideConfigId).
//
// Ids are positive and unique; 0 or less means "no preset". Presets written without an id (or with 0)
// get the next free numbers in list order when the asset loads, the same numbering a designer tool
// would store, so a hand-edited file never leaves a preset unreachable.

#include <string>
#include <vector>

#include "framework/config/static_config.h"
#include "platform/data/math_json.h"
#include "platform/math/curve.h"
#include "platform/math/vector.h"

namespace Torvik {

class UiShowHideConfig : public StaticConfig<UiShowHideConfig> {
public:
    struct State {
        std::string name; // a label for designers, unused at run time
        float delay = 0;  // seconds, added to the element's own delay
        // Progress (0..1 over one second) to blend factor; values above 1 overshoot position and scale.
        eng::AnimationCurve curve = eng::AnimationCurve::Linear(0, 0, 1, 1);
        eng::Vector3 direction{0, 0, 0}; // 600 UI units per unit
        eng::Vector3 scale{1, 1, 1};
        float alpha = 0;
        int id = 0;
        ENG_FIELDS(name, delay, curve, direction, scale, alpha, id)
    };

    std::vector<State> configs;
    ENG_FIELDS(configs)

    void OnInitialize() override { AssignIds(); }

    // The first preset whose id is `id`, else `defaultState`; `defaultState` for ids of 0 or less.
    // Loads the asset on first use.
    static const State* GetStateById(int id, const State* defaultState = nullptr);

    // Gives every preset with an id of 0 or less the next number after the largest id (at least 0).
    void AssignIds();
};

} // namespace Torvik
