#pragma once
// Templates: trees of objects with their components and fields, read from JSON and instantiated under
// a parent. The format is described in docs/templates.md.
//
// Reading a template checks its shape, the component type names (against ComponentRegistry::Global()),
// the nested templates it uses (loaded through Resources, a template that includes itself directly or
// through others is refused) and the uniqueness of its ids. Component fields and references are read
// when the template is instantiated, since their meaning depends on the live objects. Every error names
// the file, the object path and what was wrong:
//   States/Popup.json: root/Ok/Label: component Text: field "fontSize": expected a number, found a string
//
// Instantiation builds the whole tree detached from the scenes (no callbacks), adds the components,
// reads their fields in tree order (a nested instance's own fields before the overrides applied to it),
// resolving references to objects of the tree as it goes, and only then attaches the root under its
// parent: Awake and OnEnable run once for the whole tree, in execution order, with every reference set.
// When anything fails the partial tree is destroyed at the end of the frame and nothing is attached.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/data/json_value.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace eng {

class SceneObject;
class Transform;
class World;
class Template;

// Only the members given in the file are set; the others keep what the object already has.
struct TemplateTransform {
    std::optional<Vector3> position;
    std::optional<Quaternion> rotation;
    std::optional<Vector3> scale;
};

struct TemplateComponent {
    std::string type;
    int id = 0; // 0: none
    std::optional<bool> enabled;
    json::Value fields; // null when the file gives none
};

struct TemplateNode;

// A change to an object inside a nested instance, addressed by its path below the instance root.
struct TemplateOverride {
    std::string path; // "" is the instance root
    std::optional<std::string> name;
    std::optional<std::string> tag;
    std::optional<int> layer;
    std::optional<bool> active;
    TemplateTransform transform;
    std::string component; // the type whose fields change (its first component of that type); "" for none
    std::optional<bool> enabled;
    json::Value fields;
    std::vector<TemplateComponent> addComponents;
    std::vector<TemplateNode> addChildren;
    std::string location; // "root/Deco/Icon", for messages
};

struct TemplateNode {
    int id = 0; // 0: none
    std::optional<std::string> name;
    std::optional<std::string> tag;
    std::optional<int> layer;
    std::optional<bool> active;
    TemplateTransform transform;
    std::vector<TemplateComponent> components;
    std::vector<TemplateNode> children;
    // An instance of another template: the members above then change or add to its root.
    std::shared_ptr<const Template> nested;
    std::vector<TemplateOverride> overrides;
    std::string location; // "root/Ok/Label", for messages
};

struct TemplateSource {
    // The resource path ("States/Popup"); templates this one includes are checked against it.
    std::string path;
    // For messages; defaults to the path with ".json".
    std::string fileName;
    // Loads a nested template by resource path; defaults to Resources::TryLoad<Template>.
    std::function<ResultOf<std::shared_ptr<Template>>(std::string_view path)> loadNested;
    // References to objects outside the template ({"external": [index, serial]}), as written by Clone.
    bool allowExternalRefs = false;
};

class Template {
public:
    static ResultOf<std::shared_ptr<Template>> Parse(std::string_view text, TemplateSource source);
    static ResultOf<std::shared_ptr<Template>> FromValue(const json::Value& document, TemplateSource source);
    // The template form of a live object and its subtree (see Clone).
    static ResultOf<std::shared_ptr<Template>> FromObject(const SceneObject& object);

    const std::string& Path() const { return path_; }
    const std::string& FileName() const { return fileName_; }
    // One root for prefabs; a scene may have several.
    const std::vector<TemplateNode>& Roots() const { return roots_; }
    const TemplateNode& Root() const { return roots_.front(); }
    bool AllowExternalRefs() const { return allowExternalRefs_; }

private:
    friend class TemplateParser;
    std::string path_;
    std::string fileName_;
    std::vector<TemplateNode> roots_;
    bool allowExternalRefs_ = false;
};

// Instantiates a single-root template under `parent` (a root of the current scene when null); the
// clone keeps the template's root name.
ResultOf<SceneObject*> TryInstantiate(const Template& t, Transform* parent = nullptr);
// The same, logging the error and returning null on failure.
SceneObject* Instantiate(const Template& t, Transform* parent = nullptr);
// Every root of the template, sharing one id space.
ResultOf<std::vector<SceneObject*>> InstantiateRoots(const Template& t, Transform* parent = nullptr);
// Builds the roots detached (no callbacks yet); the caller attaches them with World::Attach.
ResultOf<std::vector<SceneObject*>> BuildDetached(const Template& t, World& world);

// Copies a live object and its subtree: writes it in the template form and instantiates that. The
// copy keeps the original's name, tag, layer, active flags, local pose and enabled flags; components
// are copied through the registry: fields of types registered with fields are copied (references to
// objects inside the copied tree point into the copy, others keep their target), types registered
// without fields are added with default values, unregistered types are left out with a warning.
ResultOf<SceneObject*> TryClone(const SceneObject& original, Transform* parent = nullptr);
SceneObject* Clone(const SceneObject& original, Transform* parent = nullptr);

} // namespace eng
