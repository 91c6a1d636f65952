#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/resources/component_registry.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_event.h"
#include "tests/platform/ui/ui_test_fixture.h"

namespace eng::testing {
namespace {

class UiEvents : public UiTest {};

TEST_F(UiEvents, ListenersRunInOrderAndOneThatThrowsDoesNotStopTheOthers) {
    UiEvent<int> e;
    std::vector<std::string> calls;
    e.AddListener([&](int v) { calls.push_back("first " + std::to_string(v)); });
    const UiListenerId failing = e.AddListener([](int) { throw std::runtime_error("boom"); });
    e.AddListener([&](int v) { calls.push_back("third " + std::to_string(v)); });
    LogCapture capture;
    e.Invoke(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 7", "third 7"}));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "boom"));

    e.RemoveListener(failing);
    EXPECT_EQ(e.ListenerCount(), 2u);
    e.RemoveAllListeners();
    calls.clear();
    e.Invoke(1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(UiEvents, AuthoredCallsGoThroughTheInstalledResolver) {
    SceneObject* shop = World().CreateObject("shop");
    std::vector<std::string> calls;
    UiEventCalls::SetResolver([&](SceneObject& target, std::string_view method, int arg) {
        if (method != "Open") {
            return false;
        }
        calls.push_back(target.Name() + "." + std::string(method) + "(" + std::to_string(arg) + ")");
        return true;
    });
    UiEvent<bool> e;
    e.AddPersistentCall({shop, "Open", 3, false});
    e.AddPersistentCall({shop, "Open", 3, true}); // takes the event's value instead
    LogCapture capture;
    e.AddPersistentCall({shop, "Close", 0, false});
    e.Invoke(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"shop.Open(3)", "shop.Open(1)"}));
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "Close"));

    calls.clear();
    World().Destroy(shop);
    Step();
    e.Invoke(false);
    EXPECT_TRUE(calls.empty()) << "a call whose target is gone is skipped";
}

TEST_F(UiEvents, ComponentsAreRegisteredWithTheirAuthoredFields) {
    ComponentRegistry registry;
    ui::Register(registry);
    for (const char* name : {"RectTransform", "Canvas", "CanvasGroup", "RectMask", "Image", "RawImage", "Text",
                             "Button", "Toggle", "ToggleGroup", "InputField", "ScrollRect", "Slider"}) {
        const ComponentType* type = registry.Find(name);
        ASSERT_NE(type, nullptr) << name;
        EXPECT_EQ(type->HasFields(), std::string(name) != "RectMask") << name;
    }

    SceneObject* o = World().CreateObject("bar");
    auto* image = static_cast<Image*>(registry.Find("Image")->AddTo(*o));
    auto parsed = json::Parse(R"({"color": {"r": 1, "g": 0, "b": 0, "a": 0.5}, "sprite": {"asset": "Sprites/bar"},
                                 "type": 2, "fillAmount": 0.25, "raycastTarget": false})");
    ASSERT_TRUE(parsed.IsOk());
    ReadContext context;
    registry.Find("Image")->read(*image, *parsed, context);
    EXPECT_TRUE(context.Ok());
    EXPECT_EQ(image->Sprite().path, "Sprites/bar");
    EXPECT_EQ(image->Type(), ImageType::Filled);
    EXPECT_FLOAT_EQ(image->FillAmount(), 0.25f);
    EXPECT_FALSE(image->RaycastTarget());
    EXPECT_EQ(image->Color(), (Color{1, 0, 0, 0.5f}));

    JsonWriter writer;
    registry.Find("Image")->write(*image, writer);
    EXPECT_NE(writer.Text().find(R"("sprite":{"asset":"Sprites/bar"})"), std::string::npos) << writer.Text();
}

} // namespace
} // namespace eng::testing
