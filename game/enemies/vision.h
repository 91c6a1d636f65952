#pragma once
// An enemy's awareness of the robot: every kSearchSeconds it asks its cone (the first FieldOfView on
// its object or below) for a visible target and runs a small state machine over the answer.
//
//   Idle, Warning --(a counting target is seen)--> Attacking --(nothing seen at a search)--> Warning
//
// A target counts when the robot's mode is in playerModeMask or its gun is active; after the first
// sighting the mask holds both modes. There is no automatic way back to Idle: the enemy kinds set it.
// Searches change nothing unless the level is being played and there is a robot.
//
// The first sighting also switches the music to the action music (once, while it is not playing) and,
// when no living enemy had seen the robot yet, plays the detection sound. When the last vision that
// saw the robot is destroyed the level music comes back. Every state change recolours the cone,
// switches the head symbol (the first VisionIndicator on the object or below) and then raises
// onStateChanged with the previous state; a blind vision refuses changes.
//
// Created when its object becomes active (state Idle, the search started); an enemy subscribing
// later does not see that first change. Main thread only.

#include <cstdint>

#include "framework/ui/base.h"
#include "game/enemies/field_of_view.h"
#include "game/enemies/vision_indicator.h"
#include "game/enemies/vision_state.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"
#include "platform/math/vector.h"

namespace Orra {

class Vision : public Torvik::Base {
public:
    static constexpr float kSearchSeconds = 0.1f; // game time between two searches
    static constexpr float kMusicVolume = 0.5f;
    static constexpr int kAllModes = 3; // both mode flags of EnemyTarget

    int playerModeMask = kAllModes; // EnemyTarget mode flags this enemy reacts to
    std::uint32_t targetMask = 0;   // physics layer bits that can be seen
    std::uint32_t obstacleMask = 0; // physics layer bits that block sight
    ENG_FIELDS(playerModeMask, targetMask, obstacleMask)

    eng::Event<VisionState> onStateChanged; // raised with the PREVIOUS state
    bool isBlind = false;

    VisionState State() const { return state_; }
    // Refused while blind and when `newState` is the current state.
    void SetVisionState(VisionState newState);

    // The target of the last sighting (kept while attacking), or null.
    eng::SceneObject* TargetObject() const { return targetObject_.Get(); }
    void SetTargetObject(eng::SceneObject* target) { targetObject_ = target; }

    // Hangs the cone under `node` where it is, then straight above the node's origin at its current
    // local height; null: back under the vision's own object at its first local position, unturned.
    void SetParent(eng::SceneObject* node);

    bool HasSeenPlayer() const { return hasSeenPlayer_; }
    // Living visions that have seen the robot.
    static int NumberOfEnemySeenByPlayer();

    FieldOfView* GetFieldOfView() const { return fieldOfView_.Get(); }
    VisionIndicator* Indicator() const { return indicator_.Get(); }

    // One search's answer (null: nothing visible).
    void OnFindTarget(eng::SceneObject* target);

    void Awake() override;
    void OnDestroy() override;

private:
    eng::Routine Search();

    VisionState state_ = VisionState::None;
    eng::Ref<eng::SceneObject> targetObject_;
    bool hasSeenPlayer_ = false;
    eng::Ref<VisionIndicator> indicator_;
    eng::Ref<FieldOfView> fieldOfView_;
    eng::Vector3 fovPrimaryLocalPosition_;
};

} // namespace Orra
