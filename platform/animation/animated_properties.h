#pragma once
// Animatable float properties beyond the transform, registered by the layers that own them (the
// renderer registers "material.color.r" .. ".a" on objects with a renderer). A curve whose
// property is registered here reads its rest value through `get` and writes through `set`.
// Main thread only. Registrations are code, not state: they are kept for the whole process.

#include <functional>
#include <string>
#include <string_view>

namespace eng {

class SceneObject;

struct AnimatedProperty {
    // False when the object lacks what the property needs (no renderer, say): the curve is skipped.
    std::function<bool(SceneObject&, float& value)> get;
    std::function<void(SceneObject&, float value)> set;
};

class AnimatedProperties {
public:
    // Adds or replaces the property of that name.
    static void Register(std::string name, AnimatedProperty property);
    // Null for an unknown name.
    static const AnimatedProperty* Find(std::string_view name);
};

} // namespace eng
