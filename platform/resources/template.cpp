/*
 * Reads template JSON into a tree of checked nodes, builds that tree as detached objects in a
 * World, and turns live objects back into the same tree form so that they can be copied. Parsing
 * stops at the first error and reports it with file and location; nested templates are loaded on
 * the way and held by the node that names them. Building has two passes: objects, components and
 * ids first, then component fields, because a field may refer to something created later. Objects
 * are attached to the world after both passes succeed, so a failed build hands out nothing.
 * Cloning is writing followed by instantiating, with references inside the copied tree expressed
 * as ids and those leaving it as handles to the live objects.
 */
#include "platform/resources/template.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "platform/base/log.h"
#include "platform/core/layers.h"
#include "platform/core/world.h"
#include "platform/data/json_reader.h"
#include "platform/data/json_writer.h"
#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"
#include "platform/resources/template_field_context.h"

namespace eng {

// ---------------------------------------------------------------------------------------------
// Reading the file

namespace {

// Resource paths of the templates being read on this thread, outermost first: a template that
// appears twice includes itself.
thread_local std::vector<std::string> gReading;

// Keeps one path on gReading for as long as its document is being parsed. Scopes end in the
// reverse order of their start, on error returns too, so pop_back removes the entry this scope
// pushed.
class ReadingScope {
public:
    // A template without a path cannot be named by another template, so it is not tracked and
    // cannot take part in a cycle.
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
    // A copy would pop a second time and remove the entry of an outer template that is still being
    // read.
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

private:
    // Remembers whether the constructor pushed, so that the destructor leaves an outer template's
    // entry alone when the path was empty.
    bool active_;
};

std::string Found(const json::Value& v) {
    return std::string(json::TypeDescription(v.type()));
}

// Yields the text as a JSON string literal, so quotes and control characters inside a name or path
// stay readable in a message.
std::string Quoted(std::string_view s) {
    std::string out;
    AppendJsonString(out, s);
    return out;
}

} // namespace

// Fills a Template from one JSON document. The methods return false once something is wrong, and
// callers pass that up without adding to it, so the message comes from the place that found the
// problem. One parser serves one file: ids_ and error_ are not reset between documents.
class TemplateParser {
public:
    TemplateParser(Template& t, const TemplateSource& source) : t_(t), source_(source) {}

    bool Document(const json::Value& doc) {
        if (!doc.isObject()) {
            return Fail("", "expected an object, found " + Found(doc));
        }
        // The member may be left out; if it is there, it has to be the integer 1.
        if (const json::Value* format = doc.Find("format")) {
            if (!format->isInteger() || format->AsInt64() != 1) {
                return Fail("", "\"format\": expected 1, found " + json::Write(*format));
            }
        }
        const json::Value* root = doc.Find("root");
        const json::Value* roots = doc.Find("roots");
        // The comparison holds when both members are present or both are missing, so exactly one
        // of them gets past this line.
        if ((root == nullptr) == (roots == nullptr)) {
            return Fail("", "expected either \"root\" (an object) or \"roots\" (an array of objects)");
        }
        if (root != nullptr) {
            t_.roots_.emplace_back();
            return Node(*root, "root", t_.roots_.back());
        }
        if (!roots->isArray() || roots->empty()) {
            return Fail("", "\"roots\": expected a non-empty array, found " + Found(*roots));
        }
        // The array gets its final size before any node is read, because Node fills its element
        // through a reference that a later growth would invalidate.
        t_.roots_.resize(roots->size());
        for (std::size_t i = 0; i < roots->size(); ++i) {
            if (!Node((*roots)[i], "roots[" + std::to_string(i) + "]", t_.roots_[i])) {
                return false;
            }
        }
        return true;
    }

    const std::string& error() const { return error_; }

private:
    // Keeps the first message and returns false, so that callers can write "return Fail(...)".
    // With file "a.json" and location "root/Arm" the text becomes "a.json: root/Arm: message"; an
    // empty location drops the middle part.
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

    // Reads one object with its components and children, recursing through Children. The location
    // is the readable path used in messages, and it is stored in the node because the Builder
    // reports errors with it long after the JSON is gone.
    bool Node(const json::Value& v, std::string location, TemplateNode& out) {
        if (!v.isObject()) {
            return Fail(location, "expected an object, found " + Found(v));
        }
        if (const json::Value* name = v.Find("name")) {
            if (!name->isString()) {
                return Fail(location, "\"name\": expected a string, found " + Found(*name));
            }
            out.name = name->AsString();
        }
        // This runs before the location is moved into the node, since Nested still needs it for
        // its messages.
        if (const json::Value* nested = v.Find("template")) {
            if (!Nested(*nested, location, out)) {
                return false;
            }
        }
        // From here on the parameter is empty; the code below has to use out.location.
        out.location = std::move(location);
        if (!Id(v, out.location, out.id) ||
            !ObjectMembers(v, out.location, out.name, out.tag, out.layer, out.active, out.transform)) {
            return false;
        }
        if (!Components(v, "components", out.location, out.components) ||
            !Children(v, "children", out.location, out.children)) {
            return false;
        }
        if (const json::Value* overrides = v.Find("overrides")) {
            // Overrides address objects inside a nested instance, so they are refused on a node
            // that creates its own plain object.
            if (!out.nested) {
                return Fail(out.location, "\"overrides\" only apply to a nested template (\"template\": path)");
            }
            if (!overrides->isArray()) {
                return Fail(out.location, "\"overrides\": expected an array, found " + Found(*overrides));
            }
            out.overrides.resize(overrides->size());
            for (std::size_t i = 0; i < overrides->size(); ++i) {
                if (!Override((*overrides)[i], out.location, out.overrides[i])) {
                    return false;
                }
            }
        }
        return true;
    }

    // Resolves and loads the template that a node instantiates. The steps are ordered: normalize
    // the path, look for a cycle, load, then check the number of roots.
    bool Nested(const json::Value& v, const std::string& location, TemplateNode& out) {
        if (!v.isString()) {
            return Fail(location, "\"template\": expected a string, found " + Found(v));
        }
        // Cycle detection compares strings, so the path has to be in its normalized form before it
        // is looked up in gReading.
        auto path = Resources::NormalizePath(v.AsString());
        if (!path) {
            return Fail(location, "template " + Quoted(v.AsString()) + ": " + path.message());
        }
        // The check must come before the load, or a cycle would recurse without end. If "a" nests
        // "b" and "b" nests "a", gReading holds a and b when the second "a" is met, and the
        // message shows "a -> b -> a".
        if (std::find(gReading.begin(), gReading.end(), *path) != gReading.end()) {
            std::string chain;
            for (const std::string& p : gReading) {
                chain += p + " -> ";
            }
            return Fail(location, "template " + Quoted(*path) + " includes itself (" + chain + *path + ")");
        }
        // A source may bring its own loader for nested templates; without one the resource system
        // is asked.
        auto loaded = source_.loadNested ? source_.loadNested(*path) : Resources::TryLoad<Template>(*path);
        if (!loaded) {
            // The inner message is appended to the outer one, so an error deep in a nested file
            // still shows which file and node pulled it in.
            return Fail(location, "template " + Quoted(*path) + ": " + loaded.message());
        }
        // A nested template stands in for a single node, and the Builder takes its one root() for
        // that, so a template with several roots has no place here.
        if ((*loaded)->roots().size() != 1) {
            return Fail(location, "template " + Quoted(*path) + " has several roots and cannot be nested");
        }
        out.nested = std::move(*loaded);
        return true;
    }

    // Leaves the output untouched when there is no id; the Builder reads 0 as "has no id", which
    // is why 0 is refused as a written value. Objects and components share one set of ids per
    // file, while a nested file has its own parser and may use the same numbers again.
    bool Id(const json::Value& v, const std::string& location, int& out) {
        const json::Value* id = v.Find("id");
        if (id == nullptr) {
            return true;
        }
        std::int64_t i = 0;
        // The upper bound is tested before the cast to int: 2147483647 is accepted, 2147483648 is
        // reported instead of being narrowed to some other number.
        if (!id->isInteger() || !id->TryGetInt64(i) || i <= 0 || i > INT_MAX) {
            return Fail(location, "\"id\": expected a positive integer, found " + json::Write(*id));
        }
        // insert reports false in second when the number was already there, so one call both tests
        // for a duplicate and records the id.
        if (!ids_.insert(static_cast<int>(i)).second) {
            return Fail(location, "\"id\": " + std::to_string(i) + " is used twice in this file");
        }
        out = static_cast<int>(i);
        return true;
    }

    // Shared by nodes and overrides. A member that is absent leaves its optional empty, and Apply
    // then keeps whatever value the object already has; that is what lets an override change the
    // tag alone, for instance.
    bool ObjectMembers(const json::Value& v, const std::string& location, std::optional<std::string>& name,
                       std::optional<std::string>& tag, std::optional<int>& layer, std::optional<bool>& active,
                       TemplateTransform& transform) {
        if (const json::Value* n = v.Find("name")) {
            if (!n->isString()) {
                return Fail(location, "\"name\": expected a string, found " + Found(*n));
            }
            name = n->AsString();
        }
        if (const json::Value* t = v.Find("tag")) {
            if (!t->isString()) {
                return Fail(location, "\"tag\": expected a string, found " + Found(*t));
            }
            tag = t->AsString();
        }
        // A layer can be given by name or by index. Both end up as an index here, so a layer name
        // is looked up at parse time and not again when instances are built.
        if (const json::Value* l = v.Find("layer")) {
            std::int64_t index = -1;
            if (l->isString()) {
                index = Layers::NameToLayer(l->AsString());
                if (index < 0) {
                    return Fail(location, "\"layer\": unknown layer name " + Quoted(l->AsString()));
                }
            } else if (!l->isInteger() || !l->TryGetInt64(index) || index < 0 || index >= Layers::kCount) {
                return Fail(location,
                            "\"layer\": expected a layer name or an index in [0, 31], found " + json::Write(*l));
            }
            layer = static_cast<int>(index);
        }
        if (const json::Value* a = v.Find("active")) {
            if (!a->isBool()) {
                return Fail(location, "\"active\": expected a boolean, found " + Found(*a));
            }
            active = a->AsBool();
        }
        if (const json::Value* t = v.Find("transform")) {
            if (!t->isObject()) {
                return Fail(location, "\"transform\": expected an object, found " + Found(*t));
            }
            if (!TransformMembers(*t, location, transform)) {
                return false;
            }
        }
        return true;
    }

    // Each value starts from a neutral default, and members missing from an object form keep it.
    // The result replaces the whole vector, also in an override: a position of {"y": 2} means (0,
    // 2, 0) and does not keep the x and z of the nested template.
    bool TransformMembers(const json::Value& t, const std::string& location, TemplateTransform& out) {
        std::string err;
        if (const json::Value* p = t.Find("position")) {
            Vector3 v = Vector3::zero();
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
            // Scale starts at one and not at zero, so {"x": 2} gives (2, 1, 1) instead of
            // flattening the object on the other axes.
            Vector3 v = Vector3::one();
            if (!Vector(*s, v, err)) {
                return Fail(location, "\"transform.scale\": " + err);
            }
            out.scale = v;
        }
        return true;
    }

    // Number, Vector and Rotation are static and report through err, without a location;
    // TransformMembers adds the member name and the location when it calls Fail.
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
        // Pointers to the three members let the array form and the object form share one loop; the
        // order has to match the names x, y, z below.
        float* parts[3] = {&out.x, &out.y, &out.z};
        if (v.isArray()) {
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
        if (v.isObject()) {
            const char* names[3] = {"x", "y", "z"};
            for (std::size_t i = 0; i < 3; ++i) {
                if (const json::Value* m = v.Find(names[i]); m != nullptr && !Number(*m, *parts[i], err)) {
                    err = std::string(names[i]) + ": " + err;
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
        // Four array items or a "w" member select the quaternion form. Anything else goes to
        // Vector, so an array of 2 items is reported as a wrong number of items for Euler angles.
        const bool quaternion = (v.isArray() && v.size() == 4) || (v.isObject() && v.Find("w") != nullptr);
        if (!quaternion) {
            Vector3 euler = Vector3::zero();
            if (!Vector(v, euler, err)) {
                return false;
            }
            out = Quaternion::Euler(euler);
            return true;
        }
        float* parts[4] = {&out.x, &out.y, &out.z, &out.w};
        // Members missing from the object form keep the identity rotation's values.
        out = Quaternion{0, 0, 0, 1};
        const char* names[4] = {"x", "y", "z", "w"};
        for (std::size_t i = 0; i < 4; ++i) {
            const json::Value* m = v.isArray() ? &v[i] : v.Find(names[i]);
            if (m != nullptr && !Number(*m, *parts[i], err)) {
                return false;
            }
        }
        // Hand-written values need not have unit length: [0, 0, 0, 2] becomes (0, 0, 0, 1), and
        // {"x": 1, "w": 1} gets about 0.707 for both.
        out = out.normalized();
        return true;
    }

    // Reads "components" of a node and "addComponents" of an override; the member name is passed
    // in for lookup and messages. A missing list is valid and leaves the output empty.
    bool Components(const json::Value& v, const char* member, const std::string& location,
                    std::vector<TemplateComponent>& out) {
        const json::Value* list = v.Find(member);
        if (list == nullptr) {
            return true;
        }
        if (!list->isArray()) {
            return Fail(location, "\"" + std::string(member) + "\": expected an array, found " + Found(*list));
        }
        out.resize(list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            const json::Value& c = (*list)[i];
            // Until the type is known, messages can name the entry by its index alone; after that
            // they use the type name, which is easier to find in a file.
            const std::string here = location + ": " + member + "[" + std::to_string(i) + "]";
            if (!c.isObject()) {
                return Fail(here, "expected an object, found " + Found(c));
            }
            const json::Value* type = c.Find("type");
            if (type == nullptr || !type->isString()) {
                return Fail(here, "\"type\": expected a component type name");
            }
            out[i].type = type->AsString();
            // Checking the registry here makes an unknown type fail when the template is read and
            // not at the first instantiation. Component types therefore have to be registered
            // before templates that use them are parsed.
            if (ComponentRegistry::Global().Find(out[i].type) == nullptr) {
                return Fail(location, "unknown component type " + Quoted(out[i].type));
            }
            const std::string where = location + ": component " + out[i].type;
            if (!Id(c, where, out[i].id) || !Enabled(c, where, out[i].enabled) || !Fields(c, where, out[i].fields)) {
                return false;
            }
        }
        return true;
    }

    bool Enabled(const json::Value& v, const std::string& location, std::optional<bool>& out) {
        if (const json::Value* e = v.Find("enabled")) {
            if (!e->isBool()) {
                return Fail(location, "\"enabled\": expected a boolean, found " + Found(*e));
            }
            out = e->AsBool();
        }
        return true;
    }

    // Checks just that the fields form an object. The names and values inside are judged by the
    // component type's read function when an instance is built, so a template with a bad field
    // value can parse and still fail to instantiate. The value is stored in the template because
    // the parsed document does not outlive Parse.
    bool Fields(const json::Value& v, const std::string& location, json::Value& out) {
        if (const json::Value* f = v.Find("fields")) {
            if (!f->isObject()) {
                return Fail(location, "\"fields\": expected an object, found " + Found(*f));
            }
            out = *f;
        }
        return true;
    }

    bool Children(const json::Value& v, const char* member, const std::string& location,
                  std::vector<TemplateNode>& out) {
        const json::Value* list = v.Find(member);
        if (list == nullptr) {
            return true;
        }
        if (!list->isArray()) {
            return Fail(location, "\"" + std::string(member) + "\": expected an array, found " + Found(*list));
        }
        out.resize(list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            const json::Value& child = (*list)[i];
            // A child's location uses its name if it has a non-empty one and its index otherwise:
            // below "root", a child named "Arm" is "root/Arm" and an unnamed second child is
            // "root/children[1]".
            std::string name = std::string(member) + "[" + std::to_string(i) + "]";
            if (const json::Value* n = child.Find("name"); n != nullptr && n->isString() && !n->AsString().empty()) {
                name = n->AsString();
            }
            if (!Node(child, location + "/" + name, out[i])) {
                return false;
            }
        }
        return true;
    }

    // Reads one change to an object inside a nested instance. Without a path it applies to the
    // instance's root. The path is not checked here; the Builder looks it up on the built objects.
    bool Override(const json::Value& v, const std::string& location, TemplateOverride& out) {
        if (!v.isObject()) {
            return Fail(location, "\"overrides\": expected objects, found " + Found(v));
        }
        if (const json::Value* p = v.Find("path")) {
            if (!p->isString()) {
                return Fail(location, "override \"path\": expected a string, found " + Found(*p));
            }
            out.path = p->AsString();
        }
        // Added components and children get the location of the object they are added to, as if
        // they had been written there, while errors in the override's own members carry the extra
        // word "override".
        out.location = out.path.empty() ? location : location + "/" + out.path;
        const std::string where = out.location + ": override";
        if (!ObjectMembers(v, where, out.name, out.tag, out.layer, out.active, out.transform)) {
            return false;
        }
        if (const json::Value* c = v.Find("component")) {
            if (!c->isString()) {
                return Fail(where, "\"component\": expected a component type name, found " + Found(*c));
            }
            out.component = c->AsString();
            if (ComponentRegistry::Global().Find(out.component) == nullptr) {
                return Fail(where, "unknown component type " + Quoted(out.component));
            }
        }
        // Both members act on an existing component, so without a type there is nothing they could
        // apply to.
        if ((v.Find("fields") != nullptr || v.Find("enabled") != nullptr) && out.component.empty()) {
            return Fail(where, "\"fields\" and \"enabled\" need \"component\": the type they change");
        }
        return Enabled(v, where, out.enabled) && Fields(v, where, out.fields) &&
               Components(v, "addComponents", out.location, out.addComponents) &&
               Children(v, "addChildren", out.location, out.addChildren);
    }

    Template& t_;
    // Held by reference, so the source has to outlive the parser; in FromValue it is a parameter
    // that lives until the function returns.
    const TemplateSource& source_;
    // Ids seen so far in this file, from nodes, components and whatever overrides add.
    std::unordered_set<int> ids_;
    std::string error_;
};

// Settles the file name before parsing, because a JSON syntax error needs it too. A path of
// "enemies/bat" gives "enemies/bat.json" in messages, and a source with neither gives
// "<template>".
ResultOf<std::shared_ptr<Template>> Template::Parse(std::string_view text, TemplateSource source) {
    if (source.fileName.empty()) {
        source.fileName = source.path.empty() ? "<template>" : source.path + ".json";
    }
    auto doc = json::Parse(text);
    if (!doc) {
        return ResultOf<std::shared_ptr<Template>>::Fail(source.fileName + ": " + doc.message());
    }
    return FromValue(*doc, std::move(source));
}

ResultOf<std::shared_ptr<Template>> Template::FromValue(const json::Value& document, TemplateSource source) {
    // Repeated from Parse because callers with a ready JSON value enter here directly.
    if (source.fileName.empty()) {
        source.fileName = source.path.empty() ? "<template>" : source.path + ".json";
    }
    auto t = std::make_shared<Template>();
    t->path_ = source.path;
    t->fileName_ = source.fileName;
    t->allowExternalRefs_ = source.allowExternalRefs;
    // Has to exist before the parser runs, so that templates nested below see this path on the
    // stack, and it is removed again on both ways out.
    ReadingScope reading(source.path);
    TemplateParser parser(*t, source);
    if (!parser.Document(document)) {
        return ResultOf<std::shared_ptr<Template>>::Fail(parser.error());
    }
    return t;
}

// ---------------------------------------------------------------------------------------------
// Instantiation

namespace {

struct IdScope;

// What an id stands for: an object or a component. For a nested instance it also leads to the ids
// of the nested file, which is how a reference of several ids steps inward.
struct IdEntry {
    Object* object = nullptr;
    IdScope* nested = nullptr; // set for the root of a nested instance
};

// The ids of one file within one instantiation.
struct IdScope {
    const Template* file = nullptr;
    std::unordered_map<int, IdEntry> ids;
};

// Creates one instance of a template. The first pass makes objects and components, records ids and
// queues field values in pending_; ReadFields then works through that queue. Queue entries point
// into the Template and into scopes_, so the template has to stay alive and unchanged until Build
// returns.
class Builder final : public TemplateFieldContext {
public:
    explicit Builder(World& world) : world_(world), registry_(ComponentRegistry::Global()) {}

    // The given roots are filled as they are built, so after a failure the list may hold some of
    // them; the caller is expected to drop it and call Discard.
    bool Build(const Template& t, std::vector<SceneObject*>& roots) {
        IdScope& scope = NewScope(t);
        for (const TemplateNode& node : t.roots()) {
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
        // created_ holds the objects made without a parent. Their descendants hang below them and
        // are not listed separately.
        for (SceneObject* o : created_) {
            world_.Destroy(o);
        }
        created_.clear();
    }

    const std::string& error() const { return error_; }

    Object* ResolveRef(const json::Value& value, ReadContext& context) override;
    // A Builder reads fields and does not write them; the interface still asks for this method.
    void WriteRef(JsonWriter& writer, const Object&) override { writer.Null(); }
    // Takes file, location and component from the queue entry being read, so it may only be called
    // while ReadFields is in its loop and current_ is set.
    void Warning(const ReadContext& context, std::string_view message) override {
        const Pending& p = *current_;
        std::string text = p.file->fileName() + ": " + *p.location + ": component " + p.type->name + ": ";
        const std::string path = context.path();
        if (!path.empty()) {
            text += "field " + Quoted(path) + ": ";
        }
        text += message;
        Log::Warning(text);
    }

private:
    // One component whose fields are still to be read. The scope and the file belong to the text
    // that wrote the fields, not to the object: an override's fields look up ids in the overriding
    // file even though the component came from the nested one.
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
            error_ = file.fileName() + ": " + location + ": " + std::move(message);
        }
        return false;
    }

    SceneObject* Create(const std::string& name, SceneObject* parent) {
        SceneObject* o = world_.CreateDetached(name);
        if (parent != nullptr) {
            o->transform().SetParent(&parent->transform(), false);
        } else {
            // Objects with a parent are reached through it, so only parentless ones are recorded
            // for Discard.
            created_.push_back(o);
        }
        return o;
    }

    // Writes only the values that were given. This makes layering work: the nested template's
    // values go in first, and a later call for the outer node or an override replaces just what it
    // names.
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
        Transform& tr = o.transform();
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

    // Builds one node and what is below it, returning null once error_ is set. For a nested node
    // the object is the root of the nested template, built by the same method with that file's
    // nodes and a fresh id scope; the outer node's own values, components and children are then
    // laid on top.
    SceneObject* Node(const Template& file, const TemplateNode& node, IdScope& scope, SceneObject* parent) {
        SceneObject* o = nullptr;
        IdScope* inner = nullptr;
        if (node.nested) {
            inner = &NewScope(*node.nested);
            o = Node(*node.nested, node.nested->root(), *inner, parent);
            if (o == nullptr) {
                return nullptr;
            }
        } else {
            static const std::string kDefaultName = "Object";
            o = Create(node.name ? *node.name : kDefaultName, parent);
        }
        if (node.id != 0) {
            // The root of a nested instance can be known by two ids: the one written here in the
            // outer scope, and its own in the inner scope. Both lead to the same object, but the
            // outer entry also carries the way in.
            scope.ids[node.id] = IdEntry{o, inner};
        }
        // For a plain node the name was already given to Create, so it is left out here; for a
        // nested one it replaces the name from the nested file, if there is one.
        Apply(*o, node.nested ? node.name : std::nullopt, node.tag, node.layer, node.active, node.transform);
        if (!AddComponents(file, node.location, node.components, scope, *o)) {
            return nullptr;
        }
        for (const TemplateNode& child : node.children) {
            if (Node(file, child, scope, o) == nullptr) {
                return nullptr;
            }
        }
        // Overrides come last, so their paths and component lookups work on the finished instance,
        // including the components and children this node has added itself.
        if (!node.overrides.empty() && !Overrides(file, node, scope, *o)) {
            return nullptr;
        }
        return o;
    }

    // Also used for components added by overrides. Ids go into the scope of the file that wrote
    // the list, whichever file the object came from.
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
            // Reading is put off until the whole tree exists. Null means that no "fields" were
            // written, and the component then keeps the state AddTo gave it.
            if (!c.fields.isNull() && type->hasFields()) {
                pending_.push_back(Pending{added, type, &c.fields, &scope, &file, &location});
            }
        }
        return true;
    }

    static void SetEnabled(Component& c, bool enabled) {
        if (auto* b = dynamic_cast<Behaviour*>(&c)) {
            // A component that is not a Behaviour has no switch to set here, so "enabled" is
            // passed over for it without an error.
            b->SetEnabled(enabled);
        }
    }

    // Works in two loops: the first finds the targets, the second changes them. An override that
    // renames "Arm" to "Wing" thus leaves a later override with the path "Arm" working. It also
    // means that a path cannot reach objects which another override in the same list adds.
    bool Overrides(const Template& file, const TemplateNode& node, IdScope& scope, SceneObject& instance) {
        // Targets are found before any override renames something.
        std::vector<SceneObject*> targets;
        targets.reserve(node.overrides.size());
        for (const TemplateOverride& ov : node.overrides) {
            SceneObject* target = &instance;
            if (!ov.path.empty()) {
                Transform* t = instance.transform().Find(ov.path);
                if (t == nullptr) {
                    return Fail(file, node.location,
                                "override: no object at path " + Quoted(ov.path) + " in " + node.nested->fileName());
                }
                target = &t->sceneObject();
            }
            targets.push_back(target);
        }
        for (std::size_t i = 0; i < node.overrides.size(); ++i) {
            const TemplateOverride& ov = node.overrides[i];
            SceneObject& target = *targets[i];
            Apply(target, ov.name, ov.tag, ov.layer, ov.active, ov.transform);
            if (!ov.component.empty()) {
                Component* c = nullptr;
                for (const auto& existing : target.components()) {
                    // The first component of the type is taken, so with two of the same type on an
                    // object the second cannot be changed by an override.
                    if (existing->typeName() == ov.component) {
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
                if (!ov.fields.isNull() && type != nullptr && type->hasFields()) {
                    // Queued after the nested template's own fields for the same component, which
                    // were added while the instance was built, so the override's values are read
                    // on top of them.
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

    // Second pass over the queue, in the order the entries were added. All ids of all files are
    // recorded by now, so a component can refer to an object that comes later in the tree or sits
    // in another nested instance.
    bool ReadFields() {
        // read is handed the component, the fields and the context but not this Builder; the
        // installed context is the link by which reference fields reach ResolveRef, so it has to
        // last for the whole loop.
        Install install(*this);
        for (const Pending& p : pending_) {
            current_ = &p;
            ReadContext context;
            p.type->read(*p.component, *p.fields, context);
            if (!context.ok()) {
                std::string message = "component " + p.type->name + ": ";
                // A context can fail without having a stored error, so front() is used only after
                // this test.
                if (context.errors().empty()) {
                    message += "too many errors";
                } else {
                    const ReadError& e = context.errors().front();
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
    // A deque, because IdEntry and Pending keep pointers to its elements: adding at the end leaves
    // them in place, whereas a vector would move them when it grows.
    std::deque<IdScope> scopes_;
    std::vector<Pending> pending_;
    std::vector<SceneObject*> created_;
    // Points into pending_, so nothing may add to that vector while fields are being read.
    const Pending* current_ = nullptr;
    std::string error_;
};

// Turns the JSON form of a reference into a live object or component. {"ref": 5} looks up 5 in the
// file that wrote the field; {"ref": [5, 2]} takes 5 as a nested instance there and looks up 2
// among the ids of the nested file. A "path" then walks down from the object found. On failure the
// error goes to the context, which makes ReadFields stop.
Object* Builder::ResolveRef(const json::Value& value, ReadContext& context) {
    if (!value.isObject()) {
        context.TypeError("a reference ({\"ref\": id})", value);
        return nullptr;
    }
    // Starts at the scope of the file the field was written in; the loop below moves it inward,
    // and error messages then name the nested file.
    const IdScope* scope = current_->scope;
    if (const json::Value* external = value.Find("external")) {
        std::uint64_t index = 0;
        std::uint64_t serial = 0;
        // Handles make sense only within the running world, so templates read from text have to
        // opt in through their source. The bounds are tested before the casts below, which would
        // otherwise turn an index of 4294967296 into 0 and point at a different object.
        if (!scope->file->allowExternalRefs() || !external->isArray() || external->size() != 2 ||
            !(*external)[0].TryGetUInt64(index) || !(*external)[1].TryGetUInt64(serial) || index > UINT32_MAX ||
            serial > UINT32_MAX) {
            context.Error("external references are only valid in copies of live objects");
            return nullptr;
        }
        // The handle may have gone stale between writing and reading, for example when the object
        // was destroyed meanwhile; that counts as an error and not as a null reference.
        Object* o =
            world_.handles().Resolve(ObjectId{static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(serial)});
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
    if (ref->TryGetInt64(single) && ref->isInteger()) {
        chain.push_back(single);
    } else if (ref->isArray() && !ref->empty()) {
        for (const json::Value& item : ref->items()) {
            std::int64_t id = 0;
            if (!item.isInteger() || !item.TryGetInt64(id)) {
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
        // Numbers outside 1 to INT_MAX cannot be ids, so they go straight to "not found" without
        // being cast to int.
        auto it = chain[i] > 0 && chain[i] <= INT_MAX ? scope->ids.find(static_cast<int>(chain[i])) : scope->ids.end();
        if (it == scope->ids.end()) {
            context.Error(refText + ": no object or component has the id " + std::to_string(chain[i]) + " in " +
                          scope->file->fileName());
            return nullptr;
        }
        entry = &it->second;
        // Every id except the last has to name a nested instance, since the next one is looked up
        // inside it. The last may be any object or component.
        if (i + 1 < chain.size()) {
            if (entry->nested == nullptr) {
                context.Error(refText + ": the id " + std::to_string(chain[i]) + " is not a nested template instance");
                return nullptr;
            }
            scope = entry->nested;
        }
    }
    // The chain has at least one item by now, as an empty array was refused above, so entry has
    // been set.
    Object* target = entry->object;
    if (const json::Value* path = value.Find("path")) {
        // Paths lead from object to object, so a component's id cannot be combined with one; the
        // cast gives null for it and the error below follows.
        auto* o = dynamic_cast<SceneObject*>(target);
        if (!path->isString() || o == nullptr) {
            context.Error(refText + ": \"path\" needs an object id and a string");
            return nullptr;
        }
        if (!path->AsString().empty()) {
            Transform* t = o->transform().Find(path->AsString());
            if (t == nullptr) {
                context.Error(refText + ": no object at path " + Quoted(path->AsString()) + " below '" + o->name() +
                              "'");
                return nullptr;
            }
            target = &t->sceneObject();
        }
    }
    return target;
}

} // namespace

// Builds the roots without attaching them, so the caller decides when they enter the world. On
// failure the partly built objects are handed to Discard and the error is returned in their place.
ResultOf<std::vector<SceneObject*>> BuildDetached(const Template& t, World& world) {
    Builder builder(world);
    std::vector<SceneObject*> roots;
    if (!builder.Build(t, roots)) {
        builder.Discard();
        return ResultOf<std::vector<SceneObject*>>::Fail(builder.error());
    }
    return roots;
}

// Attaches the roots together, after all fields of all of them have been read, so no object enters
// the world half filled.
ResultOf<std::vector<SceneObject*>> InstantiateRoots(const Template& t, Transform* parent) {
    World& world = World::Current();
    auto roots = BuildDetached(t, world);
    if (roots) {
        world.Attach(*roots, parent);
    }
    return roots;
}

ResultOf<SceneObject*> TryInstantiate(const Template& t, Transform* parent) {
    // Checked before anything is built, so a template with several roots leaves no objects behind.
    // It also guarantees that front() below has an element.
    if (t.roots().size() != 1) {
        return ResultOf<SceneObject*>::Fail(t.fileName() + ": has " + std::to_string(t.roots().size()) +
                                            " roots; instantiate it with InstantiateRoots or LoadScene");
    }
    auto roots = InstantiateRoots(t, parent);
    if (!roots) {
        return ResultOf<SceneObject*>::Fail(roots.message());
    }
    return roots->front();
}

// For callers that can live with null: the error is logged here and not returned.
SceneObject* Instantiate(const Template& t, Transform* parent) {
    auto r = TryInstantiate(t, parent);
    if (!r) {
        Log::Error(r.message());
        return nullptr;
    }
    return *r;
}

// ---------------------------------------------------------------------------------------------
// Writing live objects

namespace {

// Builds the template form of a live tree directly (the structure needs no JSON round trip; only
// component fields go through their JSON form).
class ObjectWriter final : public TemplateFieldContext {
public:
    // Numbers the whole tree before anything is written. A component may refer to an object
    // further down, and WriteRef can call it internal only if it already has its id.
    explicit ObjectWriter(const SceneObject& root) : registry_(ComponentRegistry::Global()) { Number(root); }

    TemplateNode Write(const SceneObject& root) {
        Install install(*this);
        TemplateNode node;
        Node(root, "root", node);
        return node;
    }

    // Writing does not read references, so a request for one is reported as an error.
    Object* ResolveRef(const json::Value&, ReadContext& context) override {
        context.Error("references cannot be read while writing");
        return nullptr;
    }
    // A target inside the copied tree becomes {"ref": id}, which leads to the new counterpart in
    // each copy. A target outside becomes {"external": [index, serial]}, so the copy refers to the
    // same live object as the original does.
    void WriteRef(JsonWriter& w, const Object& target) override {
        w.BeginObject();
        auto it = ids_.find(&target);
        if (it != ids_.end()) {
            w.Key("ref");
            w.Value(it->second);
        } else {
            w.Key("external");
            w.BeginArray();
            w.Value(target.id().index);
            w.Value(target.id().serial);
            w.EndArray();
        }
        w.EndObject();
    }
    void Warning(const ReadContext&, std::string_view message) override { Log::Warning(message); }

private:
    // Hands out ids depth first: an object, its components, then its children. A root with two
    // components gets 1, 2 and 3; its first child gets 4. Dead components and children are
    // skipped, and Node has to skip the same ones, because ids_.at throws for anything that has no
    // number.
    void Number(const SceneObject& o) {
        ids_.emplace(&o, next_++);
        for (const auto& c : o.components()) {
            if (c->alive()) {
                ids_.emplace(c.get(), next_++);
            }
        }
        for (const auto& child : o.children()) {
            if (child->alive()) {
                Number(*child);
            }
        }
    }

    // Fills a node with the object's full state, so the optionals hold values even where they
    // equal the defaults. It expects to run after Number and inside Write, where the context for
    // reference fields is installed.
    void Node(const SceneObject& o, std::string location, TemplateNode& out) {
        out.id = ids_.at(&o);
        out.name = o.name();
        out.tag = o.tag();
        out.layer = o.layer();
        out.active = o.activeSelf();
        const Transform& t = o.transform();
        out.transform.position = t.localPosition();
        out.transform.rotation = t.localRotation(); // exact, unlike Euler angles
        out.transform.scale = t.localScale();
        out.components.reserve(o.components().size());
        for (const auto& c : o.components()) {
            if (!c->alive()) {
                continue;
            }
            const ComponentType* type = registry_.Find(*c);
            // A component that the registry does not know could not be created again, so the copy
            // goes on without it and a warning is logged.
            if (type == nullptr) {
                Log::Warning("Copy of '" + o.name() + "': component " + c->typeName() +
                             " is not registered and is left out");
                continue;
            }
            TemplateComponent& tc = out.components.emplace_back();
            tc.type = type->name;
            tc.id = ids_.at(c.get());
            if (!c->enabled()) {
                // Written only when off; an enabled component leaves the optional empty, and the
                // Builder then does not touch the switch.
                tc.enabled = false;
            }
            // A type without a write function keeps null fields, which the Builder takes as
            // nothing to read.
            if (type->write != nullptr) {
                JsonWriter w = JsonWriter::ForValue();
                type->write(*c, w);
                tc.fields = w.TakeValue();
            }
        }
        out.children.reserve(o.children().size());
        for (const auto& child : o.children()) {
            if (child->alive()) {
                TemplateNode& n = out.children.emplace_back();
                Node(*child, location + "/" + child->name(), n);
            }
        }
        // Moved last, because the loop above still builds the children's locations from it.
        out.location = std::move(location);
    }

    ComponentRegistry& registry_;
    // Ids of the living objects and components in the tree; being absent from this map is what
    // makes a reference external.
    std::unordered_map<const Object*, int> ids_;
    int next_ = 1;
};

} // namespace

// The result is tied to the running world through its external handles, which is why they are
// allowed here. It has no path, and its file name is a description used in messages.
ResultOf<std::shared_ptr<Template>> Template::FromObject(const SceneObject& object) {
    auto t = std::make_shared<Template>();
    t->fileName_ = "copy of '" + object.name() + "'";
    t->allowExternalRefs_ = true;
    ObjectWriter writer(object);
    t->roots_.push_back(writer.Write(object));
    return t;
}

// The copy goes through the same build as a template from a file. The temporary template stays
// alive until TryInstantiate returns, as the Builder points into it while reading fields.
ResultOf<SceneObject*> TryClone(const SceneObject& original, Transform* parent) {
    auto t = Template::FromObject(original);
    if (!t) {
        return ResultOf<SceneObject*>::Fail(t.message());
    }
    return TryInstantiate(**t, parent);
}

SceneObject* Clone(const SceneObject& original, Transform* parent) {
    auto r = TryClone(original, parent);
    if (!r) {
        Log::Error(r.message());
        return nullptr;
    }
    return *r;
}

} // namespace eng
