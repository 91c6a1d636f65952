#include "platform/resources/template.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "platform/core/layers.h"
#include "platform/data/json_reader.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"
#include "platform/resources/template_internal.h"

namespace eng {

using detail::Quoted;

// ---------------------------------------------------------------------------------------------
// Reading the file

namespace {

// Resource paths of the templates being read on this thread, outermost first: a template that
// appears twice includes itself.
thread_local std::vector<std::string> gReading;

class ReadingScope {
public:
    explicit ReadingScope(const std::string& path) : active_(!path.empty()) {
        if (active_) {
            gReading.push_back(path);
        }
    }
    ~ReadingScope() {
        if (active_) {
            gReading.pop_back();
        }
    }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

private:
    bool active_;
};

std::string Found(const json::Value& v) {
    return std::string(json::TypeDescription(v.Type()));
}

} // namespace

class TemplateParser {
public:
    TemplateParser(Template& t, const TemplateSource& source) : t_(t), source_(source) {}

    bool Document(const json::Value& doc) {
        if (!doc.IsObject()) {
            return Fail("", "expected an object, found " + Found(doc));
        }
        if (const json::Value* format = doc.Find("format")) {
            if (!format->IsInteger() || format->AsInt64() != 1) {
                return Fail("", "\"format\": expected 1, found " + json::Write(*format));
            }
        }
        const json::Value* root = doc.Find("root");
        const json::Value* roots = doc.Find("roots");
        if ((root == nullptr) == (roots == nullptr)) {
            return Fail("", "expected either \"root\" (an object) or \"roots\" (an array of objects)");
        }
        if (root != nullptr) {
            t_.roots_.emplace_back();
            return Node(*root, "root", t_.roots_.back());
        }
        if (!roots->IsArray() || roots->empty()) {
            return Fail("", "\"roots\": expected a non-empty array, found " + Found(*roots));
        }
        t_.roots_.resize(roots->size());
        for (std::size_t i = 0; i < roots->size(); ++i) {
            if (!Node((*roots)[i], "roots[" + std::to_string(i) + "]", t_.roots_[i])) {
                return false;
            }
        }
        return true;
    }

    const std::string& Error() const { return error_; }

private:
    bool Fail(std::string_view location, std::string message) {
        if (error_.empty()) {
            error_ = source_.fileName;
            if (!location.empty()) {
                error_ += ": ";
                error_ += location;
            }
            error_ += ": " + message;
        }
        return false;
    }

    bool Node(const json::Value& v, std::string location, TemplateNode& out) {
        if (!v.IsObject()) {
            return Fail(location, "expected an object, found " + Found(v));
        }
        if (const json::Value* name = v.Find("name")) {
            if (!name->IsString()) {
                return Fail(location, "\"name\": expected a string, found " + Found(*name));
            }
            out.name = name->AsString();
        }
        if (const json::Value* nested = v.Find("template")) {
            if (!Nested(*nested, location, out)) {
                return false;
            }
        }
        out.location = std::move(location);
        if (!Id(v, out.location, out.id) ||
            !ObjectMembers(v, out.location, out.name, out.tag, out.layer, out.active, out.transform)) {
            return false;
        }
        if (!Components(v, "components", out.location, out.components) ||
            !Children(v, "children", out.location, out.children)) {
            return false;
        }
        if (v.Find("overrides") != nullptr && !out.nested) {
            return Fail(out.location, "\"overrides\" only apply to a nested template (\"template\": path)");
        }
        return List(
            v, "overrides", out.location, out.overrides,
            [&](const json::Value& item, std::size_t, TemplateOverride& o) { return Override(item, out.location, o); });
    }

    bool Nested(const json::Value& v, const std::string& location, TemplateNode& out) {
        if (!v.IsString()) {
            return Fail(location, "\"template\": expected a string, found " + Found(v));
        }
        auto path = Resources::NormalizePath(v.AsString());
        if (!path) {
            return Fail(location, "template " + Quoted(v.AsString()) + ": " + path.Message());
        }
        if (std::find(gReading.begin(), gReading.end(), *path) != gReading.end()) {
            std::string chain;
            for (const std::string& p : gReading) {
                chain += p + " -> ";
            }
            return Fail(location, "template " + Quoted(*path) + " includes itself (" + chain + *path + ")");
        }
        auto loaded = source_.loadNested ? source_.loadNested(*path) : Resources::TryLoad<Template>(*path);
        if (!loaded) {
            return Fail(location, "template " + Quoted(*path) + ": " + loaded.Message());
        }
        if ((*loaded)->Roots().size() != 1) {
            return Fail(location, "template " + Quoted(*path) + " has several roots and cannot be nested");
        }
        out.nested = std::move(*loaded);
        return true;
    }

    bool Id(const json::Value& v, const std::string& location, int& out) {
        const json::Value* id = v.Find("id");
        if (id == nullptr) {
            return true;
        }
        std::int64_t i = 0;
        if (!id->IsInteger() || !id->TryGetInt64(i) || i <= 0 || i > INT_MAX) {
            return Fail(location, "\"id\": expected a positive integer, found " + json::Write(*id));
        }
        if (!ids_.insert(static_cast<int>(i)).second) {
            return Fail(location, "\"id\": " + std::to_string(i) + " is used twice in this file");
        }
        out = static_cast<int>(i);
        return true;
    }

    bool ObjectMembers(const json::Value& v, const std::string& location, std::optional<std::string>& name,
                       std::optional<std::string>& tag, std::optional<int>& layer, std::optional<bool>& active,
                       TemplateTransform& transform) {
        if (const json::Value* n = v.Find("name")) {
            if (!n->IsString()) {
                return Fail(location, "\"name\": expected a string, found " + Found(*n));
            }
            name = n->AsString();
        }
        if (const json::Value* t = v.Find("tag")) {
            if (!t->IsString()) {
                return Fail(location, "\"tag\": expected a string, found " + Found(*t));
            }
            tag = t->AsString();
        }
        if (const json::Value* l = v.Find("layer")) {
            std::int64_t index = -1;
            if (l->IsString()) {
                index = Layers::NameToLayer(l->AsString());
                if (index < 0) {
                    return Fail(location, "\"layer\": unknown layer name " + Quoted(l->AsString()));
                }
            } else if (!l->IsInteger() || !l->TryGetInt64(index) || index < 0 || index >= Layers::kCount) {
                return Fail(location,
                            "\"layer\": expected a layer name or an index in [0, 31], found " + json::Write(*l));
            }
            layer = static_cast<int>(index);
        }
        if (const json::Value* a = v.Find("active")) {
            if (!a->IsBool()) {
                return Fail(location, "\"active\": expected a boolean, found " + Found(*a));
            }
            active = a->AsBool();
        }
        if (const json::Value* t = v.Find("transform")) {
            if (!t->IsObject()) {
                return Fail(location, "\"transform\": expected an object, found " + Found(*t));
            }
            if (!TransformMembers(*t, location, transform)) {
                return false;
            }
        }
        return true;
    }

    bool TransformMembers(const json::Value& t, const std::string& location, TemplateTransform& out) {
        std::string err;
        if (const json::Value* p = t.Find("position")) {
            Vector3 v = Vector3::Zero();
            if (!Vector(*p, v, err)) {
                return Fail(location, "\"transform.position\": " + err);
            }
            out.position = v;
        }
        if (const json::Value* r = t.Find("rotation")) {
            Quaternion q;
            if (!Rotation(*r, q, err)) {
                return Fail(location, "\"transform.rotation\": " + err);
            }
            out.rotation = q;
        }
        if (const json::Value* s = t.Find("scale")) {
            Vector3 v = Vector3::One();
            if (!Vector(*s, v, err)) {
                return Fail(location, "\"transform.scale\": " + err);
            }
            out.scale = v;
        }
        return true;
    }

    static bool Number(const json::Value& v, float& out, std::string& err) {
        double d = 0;
        if (!v.TryGetDouble(d)) {
            err = "expected a number, found " + Found(v);
            return false;
        }
        out = static_cast<float>(d);
        return true;
    }

    // [x, y, z] or {"x", "y", "z"} (missing members keep `out`).
    static bool Vector(const json::Value& v, Vector3& out, std::string& err) {
        float* parts[3] = {&out.x, &out.y, &out.z};
        if (v.IsArray()) {
            if (v.size() != 3) {
                err = "expected an array of 3 numbers, found " + std::to_string(v.size()) + " items";
                return false;
            }
            for (std::size_t i = 0; i < 3; ++i) {
                if (!Number(v[i], *parts[i], err)) {
                    return false;
                }
            }
            return true;
        }
        if (v.IsObject()) {
            const char* names[3] = {"x", "y", "z"};
            for (std::size_t i = 0; i < 3; ++i) {
                if (const json::Value* m = v.Find(names[i]); m != nullptr && !Number(*m, *parts[i], err)) {
                    err.insert(0, std::string(names[i]) + ": ");
                    return false;
                }
            }
            return true;
        }
        err = "expected [x, y, z] or {\"x\", \"y\", \"z\"}, found " + Found(v);
        return false;
    }

    // Euler degrees as [x, y, z] or {"x", "y", "z"}; a quaternion as [x, y, z, w] or {"x", "y", "z", "w"}.
    static bool Rotation(const json::Value& v, Quaternion& out, std::string& err) {
        const bool quaternion = (v.IsArray() && v.size() == 4) || (v.IsObject() && v.Find("w") != nullptr);
        if (!quaternion) {
            Vector3 euler = Vector3::Zero();
            if (!Vector(v, euler, err)) {
                return false;
            }
            out = Quaternion::Euler(euler);
            return true;
        }
        float* parts[4] = {&out.x, &out.y, &out.z, &out.w};
        out = Quaternion{0, 0, 0, 1};
        const char* names[4] = {"x", "y", "z", "w"};
        for (std::size_t i = 0; i < 4; ++i) {
            const json::Value* m = v.IsArray() ? &v[i] : v.Find(names[i]);
            if (m != nullptr && !Number(*m, *parts[i], err)) {
                return false;
            }
        }
        out = out.Normalized();
        return true;
    }

    // The optional array `member` of `v`, one entry of `out` per item, each read by
    // `item(value, index, entry)`; stops at the first item that fails.
    template <class T, class Item>
    bool List(const json::Value& v, const char* member, const std::string& location, std::vector<T>& out, Item&& item) {
        const json::Value* list = v.Find(member);
        if (list == nullptr) {
            return true;
        }
        if (!list->IsArray()) {
            return Fail(location, "\"" + std::string(member) + "\": expected an array, found " + Found(*list));
        }
        out.resize(list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (!item((*list)[i], i, out[i])) {
                return false;
            }
        }
        return true;
    }

    bool Components(const json::Value& v, const char* member, const std::string& location,
                    std::vector<TemplateComponent>& out) {
        return List(v, member, location, out, [&](const json::Value& c, std::size_t i, TemplateComponent& tc) {
            const std::string here = location + ": " + member + "[" + std::to_string(i) + "]";
            if (!c.IsObject()) {
                return Fail(here, "expected an object, found " + Found(c));
            }
            const json::Value* type = c.Find("type");
            if (type == nullptr || !type->IsString()) {
                return Fail(here, "\"type\": expected a component type name");
            }
            tc.type = type->AsString();
            if (ComponentRegistry::Global().Find(tc.type) == nullptr) {
                return Fail(location, "unknown component type " + Quoted(tc.type));
            }
            const std::string where = location + ": component " + tc.type;
            return Id(c, where, tc.id) && Enabled(c, where, tc.enabled) && Fields(c, where, tc.fields);
        });
    }

    bool Enabled(const json::Value& v, const std::string& location, std::optional<bool>& out) {
        if (const json::Value* e = v.Find("enabled")) {
            if (!e->IsBool()) {
                return Fail(location, "\"enabled\": expected a boolean, found " + Found(*e));
            }
            out = e->AsBool();
        }
        return true;
    }

    bool Fields(const json::Value& v, const std::string& location, json::Value& out) {
        if (const json::Value* f = v.Find("fields")) {
            if (!f->IsObject()) {
                return Fail(location, "\"fields\": expected an object, found " + Found(*f));
            }
            out = *f;
        }
        return true;
    }

    bool Children(const json::Value& v, const char* member, const std::string& location,
                  std::vector<TemplateNode>& out) {
        return List(v, member, location, out, [&](const json::Value& child, std::size_t i, TemplateNode& node) {
            std::string name = std::string(member) + "[" + std::to_string(i) + "]";
            if (const json::Value* n = child.Find("name"); n != nullptr && n->IsString() && !n->AsString().empty()) {
                name = n->AsString();
            }
            return Node(child, location + "/" + name, node);
        });
    }

    bool Override(const json::Value& v, const std::string& location, TemplateOverride& out) {
        if (!v.IsObject()) {
            return Fail(location, "\"overrides\": expected objects, found " + Found(v));
        }
        if (const json::Value* p = v.Find("path")) {
            if (!p->IsString()) {
                return Fail(location, "override \"path\": expected a string, found " + Found(*p));
            }
            out.path = p->AsString();
        }
        out.location = out.path.empty() ? location : location + "/" + out.path;
        const std::string where = out.location + ": override";
        if (!ObjectMembers(v, where, out.name, out.tag, out.layer, out.active, out.transform)) {
            return false;
        }
        if (const json::Value* c = v.Find("component")) {
            if (!c->IsString()) {
                return Fail(where, "\"component\": expected a component type name, found " + Found(*c));
            }
            out.component = c->AsString();
            if (ComponentRegistry::Global().Find(out.component) == nullptr) {
                return Fail(where, "unknown component type " + Quoted(out.component));
            }
        }
        if ((v.Find("fields") != nullptr || v.Find("enabled") != nullptr) && out.component.empty()) {
            return Fail(where, "\"fields\" and \"enabled\" need \"component\": the type they change");
        }
        return Enabled(v, where, out.enabled) && Fields(v, where, out.fields) &&
               Components(v, "addComponents", out.location, out.addComponents) &&
               Children(v, "addChildren", out.location, out.addChildren);
    }

    Template& t_;
    const TemplateSource& source_;
    std::unordered_set<int> ids_;
    std::string error_;
};

ResultOf<std::shared_ptr<Template>> Template::Parse(std::string_view text, TemplateSource source) {
    if (source.fileName.empty()) {
        source.fileName = source.path.empty() ? "<template>" : source.path + ".json";
    }
    auto doc = json::Parse(text);
    if (!doc) {
        return ResultOf<std::shared_ptr<Template>>::Fail(source.fileName + ": " + doc.Message());
    }
    return FromValue(*doc, std::move(source));
}

ResultOf<std::shared_ptr<Template>> Template::FromValue(const json::Value& document, TemplateSource source) {
    if (source.fileName.empty()) {
        source.fileName = source.path.empty() ? "<template>" : source.path + ".json";
    }
    auto t = std::make_shared<Template>();
    t->path_ = source.path;
    t->fileName_ = source.fileName;
    t->allowExternalRefs_ = source.allowExternalRefs;
    ReadingScope reading(source.path);
    TemplateParser parser(*t, source);
    if (!parser.Document(document)) {
        return ResultOf<std::shared_ptr<Template>>::Fail(parser.Error());
    }
    return t;
}

} // namespace eng
