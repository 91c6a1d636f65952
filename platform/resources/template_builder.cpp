#include "platform/resources/template.h"

#include <climits>
#include <deque>
#include <unordered_map>

#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/data/json_writer.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/template_field_context.h"
#include "platform/resources/template_internal.h"

namespace eng {

using detail::Quoted;

// ---------------------------------------------------------------------------------------------
// Instantiation

namespace {

struct IdScope;

struct IdEntry {
    Object* object = nullptr;
    IdScope* nested = nullptr; // set for the root of a nested instance
};

// The ids of one file within one instantiation.
struct IdScope {
    const Template* file = nullptr;
    std::unordered_map<int, IdEntry> ids;
};

class Builder final : public TemplateFieldContext {
public:
    explicit Builder(World& world) : world_(world), registry_(ComponentRegistry::Global()) {}

    bool Build(const Template& t, std::vector<SceneObject*>& roots) {
        IdScope& scope = NewScope(t);
        for (const TemplateNode& node : t.Roots()) {
            SceneObject* o = Node(t, node, scope, nullptr);
            if (o == nullptr) {
                return false;
            }
            roots.push_back(o);
        }
        return ReadFields();
    }

    // Destroys everything built so far (at the end of the frame; detached, so no callbacks).
    void Discard() {
        for (SceneObject* o : created_) {
            world_.Destroy(o);
        }
        created_.clear();
    }

    const std::string& Error() const { return error_; }

    Object* ResolveRef(const json::Value& value, ReadContext& context) override;
    void WriteRef(JsonWriter& writer, const Object&) override { writer.Null(); }
    void Warning(const ReadContext& context, std::string_view message) override {
        const Pending& p = *current_;
        std::string text = p.file->FileName() + ": " + *p.location + ": component " + p.type->name + ": ";
        const std::string path = context.Path();
        if (!path.empty()) {
            text += "field " + Quoted(path) + ": ";
        }
        text += message;
        Log::Warning(text);
    }

private:
    struct Pending {
        Component* component;
        const ComponentType* type;
        const json::Value* fields;
        IdScope* scope;
        const Template* file;
        const std::string* location;
    };

    IdScope& NewScope(const Template& t) {
        scopes_.emplace_back();
        scopes_.back().file = &t;
        return scopes_.back();
    }

    bool Fail(const Template& file, const std::string& location, std::string message) {
        if (error_.empty()) {
            error_ = file.FileName() + ": " + location + ": " + std::move(message);
        }
        return false;
    }

    SceneObject* Create(const std::string& name, SceneObject* parent) {
        SceneObject* o = world_.CreateDetached(name);
        if (parent != nullptr) {
            o->Transform().SetParent(&parent->Transform(), false);
        } else {
            created_.push_back(o);
        }
        return o;
    }

    static void Apply(SceneObject& o, const std::optional<std::string>& name, const std::optional<std::string>& tag,
                      const std::optional<int>& layer, const std::optional<bool>& active, const TemplateTransform& t) {
        if (name) {
            o.SetName(*name);
        }
        if (tag) {
            o.SetTag(*tag);
        }
        if (layer) {
            o.SetLayer(*layer);
        }
        if (active) {
            o.SetActive(*active);
        }
        Transform& tr = o.Transform();
        if (t.position) {
            tr.SetLocalPosition(*t.position);
        }
        if (t.rotation) {
            tr.SetLocalRotation(*t.rotation);
        }
        if (t.scale) {
            tr.SetLocalScale(*t.scale);
        }
    }

    SceneObject* Node(const Template& file, const TemplateNode& node, IdScope& scope, SceneObject* parent) {
        SceneObject* o = nullptr;
        IdScope* inner = nullptr;
        if (node.nested) {
            inner = &NewScope(*node.nested);
            o = Node(*node.nested, node.nested->Root(), *inner, parent);
            if (o == nullptr) {
                return nullptr;
            }
        } else {
            static const std::string kDefaultName = "Object";
            o = Create(node.name ? *node.name : kDefaultName, parent);
        }
        if (node.id != 0) {
            scope.ids[node.id] = IdEntry{o, inner};
        }
        Apply(*o, node.nested ? node.name : std::nullopt, node.tag, node.layer, node.active, node.transform);
        if (!AddComponents(file, node.location, node.components, scope, *o)) {
            return nullptr;
        }
        for (const TemplateNode& child : node.children) {
            if (Node(file, child, scope, o) == nullptr) {
                return nullptr;
            }
        }
        if (!node.overrides.empty() && !Overrides(file, node, scope, *o)) {
            return nullptr;
        }
        return o;
    }

    bool AddComponents(const Template& file, const std::string& location, const std::vector<TemplateComponent>& list,
                       IdScope& scope, SceneObject& o) {
        for (const TemplateComponent& c : list) {
            const ComponentType* type = registry_.Find(c.type);
            if (type == nullptr) {
                return Fail(file, location, "unknown component type " + Quoted(c.type));
            }
            Component* added = type->AddTo(o);
            if (c.id != 0) {
                scope.ids[c.id] = IdEntry{added, nullptr};
            }
            if (c.enabled) {
                SetEnabled(*added, *c.enabled);
            }
            if (!c.fields.IsNull() && type->HasFields()) {
                pending_.push_back(Pending{added, type, &c.fields, &scope, &file, &location});
            }
        }
        return true;
    }

    static void SetEnabled(Component& c, bool enabled) {
        if (auto* b = dynamic_cast<Behaviour*>(&c)) {
            b->SetEnabled(enabled);
        }
    }

    bool Overrides(const Template& file, const TemplateNode& node, IdScope& scope, SceneObject& instance) {
        // Targets are found before any override renames something.
        std::vector<SceneObject*> targets;
        targets.reserve(node.overrides.size());
        for (const TemplateOverride& ov : node.overrides) {
            SceneObject* target = &instance;
            if (!ov.path.empty()) {
                Transform* t = instance.Transform().Find(ov.path);
                if (t == nullptr) {
                    return Fail(file, node.location,
                                "override: no object at path " + Quoted(ov.path) + " in " + node.nested->FileName());
                }
                target = &t->SceneObject();
            }
            targets.push_back(target);
        }
        for (std::size_t i = 0; i < node.overrides.size(); ++i) {
            const TemplateOverride& ov = node.overrides[i];
            SceneObject& target = *targets[i];
            Apply(target, ov.name, ov.tag, ov.layer, ov.active, ov.transform);
            if (!ov.component.empty()) {
                Component* c = nullptr;
                for (const auto& existing : target.Components()) {
                    if (existing->TypeName() == ov.component) {
                        c = existing.get();
                        break;
                    }
                }
                if (c == nullptr) {
                    return Fail(file, ov.location, "override: no component " + ov.component + " on this object");
                }
                if (ov.enabled) {
                    SetEnabled(*c, *ov.enabled);
                }
                const ComponentType* type = registry_.Find(ov.component);
                if (!ov.fields.IsNull() && type != nullptr && type->HasFields()) {
                    pending_.push_back(Pending{c, type, &ov.fields, &scope, &file, &ov.location});
                }
            }
            if (!AddComponents(file, ov.location, ov.addComponents, scope, target)) {
                return false;
            }
            for (const TemplateNode& child : ov.addChildren) {
                if (Node(file, child, scope, &target) == nullptr) {
                    return false;
                }
            }
        }
        return true;
    }

    bool ReadFields() {
        Install install(*this);
        for (const Pending& p : pending_) {
            current_ = &p;
            ReadContext context;
            p.type->read(*p.component, *p.fields, context);
            if (!context.Ok()) {
                std::string message = "component " + p.type->name + ": ";
                if (context.Errors().empty()) {
                    message += "too many errors";
                } else {
                    const ReadError& e = context.Errors().front();
                    message += e.path.empty() ? "\"fields\": " : "field " + Quoted(e.path) + ": ";
                    message += e.message;
                }
                return Fail(*p.file, *p.location, std::move(message));
            }
        }
        current_ = nullptr;
        return true;
    }

    World& world_;
    ComponentRegistry& registry_;
    std::deque<IdScope> scopes_;
    std::vector<Pending> pending_;
    std::vector<SceneObject*> created_;
    const Pending* current_ = nullptr;
    std::string error_;
};

Object* Builder::ResolveRef(const json::Value& value, ReadContext& context) {
    if (!value.IsObject()) {
        context.TypeError("a reference ({\"ref\": id})", value);
        return nullptr;
    }
    const IdScope* scope = current_->scope;
    if (const json::Value* external = value.Find("external")) {
        std::uint64_t index = 0;
        std::uint64_t serial = 0;
        if (!scope->file->AllowExternalRefs() || !external->IsArray() || external->size() != 2 ||
            !(*external)[0].TryGetUInt64(index) || !(*external)[1].TryGetUInt64(serial) || index > UINT32_MAX ||
            serial > UINT32_MAX) {
            context.Error("external references are only valid in copies of live objects");
            return nullptr;
        }
        Object* o =
            world_.Handles().Resolve(ObjectId{static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(serial)});
        if (o == nullptr) {
            context.Error("the referenced object no longer exists");
        }
        return o;
    }
    const json::Value* ref = value.Find("ref");
    if (ref == nullptr) {
        context.TypeError("a reference ({\"ref\": id})", value);
        return nullptr;
    }
    const std::string refText = "ref " + json::Write(*ref);
    std::vector<std::int64_t> chain;
    std::int64_t single = 0;
    if (ref->TryGetInt64(single) && ref->IsInteger()) {
        chain.push_back(single);
    } else if (ref->IsArray() && !ref->empty()) {
        for (const json::Value& item : ref->Items()) {
            std::int64_t id = 0;
            if (!item.IsInteger() || !item.TryGetInt64(id)) {
                context.Error(refText + ": expected an id or an array of ids");
                return nullptr;
            }
            chain.push_back(id);
        }
    } else {
        context.Error(refText + ": expected an id or an array of ids");
        return nullptr;
    }
    const IdEntry* entry = nullptr;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        auto it = chain[i] > 0 && chain[i] <= INT_MAX ? scope->ids.find(static_cast<int>(chain[i])) : scope->ids.end();
        if (it == scope->ids.end()) {
            context.Error(refText + ": no object or component has the id " + std::to_string(chain[i]) + " in " +
                          scope->file->FileName());
            return nullptr;
        }
        entry = &it->second;
        if (i + 1 < chain.size()) {
            if (entry->nested == nullptr) {
                context.Error(refText + ": the id " + std::to_string(chain[i]) + " is not a nested template instance");
                return nullptr;
            }
            scope = entry->nested;
        }
    }
    Object* target = entry->object;
    if (const json::Value* path = value.Find("path")) {
        auto* o = dynamic_cast<SceneObject*>(target);
        if (!path->IsString() || o == nullptr) {
            context.Error(refText + ": \"path\" needs an object id and a string");
            return nullptr;
        }
        if (!path->AsString().empty()) {
            Transform* t = o->Transform().Find(path->AsString());
            if (t == nullptr) {
                context.Error(refText + ": no object at path " + Quoted(path->AsString()) + " below '" + o->Name() +
                              "'");
                return nullptr;
            }
            target = &t->SceneObject();
        }
    }
    return target;
}

} // namespace

ResultOf<std::vector<SceneObject*>> BuildDetached(const Template& t, World& world) {
    Builder builder(world);
    std::vector<SceneObject*> roots;
    if (!builder.Build(t, roots)) {
        builder.Discard();
        return ResultOf<std::vector<SceneObject*>>::Fail(builder.Error());
    }
    return roots;
}

ResultOf<std::vector<SceneObject*>> InstantiateRoots(const Template& t, Transform* parent) {
    World& world = World::Current();
    auto roots = BuildDetached(t, world);
    if (roots) {
        world.Attach(*roots, parent);
    }
    return roots;
}

ResultOf<SceneObject*> TryInstantiate(const Template& t, Transform* parent) {
    if (t.Roots().size() != 1) {
        return ResultOf<SceneObject*>::Fail(t.FileName() + ": has " + std::to_string(t.Roots().size()) +
                                            " roots; instantiate it with InstantiateRoots or LoadScene");
    }
    auto roots = InstantiateRoots(t, parent);
    if (!roots) {
        return ResultOf<SceneObject*>::Fail(roots.Message());
    }
    return roots->front();
}

SceneObject* Instantiate(const Template& t, Transform* parent) {
    auto r = TryInstantiate(t, parent);
    if (!r) {
        Log::Error(r.Message());
        return nullptr;
    }
    return *r;
}

} // namespace eng
