#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/world.h"
#include "tests/platform/resources/resources_fixture.h"

namespace eng::testing {
namespace {

struct Ticker : Component {
    int rate = 1;
    void Update() override {}
    ENG_FIELDS(rate)
};

struct Other : Component {};

using ComponentRegistryTest = ResourcesTest;

TEST_F(ComponentRegistryTest, RegistersByNameWithTheCallbacksTheClassOverrides) {
    ComponentRegistry& r = ComponentRegistry::Global();
    const ComponentType& ticker = r.Register<Ticker>("Ticker");
    EXPECT_EQ(r.Find("Ticker"), &ticker);
    EXPECT_EQ(r.Find(typeid(Ticker)), &ticker);
    EXPECT_EQ(ticker.callbacks, kCallbackUpdate);
    EXPECT_TRUE(ticker.HasFields());
    EXPECT_FALSE(r.Find("Plain")->HasFields());
    EXPECT_EQ(r.Find("Nope"), nullptr);

    SceneObject* o = World().CreateObject("O");
    Component* added = ticker.AddTo(*o);
    EXPECT_EQ(added->TypeName(), "Ticker");
    EXPECT_EQ(o->GetComponent<Ticker>(), added);
}

TEST_F(ComponentRegistryTest, RegisteringAgainIsHarmlessAndANameTakenByAnotherClassIsRefused) {
    ComponentRegistry& r = ComponentRegistry::Global();
    const ComponentType& first = r.Register<Ticker>("Ticker");
    EXPECT_EQ(&r.Register<Ticker>("Ticker"), &first);
    LogCapture log;
    EXPECT_EQ(&r.RegisterWithoutFields<Other>("Ticker"), &first);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"Ticker\" is already registered"));
    EXPECT_EQ(r.Find(typeid(Other)), nullptr);
}

TEST_F(ComponentRegistryTest, ReadsAndWritesTheDeclaredFields) {
    const ComponentType& ticker = ComponentRegistry::Global().Register<Ticker>("Ticker");
    SceneObject* o = World().CreateObject("O");
    Component* c = ticker.AddTo(*o);
    auto fields = json::Parse(R"({"rate": 30})");
    ASSERT_TRUE(fields.IsOk());
    ReadContext context;
    ticker.read(*c, *fields, context);
    EXPECT_TRUE(context.Ok());
    EXPECT_EQ(static_cast<Ticker*>(c)->rate, 30);
    JsonWriter writer;
    ticker.write(*c, writer);
    EXPECT_EQ(writer.Text(), R"({"rate":30})");
}

TEST_F(ComponentRegistryTest, ReferencesOutsideATemplateAreErrorsOnReadAndNullOnWrite) {
    SceneObject* o = World().CreateObject("O");
    auto* linker = o->AddComponent<Linker>();
    linker->target = o;
    EXPECT_EQ(ToJson(*linker), R"({"target":null,"marker":null,"rawMarker":null,"rawTransform":null})");
    auto r = FromJson(R"({"target": {"ref": 1}})", *linker);
    ASSERT_FALSE(r.IsOk());
    EXPECT_NE(r.Message().find("target: object references can only be read while a template is instantiated"),
              std::string::npos)
        << r.Message();
}

} // namespace
} // namespace eng::testing
