// The UI as drawn on the offscreen GL back end: placement, fills, text, canvas groups, clipping and
// canvas order, probed at the centres of regions.

#include "platform/core/input.h"
#include "platform/render/ui_painter.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_mask.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "tests/platform/render/render_fixture.h"

namespace eng::testing {
namespace {

class UiDrawTest : public GlRenderTest {
protected:
    UiDrawTest() {
        Input::SetScreenSize({400, 400});
        ui_ = std::make_unique<UiSystem>(World());
        painter_ = std::make_unique<UiPainter>(Renderer());
    }
    ~UiDrawTest() override {
        painter_.reset();
        ui_.reset();
    }

    Canvas* MakeCanvas(int sortingOrder = 0) {
        auto* c = World().CreateObject("Canvas")->AddComponent<Canvas>();
        c->SetSortingOrder(sortingOrder);
        return c;
    }
    // An element at `r` (from the parent's bottom left) with point anchors at `anchor`.
    template <class T = Image>
    T* Box(Component* parent, Rect r, Color color = Color::White()) {
        SceneObject* o = World().CreateObject("Box", &parent->Transform());
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition(r.Position());
        rt->SetSizeDelta(r.Size());
        T* g = o->AddComponent<T>();
        g->SetColor(color);
        return g;
    }
    Bitmap Shot() {
        Step();
        Vector2 s = Input::ScreenSize();
        auto img = Renderer().Capture({static_cast<int>(s.x), static_cast<int>(s.y)});
        EXPECT_TRUE(img) << img.Message();
        return img ? std::move(*img) : Bitmap{};
    }
    static bool Red(Color32 c) { return c.r > 200 && c.g < 60 && c.b < 60; }
    static bool Black(Color32 c) { return c.r < 10 && c.g < 10 && c.b < 10; }

    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<UiPainter> painter_;
};

TEST_F(UiDrawTest, ImageAnchoredTopRightFollowsTheCornerAtTwoScreenSizes) {
    Canvas* canvas = MakeCanvas();
    Image* img = Box(canvas, {0, 0, 40, 40}, Color::Red());
    auto* rt = img->RectTransform();
    rt->SetAnchors({1, 1}, {1, 1});
    rt->SetPivot({1, 1});
    rt->SetAnchoredPosition({-10, -10});
    for (Vector2 size : {Vector2{300, 500}, Vector2{500, 300}}) {
        Input::SetScreenSize(size);
        Bitmap shot = Shot();
        const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
        EXPECT_TRUE(Red(shot.At(w - 30, h - 30))) << w << "x" << h;
        EXPECT_TRUE(Black(shot.At(w - 30, h - 70))) << "below the image";
        EXPECT_TRUE(Black(shot.At(w - 70, h - 30))) << "left of the image";
        EXPECT_TRUE(Black(shot.At(w - 5, h - 5))) << "the 10-unit margin";
    }
}

TEST_F(UiDrawTest, RadialFillOfAQuarterCoversOneQuadrant) {
    Canvas* canvas = MakeCanvas();
    Image* img = Box(canvas, {100, 100, 200, 200}, Color::Red());
    img->SetType(ImageType::Filled);
    img->SetFillMethod(FillMethod::Radial360);
    img->SetFillOrigin(2); // top
    img->SetFillClockwise(true);
    img->SetFillAmount(0.25f);
    Bitmap shot = Shot();
    EXPECT_TRUE(Red(shot.At(250, 250))) << "top right";
    EXPECT_TRUE(Black(shot.At(150, 250))) << "top left";
    EXPECT_TRUE(Black(shot.At(150, 150))) << "bottom left";
    EXPECT_TRUE(Black(shot.At(250, 150))) << "bottom right";
    int red = 0;
    for (int y = 100; y < 300; ++y) {
        for (int x = 100; x < 300; ++x) {
            red += Red(shot.At(x, y)) ? 1 : 0;
        }
    }
    constexpr double kArea = 200.0 * 200.0; // the pixels counted
    EXPECT_NEAR(red, kArea / 4, kArea / 100);
}

TEST_F(UiDrawTest, FilledHorizontalAndVerticalCropFromTheirOrigin) {
    Canvas* canvas = MakeCanvas();
    Image* h = Box(canvas, {0, 0, 200, 100}, Color::Red());
    h->SetType(ImageType::Filled);
    h->SetFillMethod(FillMethod::Horizontal);
    h->SetFillAmount(0.5f);
    Image* v = Box(canvas, {0, 200, 100, 200}, Color::Red());
    v->SetType(ImageType::Filled);
    v->SetFillMethod(FillMethod::Vertical);
    v->SetFillOrigin(1); // from the top
    v->SetFillAmount(0.25f);
    Bitmap shot = Shot();
    EXPECT_TRUE(Red(shot.At(50, 50)));
    EXPECT_TRUE(Black(shot.At(150, 50)));
    EXPECT_TRUE(Red(shot.At(50, 380)));
    EXPECT_TRUE(Black(shot.At(50, 300)));
}

TEST_F(UiDrawTest, TextDrawsInsideItsMeasuredRectangleOnly) {
    Canvas* canvas = MakeCanvas();
    Text* text = Box<Text>(canvas, {50, 100, 300, 200}, Color::White());
    text->SetText("Hello");
    text->SetFontSize(48);
    text->SetAlignment(TextAnchor::UpperLeft);
    Bitmap shot = Shot();
    const float w = text->PreferredWidth();
    const float h = text->PreferredHeight();
    ASSERT_GT(w, 48);
    ASSERT_GT(h, 40);
    // The measured rectangle hangs from the top left of the element's rectangle.
    const float x0 = 50, x1 = 50 + w, y1 = 300, y0 = 300 - h;
    int inside = 0, outside = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 400; ++x) {
            if (shot.At(x, y).r < 40) {
                continue;
            }
            const auto px = static_cast<float>(x), py = static_cast<float>(y);
            const bool in = px >= x0 - 1 && px <= x1 + 1 && py >= y0 - 1 && py <= y1 + 1;
            ++(in ? inside : outside);
        }
    }
    EXPECT_GT(inside, 300) << "glyph pixels drawn";
    EXPECT_EQ(outside, 0);
}

TEST_F(UiDrawTest, CanvasGroupAtZeroAlphaHidesItsSubtree) {
    Canvas* canvas = MakeCanvas();
    Image* panel = Box(canvas, {0, 0, 200, 400}, Color::Red());
    Box(panel, {20, 20, 50, 50}, Color::Green());
    panel->SceneObject().AddComponent<CanvasGroup>()->SetAlpha(0);
    Box(canvas, {200, 0, 200, 400}, Color::Red());
    Bitmap shot = Shot();
    EXPECT_TRUE(Black(shot.At(100, 200)));
    EXPECT_TRUE(Black(shot.At(45, 45))) << "the child is hidden with its parent";
    EXPECT_TRUE(Red(shot.At(300, 200))) << "outside the group";
}

TEST_F(UiDrawTest, RectMaskClipsWhatScrollsOutOfIt) {
    Canvas* canvas = MakeCanvas();
    Image* viewport = Box(canvas, {100, 100, 100, 100}, Color{0, 0, 0, 0});
    viewport->SceneObject().AddComponent<RectMask>();
    Box(viewport, {-50, -50, 300, 300}, Color::Red());
    Bitmap shot = Shot();
    EXPECT_TRUE(Red(shot.At(150, 150)));
    EXPECT_TRUE(Black(shot.At(75, 150)));
    EXPECT_TRUE(Black(shot.At(225, 225)));
}

TEST_F(UiDrawTest, HigherSortingOrderCanvasDrawsOnTop) {
    Canvas* top = MakeCanvas(5);
    Canvas* bottom = MakeCanvas(0);
    Box(top, {0, 0, 200, 200}, Color::Red());
    Box(bottom, {0, 0, 400, 400}, Color::Blue());
    Bitmap shot = Shot();
    EXPECT_TRUE(Red(shot.At(100, 100)));
    EXPECT_GT(shot.At(300, 300).b, 200);
}

TEST_F(UiDrawTest, WorldCanvasIsDrawnByTheCameraThatSeesIt) {
    AddCamera({0, 0, -5});
    Canvas* canvas = MakeCanvas();
    canvas->SetRenderMode(RenderMode::WorldSpace);
    auto* rt = canvas->SceneObject().GetComponent<RectTransform>();
    rt->SetSizeDelta({100, 100});
    // Posed by hand (it was laid out as an overlay when created): 1 x 1 world units at the origin.
    canvas->Transform().SetPosition(Vector3::Zero());
    canvas->Transform().SetLocalScale({0.01f, 0.01f, 0.01f});
    Box(canvas, {0, 0, 100, 100}, Color::Red()); // fills the canvas
    Bitmap shot = Shot();
    EXPECT_TRUE(Red(shot.At(200, 200)));
    EXPECT_TRUE(Black(shot.At(20, 20)));
}

class UiBatchTest : public RenderTest {};

TEST_F(UiBatchTest, ImagesSharingATextureAndClipShareOneCall) {
    Input::SetScreenSize({400, 400});
    UiSystem ui(World());
    UiPainter painter(Renderer());
    auto* canvas = World().CreateObject("Canvas")->AddComponent<Canvas>();
    for (int i = 0; i < 50; ++i) {
        SceneObject* o = World().CreateObject("Img", &canvas->Transform());
        o->AddComponent<RectTransform>()->SetSizeDelta({10, 10});
        o->AddComponent<Image>();
    }
    Step();
    EXPECT_EQ(Renderer().Stats().drawCalls, 1);
    EXPECT_EQ(Renderer().Stats().triangles, 100);
}

// Two quads of its own per build, counting the builds.
class TwoQuads final : public Graphic {
public:
    int builds = 0;
    bool HasOwnMesh() const override { return true; }

protected:
    void PopulateMesh(std::vector<UiVertex>& quads) override {
        ++builds;
        for (float x : {0.0f, 20.0f}) {
            quads.push_back({{x, 0, 0}, {0, 0}, Color::Red()});
            quads.push_back({{x, 10, 0}, {0, 1}, Color::Red()});
            quads.push_back({{x + 10, 10, 0}, {1, 1}, Color::Red()});
            quads.push_back({{x + 10, 0, 0}, {1, 0}, Color::Red()});
        }
    }
};

TEST_F(UiBatchTest, OwnMeshesJoinTheirNeighboursBatchAndBuildOncePerChange) {
    Input::SetScreenSize({400, 400});
    UiSystem ui(World());
    UiPainter painter(Renderer());
    auto* canvas = World().CreateObject("Canvas")->AddComponent<Canvas>();
    std::vector<TwoQuads*> meshes;
    for (int i = 0; i < 3; ++i) {
        SceneObject* o = World().CreateObject("Item", &canvas->Transform());
        o->AddComponent<RectTransform>()->SetSizeDelta({10, 10});
        if (i == 1) {
            o->AddComponent<Image>()->SetColor({1, 1, 1, 0.5f}); // blended, as own meshes always are
        } else {
            meshes.push_back(o->AddComponent<TwoQuads>());
        }
    }
    Step();
    EXPECT_EQ(Renderer().Stats().drawCalls, 1) << "untextured quads and images share the white texture";
    EXPECT_EQ(Renderer().Stats().triangles, 2 * 2 * 2 + 2);

    RenderFrame first = Renderer().BuildFrame({400, 400});
    RenderFrame second = Renderer().BuildFrame({400, 400});
    for (TwoQuads* m : meshes) {
        EXPECT_EQ(m->builds, 1) << "painting again without a change reuses the mesh";
    }
    meshes[0]->SetVerticesDirty();
    Step();
    EXPECT_EQ(meshes[0]->builds, 2);
    EXPECT_EQ(meshes[1]->builds, 1);
}

} // namespace
} // namespace eng::testing
