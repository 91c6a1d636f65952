#pragma once
// Samples clips on an object's subtree and blends them by weight.
//
// Each frame the owner calls Begin, then Add for every clip playing with its weight, then Apply.
// For every animated channel (one component of one property of one node):
//   value = sum(weight_i * sample_i) + (1 - W) * rest        with W = sum(weight_i) <= 1
//   value = sum(weight_i * sample_i) / W                     when W > 1
// where `rest` is the channel's value when a clip first bound it. Channels that no playing clip
// drives keep what they last had. Euler components a clip leaves alone take their rest values, so
// a clip that turns only x does not disturb the authored y and z; position and scale components
// left alone keep their current values (code may drive them).
// Targets are found once per clip by path and held by handle; a target destroyed later is skipped.

#include <memory>
#include <vector>

#include "platform/animation/animated_properties.h"
#include "platform/animation/animation_clip.h"
#include "platform/core/object.h"
#include "platform/core/scene_object.h"

namespace eng {

class PoseBlender {
public:
    void SetRoot(SceneObject* root);
    void Begin();
    // `time` is already wrapped into the clip (see AnimationClip::WrapTime).
    void Add(const AnimationClipPtr& clip, float time, float weight);
    void Apply();
    // Forgets every binding (the hierarchy changed).
    void Clear();

private:
    struct Target {
        Ref<SceneObject> object;
        Vector3 restEuler;
        Quaternion restRotation;
        float position[3] = {}, euler[3] = {}, rotation[4] = {}, scale[3] = {};
        float active = 0;
        unsigned touched = 0; // bit per kind and component, see Bit()
    };
    struct Channel {
        int target = -1;
        AnimatedPropertyKind kind = AnimatedPropertyKind::Custom;
        int component = 0;
        const AnimatedProperty* custom = nullptr;
        float rest = 0;
        float sum = 0;
        float weight = 0;
    };
    struct Binding {
        AnimationClipPtr clip;
        std::vector<int> channels; // per curve; -1 when its target or property is missing
    };
    const Binding& Bind(const AnimationClipPtr& clip);
    int FindTarget(SceneObject& object);
    int FindChannel(int target, const AnimatedPropertyId& property, const AnimatedProperty* custom);

    Ref<SceneObject> root_;
    std::vector<Target> targets_;
    std::vector<Channel> channels_;
    std::vector<Binding> bindings_;
};

} // namespace eng
