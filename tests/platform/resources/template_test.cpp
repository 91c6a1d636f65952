#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/layers.h"
#include "platform/core/world.h"
#include "tests/platform/resources/resources_fixture.h"

namespace eng::testing {
namespace {

using TemplateTest = ResourcesTest;

constexpr const char* kDecoration = R"({
  "format": 1,
  "root": {
    "id": 1, "name": "Decoration",
    "children": [
      { "id": 11, "name": "Icon", "components": [ { "type": "Marker", "id": 12, "fields": { "value": 1, "label": "base" } } ] },
      { "id": 13, "name": "Frame" }
    ]
  }
})";

constexpr const char* kPopup = R"({
  "format": 1,
  "root": {
    "id": 1, "name": "Popup", "tag": "Player", "layer": "UI",
    "transform": { "position": [1, 2, 3], "rotation": {"x": 0, "y": 90, "z": 0}, "scale": {"x": 2} },
    "components": [
      { "type": "Linker", "id": 10,
        "fields": { "target": { "ref": 2 }, "marker": { "ref": [3, 12] },
                    "rawMarker": { "ref": 3, "path": "Icon" }, "rawTransform": { "ref": 3, "path": "Border" } } }
    ],
    "children": [
      { "id": 2, "name": "Ok", "active": false, "components": [ { "type": "Plain", "id": 21 } ] },
      { "id": 3, "template": "States/Decoration", "name": "Deco",
        "overrides": [ { "path": "Icon", "component": "Marker", "fields": { "value": 5 } },
                       { "path": "Frame", "active": false, "name": "Border" } ] }
    ]
  }
})";

TEST_F(TemplateTest, BuildsTheTreeWithItsObjectMembersAndTransforms) {
    Write("States/Decoration.json", kDecoration);
    Write("States/Popup.json", kPopup);
    SceneObject* popup = Resources::Instantiate("States/Popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Name(), "Popup");
    EXPECT_EQ(popup->Tag(), "Player");
    EXPECT_EQ(popup->Layer(), Layers::UI);
    EXPECT_EQ(popup->Scene(), &World().CurrentScene());
    const Transform& t = popup->Transform();
    EXPECT_EQ(t.LocalPosition(), (Vector3{1, 2, 3}));
    EXPECT_NEAR(t.LocalEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(t.LocalScale(), (Vector3{2, 1, 1})); // members not given keep the default
    ASSERT_EQ(popup->Children().size(), 2u);
    EXPECT_FALSE(popup->Children()[0]->ActiveSelf());
    EXPECT_NE(popup->Children()[0]->GetComponent<Plain>(), nullptr);
}

TEST_F(TemplateTest, NestedInstancesTakeOverridesAndCanBeReferencedInto) {
    Write("States/Decoration.json", kDecoration);
    Write("States/Popup.json", kPopup);
    SceneObject* popup = Resources::Instantiate("States/Popup");
    ASSERT_NE(popup, nullptr);
    Transform* deco = popup->Transform().Find("Deco");
    ASSERT_NE(deco, nullptr) << "the instance takes the name given to it";
    Transform* icon = deco->Find("Icon");
    ASSERT_NE(icon, nullptr);
    auto* marker = icon->SceneObject().GetComponent<Marker>();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->value, 5) << "the override is applied after the nested template's own fields";
    EXPECT_EQ(marker->label, "base") << "fields the override does not name keep the nested values";
    Transform* border = deco->Find("Border");
    ASSERT_NE(border, nullptr);
    EXPECT_FALSE(border->SceneObject().ActiveSelf());

    auto* linker = popup->GetComponent<Linker>();
    ASSERT_NE(linker, nullptr);
    EXPECT_EQ(linker->target.Get(), &popup->Children()[0]->Transform().SceneObject());
    EXPECT_EQ(linker->marker.Get(), marker) << "an id path into the nested instance";
    EXPECT_EQ(linker->rawMarker, marker) << "an object path picks the object's component of the field's type";
    EXPECT_EQ(linker->rawTransform, border);
}

TEST_F(TemplateTest, AwakeRunsOnceAfterEveryReferenceIsSet) {
    Write("States/Decoration.json", kDecoration);
    Write("States/Popup.json", kPopup);
    SceneObject* popup = Resources::Instantiate("States/Popup");
    ASSERT_NE(popup, nullptr);
    auto* linker = popup->GetComponent<Linker>();
    EXPECT_TRUE(linker->awakeSawTarget);
    EXPECT_EQ(linker->awakeMarkerValue, 5) << "Awake sees the overridden value through its reference";
}

TEST_F(TemplateTest, ClonesKeepTheTemplateNameAndAreSeparateObjects) {
    Write("States/Decoration.json", kDecoration);
    Write("States/Popup.json", kPopup);
    SceneObject* parent = World().CreateObject("Canvas");
    SceneObject* a = Resources::Instantiate("States/Popup", &parent->Transform());
    SceneObject* b = Resources::Instantiate("States/Popup", &parent->Transform());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->Name(), "Popup");
    EXPECT_EQ(b->Name(), "Popup");
    EXPECT_EQ(a->Parent(), parent);
    EXPECT_EQ(parent->Children().size(), 2u);
    EXPECT_TRUE(a->GetComponent<Linker>()->target->Transform().IsChildOf(a->Transform()));
    EXPECT_TRUE(b->GetComponent<Linker>()->target->Transform().IsChildOf(b->Transform()));
    a->GetComponentInChildren<Marker>(true)->value = 42;
    EXPECT_EQ(b->GetComponentInChildren<Marker>(true)->value, 5);
}

TEST_F(TemplateTest, ComponentsCanStartDisabledAndNestedRootsCanBeSwitchedOff) {
    Write("States/Decoration.json", kDecoration);
    Write("States/Off.json", R"({"root": {"name": "Off", "children": [
        {"template": "States/Decoration", "overrides": [ {"path": "", "active": false},
                                                         {"path": "Icon", "component": "Marker", "enabled": false} ]},
        {"name": "B", "components": [ {"type": "Marker", "enabled": false} ]} ]}})");
    SceneObject* off = Resources::Instantiate("States/Off");
    ASSERT_NE(off, nullptr);
    SceneObject& deco = *off->Children()[0];
    EXPECT_EQ(deco.Name(), "Decoration") << "an instance without a name keeps its root's";
    EXPECT_FALSE(deco.ActiveSelf());
    EXPECT_FALSE(deco.GetComponentInChildren<Marker>(true)->Enabled());
    auto* b = off->Children()[1]->GetComponent<Marker>();
    EXPECT_FALSE(b->Enabled());
    EXPECT_FALSE(b->IsActiveAndEnabled());
}

TEST_F(TemplateTest, OverridesCanAddComponentsAndChildren) {
    Write("States/Decoration.json", kDecoration);
    Write("States/Added.json", R"({"root": {"id": 1, "name": "Added", "children": [
        {"id": 2, "template": "States/Decoration", "overrides": [
            {"path": "Frame", "addComponents": [ {"type": "Marker", "id": 5, "fields": {"value": 9}} ],
             "addChildren": [ {"name": "Extra"} ]} ]} ],
      "components": [ {"type": "Linker", "fields": {"marker": {"ref": 5}}} ]}})");
    SceneObject* added = Resources::Instantiate("States/Added");
    ASSERT_NE(added, nullptr);
    Transform* frame = added->Transform().Find("Decoration/Frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(frame->Find("Extra"), nullptr);
    auto* marker = frame->SceneObject().GetComponent<Marker>();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->value, 9);
    EXPECT_EQ(added->GetComponent<Linker>()->marker.Get(), marker) << "added components take ids of the outer file";
}

struct MalformedCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files; // written before instantiating "Bad"
    const char* expected;
};

class MalformedTemplateTest : public ResourcesTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedTemplateTest, FailsWithALocatedErrorAndLeavesNothingBehind) {
    for (const auto& [path, text] : GetParam().files) {
        Write(path, text);
    }
    Step();
    const std::size_t before = World().ObjectCount();
    auto result = Resources::TryInstantiate("Bad");
    ASSERT_FALSE(result.IsOk());
    EXPECT_NE(result.Message().find(GetParam().expected), std::string::npos) << result.Message();
    Step();
    EXPECT_EQ(World().ObjectCount(), before) << "a partial tree is destroyed";
    EXPECT_TRUE(World().CurrentScene().Roots().empty());
}

const MalformedCase kMalformed[] = {
    {"BadJson", {{"Bad.json", "{\n  \"root\": { \"name\": }\n}"}}, "Bad.json: line 2, column"},
    {"UnknownComponentType",
     {{"Bad.json", R"({"root": {"name": "R", "children": [{"name": "Child", "components": [{"type": "Nope"}]}]}})"}},
     "Bad.json: root/Child: unknown component type \"Nope\""},
    {"WrongFieldType",
     {{"Bad.json", R"({"root": {"children": [{"name": "A", "children": [{"name": "Label",
        "components": [{"type": "Marker", "fields": {"value": "three"}}]}]}]}})"}},
     "Bad.json: root/A/Label: component Marker: field \"value\": expected an integer, found a string"},
    {"WrongItemTypeInAList",
     {{"Bad.json", R"({"root": {"components": [{"type": "Holder", "fields": {"markers": [null, 4]}}]}})"}},
     "Bad.json: root: component Holder: field \"markers[1]\": expected a reference"},
    {"DanglingRef",
     {{"Bad.json", R"({"root": {"components": [{"type": "Linker", "fields": {"target": {"ref": 99}}}]}})"}},
     "Bad.json: root: component Linker: field \"target\": ref 99: no object or component has the id 99"},
    {"RefToTheWrongComponentType",
     {{"Bad.json", R"({"root": {"components": [{"type": "Plain", "id": 4},
        {"type": "Linker", "fields": {"marker": {"ref": 4}}}]}})"}},
     "field \"marker\": ref 4: expected a component of type Marker, found a component of type Plain"},
    {"RefToAnObjectWithoutTheComponent",
     {{"Bad.json",
       R"({"root": {"id": 1, "name": "R", "components": [{"type": "Linker", "fields": {"marker": {"ref": 1}}}]}})"}},
     "ref 1: expected a component of type Marker, found the object 'R'"},
    {"RefToAComponentForAnObjectField",
     {{"Bad.json", R"({"root": {"components": [{"type": "Plain", "id": 4},
        {"type": "Linker", "fields": {"target": {"ref": 4}}}]}})"}},
     "ref 4: expected an object, found a component of type Plain"},
    {"MissingNestedTemplate",
     {{"Bad.json", R"({"root": {"children": [{"name": "Deco", "template": "Missing/Thing"}]}})"}},
     "Bad.json: root/Deco: template \"Missing/Thing\": not found: Missing/Thing"},
    {"TemplateIncludingItself",
     {{"Bad.json", R"({"root": {"children": [{"name": "Again", "template": "Bad"}]}})"}},
     "root/Again: template \"Bad\" includes itself (Bad -> Bad)"},
    {"TemplatesIncludingEachOther",
     {{"Bad.json", R"({"root": {"children": [{"name": "B", "template": "Other"}]}})"},
      {"Other.json", R"({"root": {"children": [{"name": "A", "template": "Bad"}]}})"}},
     "includes itself (Bad -> Other -> Bad)"},
    {"OverridePathNotInTheInstance",
     {{"Inner.json", R"({"root": {"name": "Inner"}})"},
      {"Bad.json",
       R"({"root": {"children": [{"name": "I", "template": "Inner", "overrides": [{"path": "Nope", "active": false}]}]}})"}},
     "Bad.json: root/I: override: no object at path \"Nope\" in Inner.json"},
    {"WrongFieldTypeInAnOverride",
     {{"Inner.json", R"({"root": {"name": "Inner", "components": [{"type": "Marker"}]}})"},
      {"Bad.json", R"({"root": {"children": [{"name": "I", "template": "Inner",
        "overrides": [{"component": "Marker", "fields": {"speed": true}}]}]}})"}},
     "Bad.json: root/I: component Marker: field \"speed\": expected a number, found a boolean"},
    {"ChildrenNotAnArray",
     {{"Bad.json", R"({"root": {"children": {"name": "A"}}})"}},
     "Bad.json: root: \"children\": expected an array, found an object"},
    {"LaterChildNamedByItsIndex",
     {{"Bad.json", R"({"root": {"children": [{"name": "A"}, {"name": 3}]}})"}},
     "Bad.json: root/children[1]: \"name\": expected a string, found an integer"},
    {"ComponentNotAnObject",
     {{"Bad.json", R"({"root": {"components": [{"type": "Plain"}, 3]}})"}},
     "Bad.json: root: components[1]: expected an object, found an integer"},
    {"ComponentWithoutType",
     {{"Bad.json", R"({"root": {"components": [{"id": 2}]}})"}},
     "Bad.json: root: components[0]: \"type\": expected a component type name"},
    {"OverridesWithoutANestedTemplate",
     {{"Bad.json", R"({"root": {"overrides": []}})"}},
     "Bad.json: root: \"overrides\" only apply to a nested template"},
    {"OverridesNotAnArray",
     {{"Inner.json", R"({"root": {"name": "Inner"}})"},
      {"Bad.json", R"({"root": {"children": [{"name": "I", "template": "Inner", "overrides": {}}]}})"}},
     "Bad.json: root/I: \"overrides\": expected an array, found an object"},
    {"UnknownLayerName", {{"Bad.json", R"({"root": {"layer": "Nowhere"}})"}}, "root: \"layer\": unknown layer name"},
    {"IdUsedTwice",
     {{"Bad.json", R"({"root": {"id": 1, "children": [{"name": "C", "id": 1}]}})"}},
     "root/C: \"id\": 1 is used twice in this file"},
    {"NameOfTheWrongType",
     {{"Bad.json", R"({"root": {"name": 3}})"}},
     "root: \"name\": expected a string, found an integer"},
    {"BadVector",
     {{"Bad.json", R"({"root": {"transform": {"position": [1, 2]}}})"}},
     "\"transform.position\": expected an array of 3 numbers"},
    {"NoRoot", {{"Bad.json", R"({"format": 1})"}}, "Bad.json: expected either \"root\""},
    {"UnsupportedFormat", {{"Bad.json", R"({"format": 2, "root": {}})"}}, "\"format\": expected 1, found 2"},
    {"UnsafeNestedPath",
     {{"Bad.json", R"({"root": {"children": [{"name": "X", "template": "../outside"}]}})"}},
     "template \"../outside\": refused"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MalformedTemplateTest, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TemplateTest, UnknownFieldsAreIgnoredAndMissingOnesKeepTheirDefaults) {
    Write("T.json", R"({"root": {"components": [{"type": "Marker", "fields": {"value": 3, "colour": "red"}}]}})");
    SceneObject* o = Resources::Instantiate("T");
    ASSERT_NE(o, nullptr);
    auto* m = o->GetComponent<Marker>();
    EXPECT_EQ(m->value, 3);
    EXPECT_EQ(m->speed, 1.0f);
    EXPECT_EQ(m->label, "none");
}

TEST_F(TemplateTest, AssetFieldsShareTheCachedAssetAndAMissingOneIsOnlyAWarning) {
    Write("Icons/ok.json", R"({"file": "ok.png", "size": 32})");
    Write("T.json", R"({"root": {"components": [{"type": "Holder", "fields": {"icon": {"asset": "Icons/ok"}}}]}})");
    Write("Missing.json",
          R"({"root": {"components": [{"type": "Holder", "fields": {"icon": {"asset": "Icons/gone"}}}]}})");
    SceneObject* a = Resources::Instantiate("T");
    SceneObject* b = Resources::Instantiate("T");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const AssetRef<IconAsset>& icon = a->GetComponent<Holder>()->icon;
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size, 32);
    EXPECT_EQ(icon.Path(), "Icons/ok");
    EXPECT_EQ(icon.Get(), b->GetComponent<Holder>()->icon.Get());

    LogCapture log;
    SceneObject* c = Resources::Instantiate("Missing");
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->GetComponent<Holder>()->icon);
    EXPECT_EQ(c->GetComponent<Holder>()->icon.Path(), "Icons/gone");
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "Missing.json: root: component Holder: field \"icon\": asset \"Icons/gone\""));
}

TEST_F(TemplateTest, AssetPathsLeavingTheRootAreErrors) {
    Write("T.json", R"({"root": {"components": [{"type": "Holder", "fields": {"icon": {"asset": "/etc/passwd"}}}]}})");
    auto r = Resources::TryInstantiate("T");
    ASSERT_FALSE(r.IsOk());
    EXPECT_NE(r.Message().find("field \"icon\": asset \"/etc/passwd\": refused"), std::string::npos) << r.Message();
}

TEST_F(TemplateTest, InstantiatingAMultiRootTemplateAsOneObjectIsRefused) {
    Write("Scenes/Two.json", R"({"roots": [{"name": "A"}, {"name": "B"}]})");
    auto t = Resources::TryLoad<Template>("Scenes/Two");
    ASSERT_TRUE(t.IsOk()) << t.Message();
    EXPECT_FALSE(TryInstantiate(**t).IsOk());
    auto roots = InstantiateRoots(**t);
    ASSERT_TRUE(roots.IsOk());
    EXPECT_EQ(roots->size(), 2u);
}

TEST_F(TemplateTest, LoadSceneReplacesTheCurrentSceneWithTheRoots) {
    Write("Scenes/Start.json", R"({"roots": [
        {"id": 1, "name": "Camera"},
        {"name": "Hud", "components": [{"type": "Linker", "fields": {"target": {"ref": 1}}}]}]})");
    SceneObject* old = World().CreateObject("Old");
    Ref<SceneObject> oldRef = old;
    auto roots = Resources::LoadScene("Scenes/Start");
    ASSERT_TRUE(roots.IsOk()) << roots.Message();
    Step();
    EXPECT_FALSE(oldRef);
    EXPECT_EQ(World().CurrentScene().Name(), "Start");
    ASSERT_EQ(World().CurrentScene().Roots().size(), 2u);
    SceneObject* hud = World().FindObject("Hud");
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->GetComponent<Linker>()->target.Get(), World().FindObject("Camera")) << "ids span every root";
}

TEST_F(TemplateTest, AFailingSceneLeavesTheCurrentSceneAlone) {
    Write("Scenes/Broken.json", R"({"roots": [{"name": "A", "components": [{"type": "Nope"}]}]})");
    SceneObject* old = World().CreateObject("Old");
    Ref<SceneObject> oldRef = old;
    EXPECT_FALSE(Resources::LoadScene("Scenes/Broken").IsOk());
    Step();
    EXPECT_TRUE(oldRef);
}

TEST_F(TemplateTest, ACloneCopiesFieldsStateAndPointsInternalReferencesIntoTheCopy) {
    Write("States/Decoration.json", kDecoration);
    Write("States/Popup.json", kPopup);
    SceneObject* outside = World().CreateObject("Outside");
    SceneObject* original = Resources::Instantiate("States/Popup");
    ASSERT_NE(original, nullptr);
    original->Transform().SetLocalRotation(Quaternion::Euler(10, 20, 30));
    auto* plain = original->Children()[0]->GetComponent<Plain>();
    plain->untouched = 99;
    original->AddComponent<Unlisted>();
    auto* holder = original->AddComponent<Holder>();
    holder->markers = {original->GetComponentInChildren<Marker>(true), outside->AddComponent<Marker>()};

    LogCapture log;
    SceneObject* copy = Clone(*original);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->Name(), "Popup");
    EXPECT_EQ(copy->Tag(), "Player");
    EXPECT_EQ(copy->Layer(), Layers::UI);
    EXPECT_EQ(copy->Transform().LocalRotation(), original->Transform().LocalRotation());
    EXPECT_EQ(copy->Transform().LocalScale(), original->Transform().LocalScale());
    EXPECT_FALSE(copy->Children()[0]->ActiveSelf());

    auto* linker = copy->GetComponent<Linker>();
    EXPECT_EQ(linker->target.Get(), copy->Children()[0].get());
    EXPECT_TRUE(linker->marker->Transform().IsChildOf(copy->Transform()));
    EXPECT_EQ(linker->marker->value, 5);
    EXPECT_TRUE(linker->awakeSawTarget);
    EXPECT_EQ(linker->rawTransform, copy->Transform().Find("Deco/Border"));

    EXPECT_EQ(copy->Children()[0]->GetComponent<Plain>()->untouched, 7) << "a type without fields starts fresh";
    EXPECT_EQ(copy->GetComponent<Unlisted>(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "is not registered"));
    auto* copiedHolder = copy->GetComponent<Holder>();
    ASSERT_EQ(copiedHolder->markers.size(), 2u);
    EXPECT_EQ(copiedHolder->markers[0].Get(), linker->marker.Get());
    EXPECT_EQ(copiedHolder->markers[1].Get(), outside->GetComponent<Marker>()) << "outside targets are kept";
}

TEST_F(TemplateTest, ACloneGoesUnderTheGivenParent) {
    SceneObject* original = World().CreateObject("Bullet");
    original->Transform().SetLocalPosition({1, 0, 0});
    SceneObject* parent = World().CreateObject("Pool");
    parent->Transform().SetLocalPosition({0, 5, 0});
    SceneObject* copy = Clone(*original, &parent->Transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Parent(), parent);
    EXPECT_EQ(copy->Transform().LocalPosition(), (Vector3{1, 0, 0})) << "the local pose is copied";
}

} // namespace
} // namespace eng::testing
