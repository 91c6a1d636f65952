#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/helpers/button_ex.h"
#include "framework/helpers/pointer_event_ex.h"
#include "framework/helpers/text_ex.h"
#include "framework/helpers/transform_ex.h"
#include "framework/helpers/ui_extension_methods.h"
#include "platform/base/log.h"
#include "platform/core/input.h"
#include "platform/testing/world_fixture.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_camera.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace {

namespace TX = Torvik::TransformEx;
namespace EM = Torvik::ExtensionMethods;
using eng::Vector2;
using eng::Vector3;

constexpr float kEps = 1e-3f;

void ExpectNear(Vector2 actual, Vector2 expected) {
    EXPECT_NEAR(actual.x, expected.x, kEps);
    EXPECT_NEAR(actual.y, expected.y, kEps);
}

// Looks along +z from its position; one world unit is `pixelsPerUnit` pixels and the screen centre
// sees the camera's x, y.
class OrthoCamera : public eng::Behaviour, public eng::CanvasCamera {
public:
    float pixelsPerUnit = 100;
    Vector3 WorldToScreenPoint(Vector3 world) const override {
        const Vector3 p = Transform().Position();
        const Vector2 half = eng::Input::ScreenSize() * 0.5f;
        return {(world.x - p.x) * pixelsPerUnit + half.x, (world.y - p.y) * pixelsPerUnit + half.y, world.z - p.z};
    }
    eng::Ray ScreenPointToRay(Vector2 screen) const override {
        const Vector3 p = Transform().Position();
        const Vector2 offset = (screen - eng::Input::ScreenSize() * 0.5f) / pixelsPerUnit;
        return eng::Ray({p.x + offset.x, p.y + offset.y, p.z}, Vector3::Forward());
    }
};

// A 1080 x 1920 screen with a UI system.
class UiHelpers : public eng::testing::WorldTest {
protected:
    UiHelpers() {
        eng::Input::SetScreenSize({1080, 1920});
        ui_ = std::make_unique<eng::UiSystem>(World());
    }
    ~UiHelpers() override { ui_.reset(); }

    eng::Canvas* MakeCanvas(eng::RenderMode mode = eng::RenderMode::ScreenSpaceOverlay) {
        auto* canvas = World().CreateObject("Canvas")->AddComponent<eng::Canvas>();
        canvas->SetRenderMode(mode);
        return canvas;
    }
    // A rectangle placed by its bottom left corner in the parent's rectangle (measured from the
    // parent's bottom left), pivot at that corner.
    eng::RectTransform* MakeBox(const char* name, eng::Component* parent, eng::Rect r) {
        eng::SceneObject* o = World().CreateObject(name, &parent->Transform());
        auto* rt = o->AddComponent<eng::RectTransform>();
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition(r.Position());
        rt->SetSizeDelta(r.Size());
        return rt;
    }
    OrthoCamera* MakeCamera(const char* tag, Vector3 position, float pixelsPerUnit = 100) {
        eng::SceneObject* o = World().CreateObject("Camera");
        o->SetTag(tag);
        o->Transform().SetPosition(position);
        auto* camera = o->AddComponent<OrthoCamera>();
        camera->pixelsPerUnit = pixelsPerUnit;
        return camera;
    }
    eng::UiSystem& Ui() { return *ui_; }
    void DropUi() { ui_.reset(); }

private:
    std::unique_ptr<eng::UiSystem> ui_;
};

TEST_F(UiHelpers, CopyValuesFromCopiesTheRectangleButNotThePivot) {
    eng::Canvas* canvas = MakeCanvas();
    eng::RectTransform* source = MakeBox("Source", canvas, {0, 0, 10, 10});
    source->SetAnchors({0, 0.25f}, {1, 0.75f});
    source->SetSizeDelta({-40, 30});
    TX::SetAnchordPosition(source, {12, -8, 5});
    source->Transform().SetLocalScale({2, 2, 1});
    eng::RectTransform* target = MakeBox("Target", canvas, {300, 300, 50, 50});
    target->SetPivot({0.5f, 0.5f});

    EXPECT_EQ(TX::CopyValuesFrom(&target->Transform(), &source->Transform()), &target->Transform());
    EXPECT_EQ(target->AnchorMin(), (Vector2{0, 0.25f}));
    EXPECT_EQ(target->AnchorMax(), (Vector2{1, 0.75f}));
    EXPECT_EQ(target->SizeDelta(), (Vector2{-40, 30}));
    EXPECT_EQ(TX::GetAnchordPosition(target), (Vector3{12, -8, 5}));
    EXPECT_EQ(target->Pivot(), (Vector2{0.5f, 0.5f}));
    EXPECT_EQ(target->Transform().LocalScale(), (Vector3{2, 2, 1}));
    // Layout placed the copy by its own pivot: the band's centre (the canvas centre) plus the offset.
    ExpectNear(target->Transform().LocalPosition().Xy(), {12, -8});

    // A plain node takes the local pose only.
    eng::SceneObject* plain = World().CreateObject("Plain");
    TX::CopyValuesFrom(&plain->Transform(), &source->Transform());
    EXPECT_EQ(plain->Transform().LocalPosition().z, 5);
    EXPECT_EQ(TX::AsRectTransform(&plain->Transform()), nullptr);
    EXPECT_EQ(TX::AsRectTransform(&target->Transform()), target);
}

TEST_F(UiHelpers, AnchoredSettersKeepTheAnchorsAndChain) {
    eng::Canvas* canvas = MakeCanvas();
    eng::RectTransform* bar = MakeBox("Bar", canvas, {0, 0, 10, 10});
    bar->SetAnchors({0, 0}, {1, 0}); // stretched across the 1080-wide canvas

    TX::SetAnchordPositionY(TX::SetAnchordPosition(TX::SetAnchordSize(bar, {500, 80}), {10, 20, 3}), -5);
    EXPECT_EQ(bar->AnchorMin(), (Vector2{0, 0}));
    EXPECT_EQ(bar->AnchorMax(), (Vector2{1, 0}));
    ExpectNear(bar->Rect().Size(), {500, 80});
    ExpectNear(bar->SizeDelta(), {500 - 1080, 80});
    EXPECT_EQ(TX::GetAnchordPosition(bar), (Vector3{10, -5, 3}));

    TX::SetAnchordHeight(bar, 120);
    ExpectNear(bar->Rect().Size(), {500, 120});

    EXPECT_EQ(TX::SetAnchordSize(nullptr, {1, 1}), nullptr);
    EXPECT_EQ(TX::SetAnchordPositionY(nullptr, 1), nullptr);
    EXPECT_EQ(TX::GetAnchordPosition(nullptr), Vector3::Zero());
}

TEST_F(UiHelpers, LocalPointToLocalPointMapsTheCentreIntoAnotherRectangle) {
    eng::Canvas* canvas = MakeCanvas();
    canvas->SetScaleFactor(2); // the canvas is 540 x 960 units
    eng::RectTransform* from = MakeBox("From", canvas, {100, 200, 50, 80});
    eng::RectTransform* holder = MakeBox("Holder", canvas, {400, 300, 200, 200});
    holder->Transform().SetLocalScale({0.5f, 0.5f, 1});
    eng::RectTransform* to = MakeBox("To", holder, {20, 40, 10, 10});

    // The centre (125, 240) in canvas units; `to` sits at (400 + 10, 300 + 20) at half scale.
    ExpectNear(TX::LocalPointToLocalPointInRectangle(from, to, nullptr), {(125 - 410) * 2.0f, (240 - 320) * 2.0f});
    EXPECT_EQ(TX::LocalPointToLocalPointInRectangle(from, nullptr, nullptr), Vector2::Zero());
}

struct WorldPointCase {
    const char* name;
    eng::RenderMode boxCanvas;
    bool passCamera;       // a second camera (50 px per unit) instead of the main one (100)
    bool passOtherOverlay; // an overlay canvas passed in place of the box's own
    Vector2 expected;
};

void PrintTo(const WorldPointCase& c, std::ostream* os) {
    *os << c.name;
}

class WorldPointToLocalPointTest : public UiHelpers, public ::testing::WithParamInterface<WorldPointCase> {};

// The world point (1, 2, 0) seen by a camera at the origin; the box is centred on its canvas.
TEST_P(WorldPointToLocalPointTest, ProjectsThroughTheCameraAndConvertsPerCanvasMode) {
    const WorldPointCase& c = GetParam();
    OrthoCamera* main = MakeCamera("MainCamera", {0, 0, -10});
    OrthoCamera* other = MakeCamera("Untagged", {0, 0, -10}, 50);
    eng::Canvas* canvas = MakeCanvas(c.boxCanvas);
    canvas->SetWorldCamera(main);
    eng::RectTransform* box = World().CreateObject("Box", &canvas->Transform())->AddComponent<eng::RectTransform>();
    eng::Canvas* overlay = c.passOtherOverlay ? MakeCanvas() : nullptr;

    const Vector2 local = TX::WorldPointToLocalPoint(box, {1, 2, 0}, c.passCamera ? other : nullptr, overlay);
    ExpectNear(local, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorldPointToLocalPointTest,
    ::testing::Values(
        // (1, 2) lands 100, 200 pixels from the screen centre, where the overlay box is.
        WorldPointCase{"OverlayMainCamera", eng::RenderMode::ScreenSpaceOverlay, false, false, {100, 200}},
        WorldPointCase{"OverlayGivenCamera", eng::RenderMode::ScreenSpaceOverlay, true, false, {50, 100}},
        // The camera canvas lies at z = 90 with 0.01 world units per canvas unit; the ray through the
        // pixel meets it at (1, 2, 90).
        WorldPointCase{"CameraCanvas", eng::RenderMode::ScreenSpaceCamera, false, false, {100, 200}},
        // Converted as if on an overlay: the pixel (640, 1160) read as world x, y on that plane.
        WorldPointCase{
            "CameraCanvasTreatedAsOverlay", eng::RenderMode::ScreenSpaceCamera, false, true, {64000, 116000}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiHelpers, WithoutAnyCameraWorldPointsReadAsPixelsButTheRectConversionGivesZero) {
    eng::Canvas* canvas = MakeCanvas();
    eng::RectTransform* box = World().CreateObject("Box", &canvas->Transform())->AddComponent<eng::RectTransform>();
    EXPECT_EQ(TX::MainCamera(), nullptr);
    ExpectNear(TX::WorldPointToLocalPoint(box, {640, 1160, 0}), {100, 200});
    EXPECT_EQ(EM::ConvertWordPosToRectPos({1, 2, 0}, box), Vector2::Zero());

    MakeCamera("Untagged", {0, 0, -10});
    ExpectNear(EM::ConvertWordPosToRectPos({1, 2, 0}, box), {100, 200});
}

TEST_F(UiHelpers, MainCameraPrefersTheTaggedActiveCamera) {
    OrthoCamera* first = MakeCamera("Untagged", {0, 0, 0});
    OrthoCamera* tagged = MakeCamera("MainCamera", {0, 0, 0});
    EXPECT_EQ(TX::MainCamera(), tagged);
    tagged->SetEnabled(false);
    EXPECT_EQ(TX::MainCamera(), first);
    first->SceneObject().SetActive(false);
    EXPECT_EQ(TX::MainCamera(), nullptr);
}

struct AlignmentCase {
    eng::TextAnchor given, rtl, ltr;
};

TEST(TextEx, FitAlignmentMovesSideAlignmentsTowardsTheReadingDirection) {
    using A = eng::TextAnchor;
    const AlignmentCase cases[] = {
        {A::UpperLeft, A::UpperRight, A::UpperLeft},         {A::UpperCenter, A::UpperCenter, A::UpperCenter},
        {A::UpperRight, A::UpperRight, A::UpperLeft},        {A::MiddleLeft, A::MiddleRight, A::MiddleLeft},
        {A::MiddleCenter, A::MiddleCenter, A::MiddleCenter}, {A::MiddleRight, A::MiddleRight, A::MiddleLeft},
        {A::LowerLeft, A::LowerRight, A::LowerLeft},         {A::LowerCenter, A::LowerCenter, A::LowerCenter},
        {A::LowerRight, A::LowerRight, A::LowerLeft},
    };
    for (const AlignmentCase& c : cases) {
        EXPECT_EQ(Torvik::TextEx::FitAlignment(c.given, true), c.rtl) << static_cast<int>(c.given);
        EXPECT_EQ(Torvik::TextEx::FitAlignment(c.given, false), c.ltr) << static_cast<int>(c.given);
    }
}

// Stands for a three-dimensional text mesh: a public horizontal alignment field.
struct MeshStandIn {
    enum class Align { Left, Center, Right };
    Align alignment = Align::Left;
};

TEST(TextEx, FitAlignmentSwapsLeftAndRightOfTextMeshes) {
    MeshStandIn mesh;
    EXPECT_EQ(Torvik::TextEx::FitAlignment(&mesh, true)->alignment, MeshStandIn::Align::Right);
    EXPECT_EQ(Torvik::TextEx::FitAlignment(&mesh, true)->alignment, MeshStandIn::Align::Right);
    EXPECT_EQ(Torvik::TextEx::FitAlignment(&mesh, false)->alignment, MeshStandIn::Align::Left);
    mesh.alignment = MeshStandIn::Align::Center;
    EXPECT_EQ(Torvik::TextEx::FitAlignment(&mesh, true)->alignment, MeshStandIn::Align::Center);
    EXPECT_EQ(Torvik::TextEx::FitAlignment(static_cast<MeshStandIn*>(nullptr), true), nullptr);
}

TEST_F(UiHelpers, FitAlignmentChangesAUiText) {
    auto* text = World().CreateObject("Label")->AddComponent<eng::Text>();
    text->SetAlignment(eng::TextAnchor::MiddleLeft);
    EXPECT_EQ(Torvik::TextEx::FitAlignment(text, true), text);
    EXPECT_EQ(text->Alignment(), eng::TextAnchor::MiddleRight);
    EXPECT_EQ(Torvik::TextEx::FitAlignment(static_cast<eng::Text*>(nullptr), true), nullptr);
}

class ButtonHelpers : public UiHelpers {
protected:
    ButtonHelpers() {
        button = MakeBox("Button", MakeCanvas(), {0, 0, 200, 80})->SceneObject().AddComponent<eng::Button>();
        eng::SceneObject* frame = World().CreateObject("Frame", &button->Transform());
        label = World().CreateObject("Label", &frame->Transform())->AddComponent<eng::Text>();
        frame->SetActive(false); // a label under a hidden node still counts
    }
    eng::Button* button = nullptr;
    eng::Text* label = nullptr;
};

TEST_F(ButtonHelpers, SetInteractableFadesThroughOneCanvasGroup) {
    eng::ColorBlock colors;
    colors.normalColor.a = 0.9f;
    colors.disabledColor.a = 0.3f;
    button->SetColors(colors);

    EXPECT_EQ(Torvik::ButtonEx::SetInteractable(button, false), button);
    EXPECT_FALSE(button->Interactable());
    EXPECT_FALSE(button->IsInteractable());
    EXPECT_FLOAT_EQ(eng::CanvasGroup::EffectiveAlpha(label->SceneObject()), 0.3f);

    Torvik::ButtonEx::SetInteractable(button, true);
    EXPECT_TRUE(button->IsInteractable());
    EXPECT_EQ(button->SceneObject().GetComponents<eng::CanvasGroup>().size(), 1u);
    EXPECT_FLOAT_EQ(button->SceneObject().GetComponent<eng::CanvasGroup>()->Alpha(), 0.9f);
    EXPECT_EQ(Torvik::ButtonEx::SetInteractable(nullptr, true), nullptr);
}

TEST_F(ButtonHelpers, SetTextWritesTheFirstLabelBelowTheButton) {
    EXPECT_EQ(Torvik::ButtonEx::SetText(button, "Play"), button);
    EXPECT_EQ(label->GetText(), "Play");

    auto* bare = World().CreateObject("Bare")->AddComponent<eng::Button>();
    EXPECT_EQ(Torvik::ButtonEx::SetText(bare, "x"), bare);
    EXPECT_EQ(Torvik::ButtonEx::SetText(nullptr, "x"), nullptr);
}

struct FormatCase {
    const char* format;
    std::vector<std::string> args;
    std::optional<std::string> expected; // none: the format is broken and the text stays
};

TEST_F(ButtonHelpers, SetFormattedTextFormatsTheLabelWithItsOwnText) {
    const FormatCase cases[] = {
        {"Level {0}", {"3"}, "Level 3"},
        {"{1} of {0}", {"5", "2"}, "2 of 5"},
        {"{0}{0}", {"ab"}, "abab"},
        {"[{0,4}]", {"7"}, "[   7]"},
        {"[{0, -4 }]", {"7"}, "[7   ]"},
        {"[{0,2}]", {"long"}, "[long]"},
        {"[{0,3}]", {"\xC3\xA9"}, "[  \xC3\xA9]"}, // one character in two bytes
        {"{0:N0} coins", {"1,200"}, "1,200 coins"},
        {"{{0}} {0}", {"x"}, "{0} x"},
        {"{{}}", {}, "{}"},
        {"{1}", {"a"}, std::nullopt},
        {"{0}", {}, std::nullopt},
        {"a}b", {"a"}, std::nullopt},
        {"{0", {"a"}, std::nullopt},
        {"{x}", {"a"}, std::nullopt},
        {"{0,}", {"a"}, std::nullopt},
    };
    for (const FormatCase& c : cases) {
        label->SetText(c.format);
        eng::LogCapture log;
        EXPECT_EQ(EM::SetFormattedText(button, c.args), button);
        EXPECT_EQ(label->GetText(), c.expected.value_or(c.format)) << c.format;
        EXPECT_EQ(log.Count(eng::LogLevel::Warning), c.expected ? 0u : 1u) << c.format;
    }
    EXPECT_EQ(EM::SetFormattedText(nullptr, {"a"}), nullptr);
}

class PointerEventHelpers : public UiHelpers {
protected:
    PointerEventHelpers() {
        eng::Canvas* canvas = MakeCanvas();
        back = MakeBox("Back", canvas, {0, 0, 400, 400})->SceneObject().AddComponent<eng::Image>();
        front = MakeBox("Front", canvas, {100, 100, 100, 100})->SceneObject().AddComponent<eng::Image>();
    }
    void MovePointer(Vector2 to) {
        eng::Input::QueuePointer({0, eng::PointerPhase::Move, to});
        Step();
    }
    eng::Image* back = nullptr;
    eng::Image* front = nullptr;
    std::optional<eng::PointerEventData> cached;
};

TEST_F(PointerEventHelpers, FillsPositionMovementAndTheTopmostHit) {
    MovePointer({150, 150});
    eng::PointerEventData* data = Torvik::PointerEventEx::GetEventData(nullptr, cached);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data, &*cached);
    EXPECT_EQ(data->position, (Vector2{150, 150}));
    EXPECT_EQ(data->delta, Vector2::Zero());
    EXPECT_EQ(data->button, eng::PointerButton::Left);
    EXPECT_EQ(data->pointerEnter.Get(), &front->SceneObject());
    data->Use();

    MovePointer({300, 120});
    data = Torvik::PointerEventEx::GetEventData(&Ui().EventSystem(), cached);
    EXPECT_EQ(data->delta, (Vector2{150, -30}));
    EXPECT_EQ(data->pointerEnter.Get(), &back->SceneObject());
    EXPECT_FALSE(data->Used());

    MovePointer({700, 700});
    data = Torvik::PointerEventEx::GetEventData(nullptr, cached);
    EXPECT_EQ(data->pointerEnter.Get(), nullptr);
    EXPECT_EQ(data->enterEventCamera, nullptr);
}

TEST_F(PointerEventHelpers, GivesNothingWithoutAnEventSystem) {
    DropUi();
    EXPECT_EQ(Torvik::PointerEventEx::GetEventData(nullptr, cached), nullptr);
    EXPECT_FALSE(cached.has_value());
}

} // namespace
