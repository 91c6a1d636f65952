#include <vector>

#include "tests/platform/ui/ui_test_fixture.h"

namespace eng::testing {
namespace {

constexpr float kEps = 1e-3f;

void ExpectNear(Vector2 actual, Vector2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, kEps) << what;
    EXPECT_NEAR(actual.y, expected.y, kEps) << what;
}

struct AnchorCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    // In terms of the root canvas size (W, H) in canvas units: local position = a + b * (W, H) / 2,
    // rect = (-pivot * size) with size = c + d * (W, H).
    Vector2 positionConstant, positionPerHalfSize, sizeConstant, sizePerSize;
};

const AnchorCase kAnchorCases[] = {
    {"centred point", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}, {0, 0}, {0, 0}, {200, 100}, {0, 0}},
    {"bottom left", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20}, {-1, -1}, {100, 50}, {0, 0}},
    {"top right", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {-10, -20}, {1, 1}, {100, 50}, {0, 0}},
    {"top left pivot", {0, 1}, {0, 1}, {0, 1}, {30, -40}, {300, 200}, {30, -40}, {-1, 1}, {300, 200}, {0, 0}},
    {"full stretch", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}},
    // Margins 20 left, 30 bottom, 40 right, 50 top.
    {"stretch with margins",
     {0, 0},
     {1, 1},
     {.5f, .5f},
     {-10, -10},
     {-60, -80},
     {-10, -10},
     {0, 0},
     {-60, -80},
     {1, 1}},
    {"top bar", {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 150}, {0, 0}, {0, 1}, {0, 150}, {1, 0}},
    {"right column, pivot bottom right",
     {1, 0},
     {1, 1},
     {1, 0},
     {-5, 0},
     {80, -100},
     {-5, 0},
     {1, -1},
     {80, -100},
     {0, 1}},
};

struct ScreenCase {
    Vector2 screen;
    Vector2 canvasSize; // the root rectangle in canvas units
    float scale;
};

// Reference 1080 x 1920 matching the width: a tall phone keeps the width and gains height; a small
// one scales down.
const ScreenCase kScreens[] = {
    {{1080, 2340}, {1080, 2340}, 1},
    {{720, 1280}, {1080, 1920}, 720.0f / 1080.0f},
};

class AnchorLayout : public UiTest {};

TEST_F(AnchorLayout, PlacesElementsByAnchorsPivotAndPositionAtEachScreenSize) {
    Canvas* canvas = MakeCanvas();
    canvas->SetScaleMode(CanvasScaleMode::ScaleWithScreenSize);
    canvas->SetReferenceResolution({1080, 1920});
    canvas->SetMatchWidthOrHeight(0);
    std::vector<RectTransform*> elements;
    for (const AnchorCase& c : kAnchorCases) {
        SceneObject* o = World().CreateObject(c.name, &canvas->Transform());
        RectTransform* rt = o->AddComponent<RectTransform>();
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetAnchoredPosition(c.anchoredPosition);
        rt->SetSizeDelta(c.sizeDelta);
        elements.push_back(rt);
    }
    for (const ScreenCase& screen : kScreens) {
        Input::SetScreenSize(screen.screen);
        Step();
        SCOPED_TRACE(::testing::Message() << "screen " << screen.screen.x << "x" << screen.screen.y);
        EXPECT_NEAR(canvas->ScaleFactor(), screen.scale, 1e-4f);
        ExpectNear(canvas->SceneObject().GetComponent<RectTransform>()->Rect().Size(), screen.canvasSize, "root");
        const Vector2 half = screen.canvasSize * 0.5f;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const AnchorCase& c = kAnchorCases[i];
            SCOPED_TRACE(c.name);
            const Vector2 size = c.sizeConstant + Vector2::Scale(c.sizePerSize, screen.canvasSize);
            const Vector2 local = c.positionConstant + Vector2::Scale(c.positionPerHalfSize, half);
            const Vector3 p = elements[i]->Transform().LocalPosition();
            ExpectNear({p.x, p.y}, local, "local position");
            const Rect r = elements[i]->Rect();
            ExpectNear(r.Size(), size, "size");
            ExpectNear(r.Position(), -Vector2::Scale(c.pivot, size), "rect origin");
            // Overlay canvases are posed so that world space is screen pixels.
            const Vector3 world = elements[i]->Transform().Position();
            ExpectNear({world.x, world.y}, screen.screen * 0.5f + local * screen.scale, "screen position");
        }
    }
}

TEST_F(AnchorLayout, OffsetsMoveTheEdgesAndKeepTheOthers) {
    Canvas* canvas = MakeCanvas();
    RectTransform* rt = World().CreateObject("panel", &canvas->Transform())->AddComponent<RectTransform>();
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    rt->SetOffsetMin({20, 30});
    rt->SetOffsetMax({-40, -50});
    ExpectNear(rt->AnchoredPosition(), {-10, -10}, "anchored position");
    ExpectNear(rt->SizeDelta(), {-60, -80}, "size delta");
    ExpectNear(rt->OffsetMin(), {20, 30}, "offset min");
    ExpectNear(rt->OffsetMax(), {-40, -50}, "offset max");
}

TEST_F(AnchorLayout, SizeWithCurrentAnchorsCountsTheAnchoredSpan) {
    Canvas* canvas = MakeCanvas(); // 1080 x 1920 units
    RectTransform* rt = World().CreateObject("half", &canvas->Transform())->AddComponent<RectTransform>();
    rt->SetAnchors({0.25f, 0.5f}, {0.75f, 0.5f});
    rt->SetSizeWithCurrentAnchors(RectAxis::Horizontal, 100);
    rt->SetSizeWithCurrentAnchors(RectAxis::Vertical, 70);
    EXPECT_NEAR(rt->SizeDelta().x, 100 - 540, kEps);
    EXPECT_NEAR(rt->SizeDelta().y, 70, kEps);
    ExpectNear(rt->Rect().Size(), {100, 70}, "size");
}

TEST_F(AnchorLayout, ChildrenFollowARotatedScaledParent) {
    Canvas* canvas = MakeCanvas();
    Image* parent = MakeBox("parent", canvas, {100, 200, 400, 300});
    parent->Transform().SetLocalEulerAngles({0, 0, 90});
    parent->Transform().SetLocalScale({2, 2, 1});
    RectTransform* child = World().CreateObject("child", &parent->Transform())->AddComponent<RectTransform>();
    child->SetAnchors({0, 0}, {1, 1});
    child->SetSizeDelta({-20, -20});
    Step();
    // The child is centred in its parent: 10 units in from each edge, pivot at the parent's centre.
    const Vector3 local = child->Transform().LocalPosition();
    ExpectNear({local.x, local.y}, {200, 150}, "child local");
    ExpectNear(child->Rect().Size(), {380, 280}, "child size");
    EXPECT_NEAR(child->Transform().EulerAngles().z, 90, 1e-3f);
    // Rotated 90 degrees about the parent's pivot (its bottom left at pixel 100, 200) and scaled 2:
    // the child's local bottom left (-190, -140) from its pivot (200, 150) is (10, 10) in the parent,
    // which lands at (100 - 2 * 10, 200 + 2 * 10).
    const auto corners = child->GetWorldCorners();
    EXPECT_NEAR(corners[0].x, 80, 1e-2f);
    EXPECT_NEAR(corners[0].y, 220, 1e-2f);
}

TEST_F(AnchorLayout, SizeChangedFollowsTheScreen) {
    Canvas* canvas = MakeCanvas();
    RectTransform* rt = World().CreateObject("full", &canvas->Transform())->AddComponent<RectTransform>();
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    Step();
    std::vector<Vector2> sizes;
    Subscription s = rt->OnSizeChanged().Subscribe([&](Vector2 size) { sizes.push_back(size); });
    Step();
    EXPECT_TRUE(sizes.empty()) << "an unchanged layout reports nothing";
    Input::SetScreenSize({1920, 1080});
    Step();
    ASSERT_EQ(sizes.size(), 1u);
    ExpectNear(sizes[0], {1920, 1080}, "rotated screen");
}

class ScreenPoints : public UiTest {};

TEST_F(ScreenPoints, MapToLocalPointsOfScaledAndRotatedOverlayElements) {
    Canvas* canvas = MakeCanvas();
    canvas->SetScaleFactor(2); // 540 x 960 units
    Image* box = MakeBox("box", canvas, {100, 100, 200, 100});
    box->RectTransform()->SetPivot({0.5f, 0.5f}); // its centre is now at units (100, 100)
    box->Transform().SetLocalEulerAngles({0, 0, 90});
    Step();
    struct Case {
        Vector2 screen;
        Vector2 local;
        bool inside;
    };
    // The centre is at pixel (200, 200); rotated 90 degrees counter-clockwise local +x points up.
    const Case cases[] = {
        {{200, 200}, {0, 0}, true},    {{200, 300}, {50, 0}, true}, // 100 px up = 50 units along local x
        {{180, 200}, {0, 10}, true},                                // left on screen = local +y
        {{200, 420}, {110, 0}, false},                              // beyond the half width of 100
        {{290, 200}, {0, -45}, true},                               // right on screen = local -y
        {{320, 200}, {0, -60}, false},                              // beyond the half height of 50
    };
    for (const Case& c : cases) {
        Vector2 local;
        ASSERT_TRUE(box->RectTransform()->ScreenPointToLocalPointInRectangle(c.screen, nullptr, local));
        ExpectNear(local, c.local, "local");
        EXPECT_EQ(box->RectTransform()->RectangleContainsScreenPoint(c.screen, nullptr), c.inside)
            << c.screen.x << ", " << c.screen.y;
    }
}

TEST_F(ScreenPoints, WorldCanvasesAreSeenThroughTheirCamera) {
    auto* camera = World().CreateObject("camera")->AddComponent<FakeCamera>();
    camera->Transform().SetPosition({0, 0, -10});
    Canvas* canvas = MakeCanvas("world");
    canvas->SetRenderMode(RenderMode::WorldSpace);
    canvas->SetWorldCamera(camera);
    canvas->Transform().SetPosition({1, 2, 5});
    canvas->Transform().SetLocalScale({0.01f, 0.01f, 0.01f});
    canvas->SceneObject().GetComponent<RectTransform>()->SetSizeDelta({200, 100});
    Step();
    // World (1, 2) is at pixel (540 + 100, 960 + 200); one canvas unit is one pixel here.
    Vector2 local;
    ASSERT_TRUE(canvas->SceneObject().GetComponent<RectTransform>()->ScreenPointToLocalPointInRectangle(
        {640 + 30, 1160 - 20}, canvas->EventCamera(), local));
    ExpectNear(local, {30, -20}, "world canvas local");
    ExpectNear(RectTransform::WorldToScreenPoint(canvas->EventCamera(), {1, 2, 5}), {640, 1160}, "world to screen");
}

TEST_F(ScreenPoints, CameraCanvasesFillTheCameraView) {
    auto* camera = World().CreateObject("camera")->AddComponent<FakeCamera>();
    camera->pixelsPerUnit = 50;
    camera->Transform().SetPosition({3, 4, 0});
    Canvas* canvas = MakeCanvas("hud");
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(camera);
    canvas->SetPlaneDistance(7);
    Step();
    const auto corners = canvas->SceneObject().GetComponent<RectTransform>()->GetWorldCorners();
    EXPECT_NEAR(corners[0].z, 7, 1e-4f);
    ExpectNear(RectTransform::WorldToScreenPoint(camera, corners[0]), {0, 0}, "bottom left");
    ExpectNear(RectTransform::WorldToScreenPoint(camera, corners[2]), {1080, 1920}, "top right");
}

} // namespace
} // namespace eng::testing
