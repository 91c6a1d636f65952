#pragma once
// The component types that templates can name, by the name they carry in JSON ("Rigidbody",
// "Popup_Confirm").
//
// Filled by explicit calls at start-up (the app registers engine and game components before the first
// template loads; tests register what they use in their set-up). Static initialisers are not used:
// the linker drops them from static libraries. Registering the same class under the same name again is
// harmless, so set-up code may run more than once.
//
// A registered type knows how to add itself to an object and, when the class declares its authored
// fields with ENG_FIELDS, how to read and write those fields. Fields of type Ref<T> (or T*) and
// AssetRef<T> need "platform/resources/template_field_context.h" and "platform/resources/asset_ref.h"
// to be included where the class is registered (this header brings the first).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"
#include "platform/resources/template_field_context.h"

namespace eng {

struct ComponentType {
    std::string name;
    const std::type_info* type = nullptr;
    std::uint32_t callbacks = 0;
    Component* (*add)(SceneObject& object, const ComponentType& type) = nullptr;
    // Null for a type registered without fields.
    bool (*read)(Component& component, const json::Value& fields, ReadContext& context) = nullptr;
    void (*write)(const Component& component, JsonWriter& writer) = nullptr;

    bool HasFields() const { return read != nullptr; }
    // Adds a default-constructed component; on a detached object it gets no callbacks yet.
    Component* AddTo(SceneObject& object) const { return add(object, *this); }
};

class ComponentRegistry {
public:
    // The registry of the process.
    static ComponentRegistry& Global();

    // Registers T under `name`, with its ENG_FIELDS when it declares them (else as RegisterWithoutFields).
    // A name already taken by another class is refused with an error and the first registration kept.
    template <class T>
    const ComponentType& Register(std::string name) {
        if constexpr (HasJsonFields<T>) {
            return Add(Make<T>(std::move(name), &ReadFields<T>, &WriteFields<T>));
        } else {
            return Add(Make<T>(std::move(name), nullptr, nullptr));
        }
    }
    // Registers T so that templates can add it; its fields (if any) are not read from templates and a
    // clone gets it with default values.
    template <class T>
    const ComponentType& RegisterWithoutFields(std::string name) {
        return Add(Make<T>(std::move(name), nullptr, nullptr));
    }

    const ComponentType* Find(std::string_view name) const;
    // The first registration of the exact class of a live component.
    const ComponentType* Find(const std::type_info& type) const;
    const ComponentType* Find(const Component& component) const { return Find(typeid(component)); }
    // Sorted.
    std::vector<std::string> Names() const;

    // Forgets every registration. Only while no component added through the registry is alive
    // (components keep a pointer to their type's name).
    void ResetForTests();

private:
    template <class T>
    static Component* AddOf(SceneObject& object, const ComponentType& type) {
        return object.AddComponent(std::make_unique<T>(), &type.name, type.callbacks);
    }
    template <class T>
    static bool ReadFields(Component& component, const json::Value& fields, ReadContext& context) {
        return JsonTraits<T>::Read(fields, static_cast<T&>(component), context);
    }
    template <class T>
    static void WriteFields(const Component& component, JsonWriter& writer) {
        JsonTraits<T>::Write(writer, static_cast<const T&>(component));
    }
    template <class T>
    static std::unique_ptr<ComponentType> Make(std::string name,
                                               bool (*read)(Component&, const json::Value&, ReadContext&),
                                               void (*write)(const Component&, JsonWriter&)) {
        static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
        static_assert(std::is_default_constructible_v<T>, "templates create components with their default constructor");
        auto t = std::make_unique<ComponentType>();
        t->name = std::move(name);
        t->type = &typeid(T);
        t->callbacks = DetectCallbacks<T>();
        t->add = &AddOf<T>;
        t->read = read;
        t->write = write;
        return t;
    }
    const ComponentType& Add(std::unique_ptr<ComponentType> type);

    // Entries are never moved, so components may point at their names.
    std::vector<std::unique_ptr<ComponentType>> types_;
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, const ComponentType*, NameHash, std::equal_to<>> byName_;
    std::unordered_map<std::type_index, const ComponentType*> byType_;
};

} // namespace eng
