#include "platform/resources/template_field_context.h"

#include "platform/core/component.h"
#include "platform/resources/component_registry.h"

namespace eng {

namespace {
thread_local TemplateFieldContext* gCurrent = nullptr;

std::string RefText(const json::Value& value) {
    if (const json::Value* ref = value.Find("ref")) {
        return "ref " + json::Write(*ref);
    }
    return "ref";
}
} // namespace

TemplateFieldContext* TemplateFieldContext::Current() {
    return gCurrent;
}

TemplateFieldContext::Install::Install(TemplateFieldContext& context) : previous_(gCurrent) {
    gCurrent = &context;
}

TemplateFieldContext::Install::~Install() {
    gCurrent = previous_;
}

namespace ref_detail {

Object* Resolve(const json::Value& value, ReadContext& context) {
    TemplateFieldContext* c = TemplateFieldContext::Current();
    if (c == nullptr) {
        context.Error("object references can only be read while a template is instantiated");
        return nullptr;
    }
    return c->ResolveRef(value, context);
}

void Write(JsonWriter& writer, const Object* target) {
    TemplateFieldContext* c = TemplateFieldContext::Current();
    if (target == nullptr || c == nullptr) {
        writer.Null();
        return;
    }
    c->WriteRef(writer, *target);
}

void WrongTarget(const json::Value& value, ReadContext& context, const Object& target, std::string_view wanted) {
    std::string found;
    if (const auto* o = dynamic_cast<const SceneObject*>(&target)) {
        found = "the object '" + o->Name() + "'";
    } else if (const auto* comp = dynamic_cast<const Component*>(&target)) {
        found = "a component of type " + comp->TypeName();
    } else {
        found = "another kind of object";
    }
    context.Error(RefText(value) + ": expected " + std::string(wanted) + ", found " + found);
}

std::string ComponentWanted(const std::type_info& type) {
    const ComponentType* registered = ComponentRegistry::Global().Find(type);
    return "a component of type " + (registered ? registered->name : ShortTypeName(type));
}

} // namespace ref_detail

} // namespace eng
