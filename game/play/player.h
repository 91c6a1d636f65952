#pragma once
// The robot. What is here is the state a level build and the power-ups set; steering, the modes,
// weapons and presentation come with later work.

#include "game/enemies/mortal_object.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace Orra {

class Player : public MortalObject {
public:
    // Robot template number `id`, placed at the given world pose (facing its +Z), at full health.
    void Setup(int id, eng::Vector3 position, eng::Quaternion rotation);
    using MortalObject::Setup;
    // Play has started (again: it runs at the start and after every revive, and does the same each time).
    void SetupPlaying();
    // The movement force is multiplied by `multiplier`; ignored while rage is active.
    void SpeedUp(float multiplier);
    // Rage: the multiplier is set and can no longer change.
    void ActiveRage(float multiplier);

    int TemplateId() const { return id_; }
    bool Playing() const { return playing_; }
    float SpeedMultiplier() const { return speedMultiplier_; }
    bool RageActive() const { return rage_; }

private:
    int id_ = 0;
    bool playing_ = false;
    float speedMultiplier_ = 1;
    bool rage_ = false;
};

} // namespace Orra
