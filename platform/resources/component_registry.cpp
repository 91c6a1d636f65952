#include "platform/resources/component_registry.h"

#include <algorithm>

#include "platform/base/log.h"

namespace eng {

ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    return registry;
}

const ComponentType& ComponentRegistry::Add(std::unique_ptr<ComponentType> type) {
    auto named = byName_.find(type->name);
    if (named != byName_.end()) {
        if (*named->second->type != *type->type) {
            Log::Error("Component type name \"" + type->name + "\" is already registered for " +
                       ShortTypeName(*named->second->type) + "; " + ShortTypeName(*type->type) + " not registered");
        }
        return *named->second;
    }
    const ComponentType* raw = type.get();
    types_.push_back(std::move(type));
    byName_.emplace(raw->name, raw);
    byType_.emplace(std::type_index(*raw->type), raw); // keeps the first name of a class registered twice
    return *raw;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(const std::type_info& type) const {
    auto it = byType_.find(std::type_index(type));
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    out.reserve(types_.size());
    for (const auto& t : types_) {
        out.push_back(t->name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void ComponentRegistry::ResetForTests() {
    byName_.clear();
    byType_.clear();
    types_.clear();
}

} // namespace eng
