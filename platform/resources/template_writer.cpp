#include "platform/resources/template.h"

#include <unordered_map>

#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/data/json_writer.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/template_field_context.h"

namespace eng {

// ---------------------------------------------------------------------------------------------
// Writing live objects

namespace {

// Builds the template form of a live tree directly (the structure needs no JSON round trip; only
// component fields go through their JSON form).
class ObjectWriter final : public TemplateFieldContext {
public:
    explicit ObjectWriter(const SceneObject& root) : registry_(ComponentRegistry::Global()) { Number(root); }

    TemplateNode Write(const SceneObject& root) {
        Install install(*this);
        TemplateNode node;
        Node(root, "root", node);
        return node;
    }

    Object* ResolveRef(const json::Value&, ReadContext& context) override {
        context.Error("references cannot be read while writing");
        return nullptr;
    }
    void WriteRef(JsonWriter& w, const Object& target) override {
        w.BeginObject();
        auto it = ids_.find(&target);
        if (it != ids_.end()) {
            w.Key("ref");
            w.Value(it->second);
        } else {
            w.Key("external");
            w.BeginArray();
            w.Value(target.Id().index);
            w.Value(target.Id().serial);
            w.EndArray();
        }
        w.EndObject();
    }
    void Warning(const ReadContext&, std::string_view message) override { Log::Warning(message); }

private:
    void Number(const SceneObject& o) {
        ids_.emplace(&o, next_++);
        for (const auto& c : o.Components()) {
            if (c->Alive()) {
                ids_.emplace(c.get(), next_++);
            }
        }
        for (const auto& child : o.Children()) {
            if (child->Alive()) {
                Number(*child);
            }
        }
    }

    void Node(const SceneObject& o, std::string location, TemplateNode& out) {
        out.id = ids_.at(&o);
        out.name = o.Name();
        out.tag = o.Tag();
        out.layer = o.Layer();
        out.active = o.ActiveSelf();
        const Transform& t = o.Transform();
        out.transform.position = t.LocalPosition();
        out.transform.rotation = t.LocalRotation(); // exact, unlike Euler angles
        out.transform.scale = t.LocalScale();
        out.components.reserve(o.Components().size());
        for (const auto& c : o.Components()) {
            if (!c->Alive()) {
                continue;
            }
            const ComponentType* type = registry_.Find(*c);
            if (type == nullptr) {
                Log::Warning("Copy of '" + o.Name() + "': component " + c->TypeName() +
                             " is not registered and is left out");
                continue;
            }
            TemplateComponent& tc = out.components.emplace_back();
            tc.type = type->name;
            tc.id = ids_.at(c.get());
            if (!c->Enabled()) {
                tc.enabled = false;
            }
            if (type->write != nullptr) {
                JsonWriter w = JsonWriter::ForValue();
                type->write(*c, w);
                tc.fields = w.TakeValue();
            }
        }
        out.children.reserve(o.Children().size());
        for (const auto& child : o.Children()) {
            if (child->Alive()) {
                TemplateNode& n = out.children.emplace_back();
                Node(*child, location + "/" + child->Name(), n);
            }
        }
        out.location = std::move(location);
    }

    ComponentRegistry& registry_;
    std::unordered_map<const Object*, int> ids_;
    int next_ = 1;
};

} // namespace

ResultOf<std::shared_ptr<Template>> Template::FromObject(const SceneObject& object) {
    auto t = std::make_shared<Template>();
    t->fileName_ = "copy of '" + object.Name() + "'";
    t->allowExternalRefs_ = true;
    ObjectWriter writer(object);
    t->roots_.push_back(writer.Write(object));
    return t;
}

ResultOf<SceneObject*> TryClone(const SceneObject& original, Transform* parent) {
    auto t = Template::FromObject(original);
    if (!t) {
        return ResultOf<SceneObject*>::Fail(t.Message());
    }
    return TryInstantiate(**t, parent);
}

SceneObject* Clone(const SceneObject& original, Transform* parent) {
    auto r = TryClone(original, parent);
    if (!r) {
        Log::Error(r.Message());
        return nullptr;
    }
    return *r;
}

} // namespace eng
