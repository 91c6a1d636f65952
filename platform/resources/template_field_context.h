#pragma once
// References between objects of one template, as component fields.
//
// A field of type Ref<T> (T a SceneObject or a component class) or a raw pointer T* (the same, or
// Transform*) is written in a template as
//     {"ref": 21}                 the object or component with local id 21 of the same file
//     {"ref": 3, "path": "Icon"}  the object at the relative path "Icon" below the object with id 3
//     {"ref": [3, 12]}            id 12 inside the nested template instance that has id 3
//     null                        no reference
// A component field that names an object takes that object's first component of the field's type.
// Anything else (an unknown id, a component of another type, an object without such a component) is
// an error located at the field.
//
// Ids only mean something while a template is being instantiated or written, so the template code
// installs a TemplateFieldContext for the duration; reading a reference outside one is an error and
// writing one outside one writes null.

#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "platform/core/object.h"
#include "platform/core/scene_object.h"
#include "platform/data/fields.h"

namespace eng {

class TemplateFieldContext {
public:
    virtual ~TemplateFieldContext() = default;

    // The object or component that `value` names; null after an error was added to `context`.
    virtual Object* ResolveRef(const json::Value& value, ReadContext& context) = 0;
    // Writes the reference form of `target` (never null here).
    virtual void WriteRef(JsonWriter& writer, const Object& target) = 0;
    // A problem that does not stop the read (a missing asset), located at the current field.
    virtual void Warning(const ReadContext& context, std::string_view message) = 0;

    // The context installed on this thread, or null.
    static TemplateFieldContext* Current();

    // Installs a context on this thread while it lives (nesting restores the previous one).
    class [[nodiscard]] Install {
    public:
        explicit Install(TemplateFieldContext& context);
        ~Install();
        Install(const Install&) = delete;
        Install& operator=(const Install&) = delete;

    private:
        TemplateFieldContext* previous_;
    };
};

namespace ref_detail {

Object* Resolve(const json::Value& value, ReadContext& context);
void Write(JsonWriter& writer, const Object* target);
// Adds "ref 21: expected <wanted>, found <what target is>".
void WrongTarget(const json::Value& value, ReadContext& context, const Object& target, std::string_view wanted);
std::string ComponentWanted(const std::type_info& type);

// The target as a T*, or null after an error.
template <class T>
T* Cast(const json::Value& value, ReadContext& context, Object* target) {
    if (target == nullptr) {
        return nullptr;
    }
    if constexpr (std::is_same_v<T, SceneObject>) {
        if (auto* o = dynamic_cast<SceneObject*>(target)) {
            return o;
        }
        WrongTarget(value, context, *target, "an object");
        return nullptr;
    } else if constexpr (std::is_same_v<T, Transform>) {
        if (auto* o = dynamic_cast<SceneObject*>(target)) {
            return &o->Transform();
        }
        WrongTarget(value, context, *target, "an object");
        return nullptr;
    } else {
        if (auto* t = dynamic_cast<T*>(target)) {
            return t;
        }
        if (auto* o = dynamic_cast<SceneObject*>(target)) {
            if (T* t = o->GetComponent<T>()) {
                return t;
            }
        }
        WrongTarget(value, context, *target, ComponentWanted(typeid(T)));
        return nullptr;
    }
}

template <class T>
bool Read(const json::Value& value, T*& out, ReadContext& context) {
    if (value.IsNull()) {
        out = nullptr;
        return true;
    }
    T* t = Cast<T>(value, context, Resolve(value, context));
    if (t == nullptr) {
        return false;
    }
    out = t;
    return true;
}

template <class T>
const Object* AsObject(const T* p) {
    if constexpr (std::is_same_v<T, Transform>) {
        return p ? &p->SceneObject() : nullptr;
    } else {
        return p;
    }
}

} // namespace ref_detail

template <class T>
requires std::is_base_of_v<Object, T>
struct JsonTraits<Ref<T>> {
    static void Write(JsonWriter& writer, const Ref<T>& ref) { ref_detail::Write(writer, ref.Get()); }
    static bool Read(const json::Value& value, Ref<T>& out, ReadContext& context) {
        T* p = nullptr;
        if (!ref_detail::Read(value, p, context)) {
            return false;
        }
        out = p;
        return true;
    }
};

template <class T>
requires(std::is_base_of_v<Object, T> || std::is_same_v<T, Transform>) struct JsonTraits<T*> {
    static void Write(JsonWriter& writer, const T* p) { ref_detail::Write(writer, ref_detail::AsObject(p)); }
    static bool Read(const json::Value& value, T*& out, ReadContext& context) {
        return ref_detail::Read(value, out, context);
    }
};

} // namespace eng
