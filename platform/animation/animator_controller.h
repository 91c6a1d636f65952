#pragma once
// State machines for the Animator, read from JSON.
//
//   {"name": "Enemy",
//    "parameters": [{"name": "state", "type": "Int"}, {"name": "GunTrigger", "type": "Trigger"},
//                   {"name": "killing", "type": "Bool", "defaultValue": 0}],
//    "defaultState": "Idle",
//    "states": [{"name": "Idle", "clip": "Enemy_Idle", "speed": 1,
//                "transitions": [{"to": "Walk", "duration": 0.2,
//                                 "conditions": [{"parameter": "state", "mode": "Equals", "threshold": 1}]}]},
//               {"name": "Hit", "clip": "Enemy_Hit",
//                "transitions": [{"to": "Idle", "hasExitTime": true, "exitTime": 1, "duration": 0.1}]}],
//    "anyStateTransitions": [{"to": "Death", "conditions": [{"parameter": "state", "mode": "Equals", "threshold":
//    4}]}], "clips": [ ...clip objects as in animation_clip.h... ]}
//
// Parameter types: Float, Int, Bool, Trigger. Condition modes: If, IfNot (Bool, Trigger),
// Greater, Less (Float, Int), Equals, NotEqual (Int). A state's clip is looked up first among the
// controller's own clips, then through the resolver given to Create (the resource loader).
// Transition timing: `exitTime` is in normalised state time (1 = one pass of the clip; below 1 it
// is checked on every pass of a looping state, from 1 on it holds once reached); `duration` is
// the cross-fade in seconds; `offset` the normalised time the destination starts at. A transition
// needs conditions, an exit time or both. Any-state transitions are checked first and may cut
// into a running cross-fade; `canTransitionToSelf` lets one restart the state it leads to.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/animation_clip.h"
#include "platform/base/result.h"
#include "platform/data/fields.h"

namespace eng {

struct AnimatorParameterDesc {
    std::string name;
    std::string type = "Float";
    float defaultValue = 0;
    ENG_FIELDS(name, type, defaultValue)
};

struct AnimatorConditionDesc {
    std::string parameter;
    std::string mode = "If";
    float threshold = 0;
    ENG_FIELDS(parameter, mode, threshold)
};

struct AnimatorTransitionDesc {
    std::string to;
    std::vector<AnimatorConditionDesc> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0.1f;
    float offset = 0;
    bool canTransitionToSelf = false;
    ENG_FIELDS(to, conditions, hasExitTime, exitTime, duration, offset, canTransitionToSelf)
};

struct AnimatorStateDesc {
    std::string name;
    std::string clip;
    float speed = 1;
    std::vector<AnimatorTransitionDesc> transitions;
    ENG_FIELDS(name, clip, speed, transitions)
};

struct AnimatorControllerDesc {
    std::string name;
    std::vector<AnimatorParameterDesc> parameters;
    std::string defaultState;
    std::vector<AnimatorStateDesc> states;
    std::vector<AnimatorTransitionDesc> anyStateTransitions;
    std::vector<AnimationClipDesc> clips;
    ENG_FIELDS(name, parameters, defaultState, states, anyStateTransitions, clips)
};

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

class AnimatorController;
using AnimatorControllerPtr = std::shared_ptr<AnimatorController>; // immutable once built
using AnimationClipResolver = std::function<AnimationClipPtr(std::string_view name)>;

class AnimatorController {
public:
    struct Parameter {
        std::string name;
        AnimatorParameterType type;
        float defaultValue;
    };
    struct Condition {
        int parameter;
        AnimatorConditionMode mode;
        float threshold;
    };
    struct Transition {
        int to;
        std::vector<Condition> conditions;
        bool hasExitTime;
        float exitTime;
        float duration;
        float offset;
        bool canTransitionToSelf;
    };
    struct State {
        std::string name;
        AnimationClipPtr clip; // may be empty: the state holds the pose
        float speed;
        std::vector<Transition> transitions;
    };

    static ResultOf<AnimatorControllerPtr> Create(const AnimatorControllerDesc& desc,
                                                  const AnimationClipResolver& resolver = {});
    static ResultOf<AnimatorControllerPtr> FromJson(std::string_view text, const AnimationClipResolver& resolver = {});
    static ResultOf<AnimatorControllerPtr> Load(const std::string& path, const AnimationClipResolver& resolver = {});

    const std::string& Name() const { return name_; }
    const std::vector<Parameter>& Parameters() const { return parameters_; }
    const std::vector<State>& States() const { return states_; }
    const std::vector<Transition>& AnyStateTransitions() const { return anyState_; }
    int DefaultState() const { return defaultState_; }
    // -1 when unknown.
    int FindParameter(std::string_view name) const;
    int FindState(std::string_view name) const;

private:
    std::string name_;
    std::vector<Parameter> parameters_;
    std::vector<State> states_;
    std::vector<Transition> anyState_;
    int defaultState_ = 0;
};

} // namespace eng
