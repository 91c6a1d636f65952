#include "platform/animation/animated_properties.h"

#include <map>
#include <memory>

namespace eng {

namespace {

// Values are heap-allocated so that pointers handed out by Find stay valid while others register.
std::map<std::string, std::unique_ptr<AnimatedProperty>, std::less<>>& Registry() {
    static std::map<std::string, std::unique_ptr<AnimatedProperty>, std::less<>> registry;
    return registry;
}

} // namespace

void AnimatedProperties::Register(std::string name, AnimatedProperty property) {
    Registry()[std::move(name)] = std::make_unique<AnimatedProperty>(std::move(property));
}

const AnimatedProperty* AnimatedProperties::Find(std::string_view name) {
    auto& registry = Registry();
    auto it = registry.find(name);
    return it == registry.end() ? nullptr : it->second.get();
}

} // namespace eng
