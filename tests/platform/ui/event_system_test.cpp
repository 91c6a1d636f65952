#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_mask.h"
#include "platform/ui/scroll_rect.h"
#include "tests/platform/ui/ui_test_fixture.h"

namespace eng::testing {
namespace {

using EventLog = std::vector<std::string>;

class PointerHits : public UiTest {
protected:
    std::string HitAt(Vector2 p) {
        Ui().Layout();
        const UiRaycastHit hit = Events().Raycast(p);
        return hit.graphic != nullptr ? hit.Object()->Name() : "";
    }
};

TEST_F(PointerHits, LaterSiblingsAndChildrenAreHitFirst) {
    Canvas* canvas = MakeCanvas();
    Image* back = MakeBox("back", canvas, {0, 0, 500, 500});
    MakeBox("front", canvas, {100, 100, 200, 200});
    MakeBox("child", back, {0, 0, 50, 50});
    EXPECT_EQ(HitAt({150, 150}), "front");
    EXPECT_EQ(HitAt({20, 20}), "child");
    EXPECT_EQ(HitAt({400, 400}), "back");
    EXPECT_EQ(HitAt({600, 600}), "");
    back->Transform().SetAsLastSibling();
    EXPECT_EQ(HitAt({150, 150}), "back") << "moved above its former later sibling";
}

TEST_F(PointerHits, HigherSortingOrderCanvasesAreOnTop) {
    Canvas* popup = MakeCanvas("popupCanvas", 10);
    Canvas* hud = MakeCanvas("hudCanvas", 0);
    MakeBox("popup", popup, {0, 0, 300, 300});
    MakeBox("hud", hud, {0, 0, 300, 300});
    EXPECT_EQ(HitAt({10, 10}), "popup");
    popup->SetSortingOrder(-1);
    EXPECT_EQ(HitAt({10, 10}), "hud");
}

TEST_F(PointerHits, SkipsWhatCannotBeHit) {
    Canvas* canvas = MakeCanvas();
    MakeBox("below", canvas, {0, 0, 300, 300});
    Image* above = MakeBox("above", canvas, {0, 0, 300, 300});
    struct Case {
        const char* name;
        void (*apply)(Image&);
    };
    const Case cases[] = {
        {"not a raycast target", [](Image& i) { i.SetRaycastTarget(false); }},
        {"graphic disabled", [](Image& i) { i.SetEnabled(false); }},
        {"object inactive", [](Image& i) { i.SceneObject().SetActive(false); }},
        {"group lets raycasts through",
         [](Image& i) { i.SceneObject().AddComponent<CanvasGroup>()->SetBlocksRaycasts(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image* fresh = MakeBox("above", canvas, {0, 0, 300, 300});
        above->SceneObject().SetActive(false);
        above = fresh;
        EXPECT_EQ(HitAt({10, 10}), "above");
        c.apply(*fresh);
        EXPECT_EQ(HitAt({10, 10}), "below");
    }
}

TEST_F(PointerHits, MasksClipWhatLiesOutsideThem) {
    Canvas* canvas = MakeCanvas();
    Image* viewport = MakeBox("viewport", canvas, {0, 0, 100, 100});
    viewport->SetRaycastTarget(false);
    viewport->SceneObject().AddComponent<RectMask>();
    MakeBox("row", viewport, {0, 50, 100, 200}); // sticks out above the viewport
    EXPECT_EQ(HitAt({50, 80}), "row");
    EXPECT_EQ(HitAt({50, 180}), "");
}

class PointerEvents : public UiTest {
protected:
    void SetUp() override {
        canvas = MakeCanvas();
        a = MakeBox("a", canvas, {0, 0, 100, 100});
        b = MakeBox("b", canvas, {200, 0, 100, 100});
        Record(a);
        Record(b);
    }
    Canvas* canvas = nullptr;
    Image* a = nullptr;
    Image* b = nullptr;
};

TEST_F(PointerEvents, ClickNeedsTheReleaseOnThePressedElement) {
    struct Case {
        const char* name;
        Vector2 press, release;
        EventLog expected;
    };
    const Case cases[] = {
        {"press and release on a", {50, 50}, {50, 50}, {"a:enter", "a:down", "a:up", "a:click", "a:exit"}},
        {"release on b",
         {50, 50},
         {250, 50},
         {"a:enter", "a:down", "a:exit", "b:enter", "a:begindrag", "a:drag", "a:up", "a:enddrag", "b:exit"}},
        {"press on nothing, release on a", {150, 50}, {50, 50}, {"a:enter", "a:exit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        Pointer(PointerPhase::Down, c.press);
        Step();
        Pointer(PointerPhase::Up, c.release);
        Step();
        EXPECT_EQ(log_, c.expected);
    }
}

TEST_F(PointerEvents, DragAndUpStayWithThePressedElementOutsideIt) {
    Pointer(PointerPhase::Down, {50, 50});
    Step();
    Pointer(PointerPhase::Move, {55, 50}); // within the threshold: no drag yet
    Step();
    Pointer(PointerPhase::Move, {500, 500});
    Step();
    Pointer(PointerPhase::Move, {600, 500});
    Pointer(PointerPhase::Up, {600, 500});
    Step();
    const EventLog expected = {"a:enter", "a:down", "a:exit", "a:begindrag", "a:drag", "a:drag", "a:up", "a:enddrag"};
    EXPECT_EQ(log_, expected);
}

TEST_F(PointerEvents, SmallMovesStillClickAndTheThresholdIsConfigurable) {
    struct Case {
        float threshold;
        float move;
        bool click;
    };
    const Case cases[] = {{10, 5, true}, {10, 15, false}, {20, 15, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "threshold " << c.threshold << ", move " << c.move);
        Events().SetDragThreshold(c.threshold);
        log_.clear();
        Pointer(PointerPhase::Down, {50, 50});
        Pointer(PointerPhase::Move, {50 + c.move, 50});
        Pointer(PointerPhase::Up, {50 + c.move, 50});
        Step();
        EXPECT_EQ(std::count(log_.begin(), log_.end(), "a:click"), c.click ? 1 : 0);
    }
}

TEST_F(PointerEvents, EnterAndExitFollowThePointerWithoutLeavingParents) {
    Image* child = MakeBox("child", a, {10, 10, 20, 20});
    Record(child);
    Events().SetExitOnRelease(false);
    Pointer(PointerPhase::Move, {50, 50});
    Step();
    Pointer(PointerPhase::Move, {15, 15}); // into the child: still inside a
    Step();
    Pointer(PointerPhase::Move, {250, 50});
    Step();
    Pointer(PointerPhase::Move, {150, 50}); // between the two
    Step();
    const EventLog expected = {"a:enter", "child:enter", "child:exit", "a:exit", "b:enter", "b:exit"};
    EXPECT_EQ(log_, expected);
}

TEST_F(PointerEvents, EventsBubbleToTheNearestHandler) {
    Image* label = MakeBox("label", a, {10, 10, 20, 20}); // no handler of its own
    (void)label;
    Tap({15, 15});
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "a:click"), 1);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "a:down"), 1);
}

TEST_F(PointerEvents, EachPointerIsTrackedOnItsOwnUnlessMultiTouchIsOff) {
    Pointer(PointerPhase::Down, {50, 50}, 0);
    Pointer(PointerPhase::Down, {250, 50}, 1);
    Step();
    Pointer(PointerPhase::Up, {250, 50}, 1);
    Pointer(PointerPhase::Up, {50, 50}, 0);
    Step();
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "a:click"), 1);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "b:click"), 1);

    Events().SetMultiTouchEnabled(false);
    log_.clear();
    Tap({250, 50}, 1);
    EXPECT_TRUE(log_.empty());
    Tap({250, 50}, 0);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "b:click"), 1);
}

TEST_F(PointerEvents, AClickThatTurnsMultiTouchOffEndsItsOwnPressSafely) {
    // A second finger taps a button whose handler turns multi-touch off (starting play in auto mode).
    class Switch : public Behaviour, public IPointerClickHandler {
    public:
        explicit Switch(EventSystem* events) : events_(events) {}
        void OnPointerClick(PointerEventData&) override { events_->SetMultiTouchEnabled(false); }

    private:
        EventSystem* events_;
    };
    Image* c = MakeBox("c", canvas, {500, 0, 100, 100});
    c->SceneObject().AddComponent<Switch>(&Events());
    Pointer(PointerPhase::Down, {550, 50}, 2);
    Step();
    Pointer(PointerPhase::Up, {550, 50}, 2);
    Step();
    EXPECT_FALSE(Events().MultiTouchEnabled());
    EXPECT_EQ(Events().Pointer(2), nullptr) << "forgotten after the frame's events";
    log_.clear();
    Tap({250, 50}, 0);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "b:click"), 1);
}

TEST_F(PointerEvents, QuickPressesOnTheSameElementCountClicks) {
    std::vector<int> counts;
    class Counter : public Behaviour, public IPointerClickHandler {
    public:
        explicit Counter(std::vector<int>* out) : out_(out) {}
        void OnPointerClick(PointerEventData& d) override { out_->push_back(d.clickCount); }

    private:
        std::vector<int>* out_;
    };
    Image* c = MakeBox("c", canvas, {500, 0, 100, 100});
    c->SceneObject().AddComponent<Counter>(&counts);
    Tap({550, 50});
    Tap({550, 50});
    Step(30); // half a second later
    Tap({550, 50});
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 1}));
}

class Buttons : public UiTest {};

TEST_F(Buttons, ClickOnlyWhenInteractable) {
    Canvas* canvas = MakeCanvas();
    Image* image = MakeBox("button", canvas, {0, 0, 200, 100});
    auto* button = image->SceneObject().AddComponent<Button>();
    int clicks = 0;
    button->OnClick().AddListener([&] { ++clicks; });
    Tap({50, 50});
    EXPECT_EQ(clicks, 1);

    button->SetInteractable(false);
    Tap({50, 50});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->CurrentSelectionState(), SelectionState::Disabled);

    button->SetInteractable(true);
    canvas->SceneObject().AddComponent<CanvasGroup>()->SetInteractable(false);
    Tap({50, 50});
    EXPECT_EQ(clicks, 1) << "a non-interactable group above disables it too";
}

TEST_F(Buttons, APressInProgressEndsWithoutAClickWhenTheAppGoesToTheBackground) {
    Canvas* canvas = MakeCanvas();
    Image* image = MakeBox("button", canvas, {0, 0, 200, 100});
    auto* button = image->SceneObject().AddComponent<Button>();
    int clicks = 0;
    button->OnClick().AddListener([&] { ++clicks; });
    Pointer(PointerPhase::Down, {50, 50});
    Step();
    World().SendApplicationPause(true);
    World().SendApplicationPause(false);
    Pointer(PointerPhase::Up, {50, 50});
    Step();
    EXPECT_EQ(clicks, 0);
}

TEST_F(Buttons, ANonBlockingGroupLetsThePointerReachTheButtonBelow) {
    Canvas* canvas = MakeCanvas();
    auto* button = MakeBox("button", canvas, {0, 0, 200, 100})->SceneObject().AddComponent<Button>();
    int clicks = 0;
    button->OnClick().AddListener([&] { ++clicks; });
    Image* overlay = MakeBox("overlay", canvas, {0, 0, 1080, 1920});
    Tap({50, 50});
    EXPECT_EQ(clicks, 0) << "the overlay covers the button";
    overlay->SceneObject().AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
    Tap({50, 50});
    EXPECT_EQ(clicks, 1);
}

TEST_F(Buttons, PressingTintsTheTargetGraphic) {
    Canvas* canvas = MakeCanvas();
    Image* image = MakeBox("button", canvas, {0, 0, 200, 100});
    auto* button = image->SceneObject().AddComponent<Button>();
    ColorBlock colors;
    colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    colors.fadeDuration = 0.1f;
    button->SetColors(colors);
    Step();
    EXPECT_EQ(image->Tint(), Color::White());
    Pointer(PointerPhase::Down, {50, 50});
    Step();
    RunFor(0.2);
    EXPECT_TRUE(Color::Approximately(image->Tint(), colors.pressedColor)) << image->Tint().r;
    EXPECT_EQ(image->Color(), Color::White()) << "the authored colour stays";
    Pointer(PointerPhase::Up, {50, 50});
    Step();
    RunFor(0.2);
    // The finger lifted (exit on release) but the button stays selected until something else is pressed.
    EXPECT_EQ(button->CurrentSelectionState(), SelectionState::Selected);
    EXPECT_TRUE(Color::Approximately(image->Tint(), colors.selectedColor));
    Tap({900, 900});
    RunFor(0.2);
    EXPECT_EQ(button->CurrentSelectionState(), SelectionState::Normal);
    EXPECT_EQ(image->Tint(), Color::White());
}

// A 400 x 400 viewport scrolling a 1000 units tall list vertically; a button in the list's top row.
class ScrollLists : public UiTest {
protected:
    void SetUp() override {
        Canvas* canvas = MakeCanvas();
        Image* viewport = MakeBox("viewport", canvas, {0, 0, 400, 400});
        viewport->SceneObject().AddComponent<RectMask>();
        scroll = viewport->SceneObject().AddComponent<ScrollRect>();
        content = World().CreateObject("content", &viewport->Transform())->AddComponent<RectTransform>();
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 1000});
        scroll->SetContent(content);
        scroll->SetHorizontal(false);
        scroll->OnValueChanged().AddListener([this](Vector2 v) { positions.push_back(v); });
        Image* row = MakeBox("row", content, {0, 900, 400, 100});
        button = row->SceneObject().AddComponent<Button>();
        button->OnClick().AddListener([this] { ++clicks; });
        Step();
    }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Button* button = nullptr;
    int clicks = 0;
    std::vector<Vector2> positions;
};

TEST_F(ScrollLists, DraggingReleasesTheButtonWithoutAClickAndClampsAtTheEnds) {
    scroll->SetInertia(false);
    Pointer(PointerPhase::Down, {200, 350});
    Step();
    Pointer(PointerPhase::Move, {200, 450});
    Step();
    Pointer(PointerPhase::Up, {200, 450});
    Step();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->IsPointerDown());
    EXPECT_NEAR(content->AnchoredPosition().y, 100, 1e-3f) << "the content follows the finger from the press";
    ASSERT_FALSE(positions.empty());
    EXPECT_NEAR(positions.back().y, 1 - 100.0f / 600.0f, 1e-4f);

    // Far past the end: the content stops with its bottom on the viewport's (1000 - 400 = 600).
    Pointer(PointerPhase::Down, {200, 50});
    Pointer(PointerPhase::Move, {200, 1500});
    Pointer(PointerPhase::Up, {200, 1500});
    Step(2);
    EXPECT_NEAR(content->AnchoredPosition().y, 600, 1e-3f);
    EXPECT_NEAR(scroll->NormalizedPosition().y, 0, 1e-4f);
    scroll->SetNormalizedPosition({0, 1});
    EXPECT_NEAR(content->AnchoredPosition().y, 0, 1e-3f);
}

TEST_F(ScrollLists, AFlingGlidesOnAndStopsAtTheEnd) {
    Pointer(PointerPhase::Down, {200, 100});
    Step();
    for (float y = 150; y <= 300; y += 50) {
        Pointer(PointerPhase::Move, {200, y});
        Step();
    }
    Pointer(PointerPhase::Up, {200, 300});
    Step();
    const float released = content->AnchoredPosition().y;
    EXPECT_GT(scroll->Velocity().y, 0);
    Step();
    EXPECT_GT(content->AnchoredPosition().y, released);
    RunFor(3);
    EXPECT_NEAR(content->AnchoredPosition().y, 600, 1e-3f);
    EXPECT_EQ(scroll->Velocity(), Vector2::Zero());
}

} // namespace
} // namespace eng::testing
