/*
 * Plays pointer input and frames through a draggable element and a scroll optimizer, and checks
 * what they report or switch. The drag fixture listens for state changes and stores each one with
 * the piece's position at that moment; its pointer helpers send an event and then run a frame, so
 * a test compares the recorded sequence afterwards. The scroll fixture builds a column or row of
 * entries in a viewport, scrolls it, and reads back which indices are still active. Checks of
 * shown entries follow a Step or RunFor, because the optimizer works on its own schedule and not
 * at the moment of scrolling.
 */
#include "widgets/ui_helpers_lists.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/input.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "tests/platform/ui/ui_test_fixture.h"

namespace {

using Torvik::UIDragable;
using Torvik::UIScrollOptimizer;
using State = UIDragable::State;

// The position is read inside the callback, so it tells where the piece stood when the state was
// announced, not where it ended up later.
struct Report {
    State state;
    eng::Vector2 position;
};

// A 50 x 50 piece at (100, 100) on a board that covers the screen (canvas units are pixels here).
class DragTest : public eng::testing::UiTest {
protected:
    DragTest() {
        eng::Canvas* canvas = MakeCanvas();
        eng::Image* board = MakeBox("Board", canvas, {0, 0, 1080, 1920});
        piece = MakeBox("Piece", board, {100, 100, 50, 50})->SceneObject().AddComponent<UIDragable>();
        // The callback captures this and appends to reports, so the subscription must not outlive
        // the fixture; the watch member holds it for that reason.
        watch = piece->OnStateChanged().Subscribe([this](State s) { reports.push_back({s, piece->Position()}); });
        Step();
    }
    // Each pointer helper runs a frame after its event, so the press, the moves and the release
    // are handled in separate frames.
    void Press(eng::Vector2 at) {
        Pointer(eng::PointerPhase::Down, at);
        Step();
    }
    void MoveTo(eng::Vector2 at) {
        Pointer(eng::PointerPhase::Move, at);
        Step();
    }
    void Release(eng::Vector2 at) {
        Pointer(eng::PointerPhase::Up, at);
        Step();
    }
    std::vector<State> States() const {
        std::vector<State> out;
        for (const Report& r : reports) {
            out.push_back(r.state);
        }
        return out;
    }

    UIDragable* piece = nullptr;
    std::vector<Report> reports;
    // Declared after reports, so it is destroyed first: members go in reverse order, and the
    // vector is still alive while the subscription is released.
    eng::Subscription watch;
};

TEST_F(DragTest, StepsReportThePointerPlusTheGrabOffsetOnTheGridAndInsideTheBounds) {
    // The threshold is the grid step for each axis, used only when snap is set. A step of zero
    // switches snapping off for that axis alone.
    struct Case {
        const char* name;
        bool snap;
        eng::Vector2 threshold;
        bool bound;
        std::vector<eng::Vector2> expected; // at the three pointer positions below
    };
    const std::vector<eng::Vector2> path = {{133, 127}, {146, 161}, {300, -50}};
    // Worked through with the offset (-33, -27): the second point (146, 161) gives (113, 134),
    // which a grid of 10 turns into (110, 130). The third point (300, -50) gives (267, -77), then
    // (270, -80), so rounding goes to the nearest line, also below zero. The bounds cut both forms
    // to (200, 0). With the grid (0, 25), x stays 113 and 134 becomes 125.
    const Case cases[] = {
        {"free", false, {10, 10}, false, {{100, 100}, {113, 134}, {267, -77}}},
        {"snapped", true, {10, 10}, false, {{100, 100}, {110, 130}, {270, -80}}},
        {"bounded", false, {10, 10}, true, {{100, 100}, {113, 134}, {200, 0}}},
        {"snapped and bounded", true, {10, 10}, true, {{100, 100}, {110, 130}, {200, 0}}},
        {"zero threshold leaves x alone", true, {0, 25}, false, {{100, 100}, {113, 125}, {267, -75}}},
    };
    for (const Case& c : cases) {
        // Only the reports are reset between cases, not the position. Each pass presses at (120,
        // 120) and expects a start at (100, 100), so it relies on the piece standing there again
        // after the previous release.
        reports.clear();
        piece->snap = {c.snap, c.threshold};
        piece->bound = {c.bound, {0, 0}, {200, 150}};
        // The drag begins at the first point past the drag threshold: the grab offset is (-33, -27).
        Press({120, 120});
        for (eng::Vector2 p : path) {
            MoveTo(p);
        }
        Release(path.back());
        // The first move crosses the drag threshold and yields two reports, the start and a first
        // step. Three moves and the release therefore make five states.
        ASSERT_EQ(States(), (std::vector<State>{State::StartDrag, State::Dragging, State::Dragging, State::Dragging,
                                                State::EndDrag}))
            << c.name;
        EXPECT_EQ(reports[0].position, (eng::Vector2{100, 100})) << c.name;
        // Report 0 is the start, so the step for path point i is report i + 1.
        for (std::size_t i = 0; i < path.size(); ++i) {
            EXPECT_EQ(reports[i + 1].position, c.expected[i]) << c.name << " step " << i;
        }
        EXPECT_EQ(UIDragable::Current(), nullptr) << c.name;
    }
}

TEST_F(DragTest, CancelDragEndsTheDragOnceAtTheNextStepAndLeavesTheNextDragAlone) {
    Press({120, 120});
    MoveTo({140, 140});
    EXPECT_TRUE(piece->IsDragging());
    // The request is static and names no element. It takes effect in the next frame, where the
    // move to (150, 150) reports EndDrag in place of another Dragging.
    UIDragable::CancelDrag();
    MoveTo({150, 150});
    EXPECT_FALSE(piece->IsDragging());
    EXPECT_EQ(UIDragable::Current(), nullptr);
    // The pointer is still down here, so this move also shows that a cancelled drag does not start
    // again under the same press.
    MoveTo({170, 170});
    Release({170, 170});
    EXPECT_EQ(States(), (std::vector<State>{State::StartDrag, State::Dragging, State::EndDrag}))
        << "the release must not end the cancelled drag a second time";

    // A cancel asked for with nothing dragged is not kept for the next drag.
    reports.clear();
    UIDragable::CancelDrag();
    Press({120, 120});
    MoveTo({140, 140});
    MoveTo({150, 150});
    Release({150, 150});
    EXPECT_EQ(States(), (std::vector<State>{State::StartDrag, State::Dragging, State::Dragging, State::EndDrag}));
}

// Freezing suppresses only the Dragging reports, two of which these moves would otherwise cause.
// Listeners that pair a start with an end still get both.
TEST_F(DragTest, AFrozenElementIgnoresStepsButStillStartsAndEnds) {
    piece->SetFreezed(true);
    Press({120, 120});
    MoveTo({140, 140});
    MoveTo({160, 160});
    Release({160, 160});
    EXPECT_EQ(States(), (std::vector<State>{State::StartDrag, State::EndDrag}));
}

// A viewport 1000 long holding a content of 100 entries, each 100 long, laid one after the other from
// the content's top (vertical) or left (horizontal) edge; every entry has one child.
class ScrollTest : public eng::testing::UiTest {
protected:
    void Build(UIScrollOptimizer::ScrollDirection direction, bool manageChild, eng::Vector2 extra) {
        const bool vertical = direction == UIScrollOptimizer::ScrollDirection::Vertical;
        canvas = MakeCanvas();
        eng::Image* view =
            MakeBox("Viewport", canvas, {0, 0, vertical ? 500.0f : 1000.0f, vertical ? 1000.0f : 500.0f});
        eng::SceneObject* contentObject = World().CreateObject("Content", &view->Transform());
        content = contentObject->AddComponent<eng::RectTransform>();
        // The same point serves as anchor and pivot, so an anchored position of zero puts the
        // content's leading edge on the viewport's. With y pointing up, a column runs through
        // negative y: entry 3 sits at y = -300, or at x = 300 in a row.
        const eng::Vector2 edge = vertical ? eng::Vector2{0.5f, 1} : eng::Vector2{0, 0.5f};
        content->SetAnchors(edge, edge);
        content->SetPivot(edge);
        for (int i = 0; i < 100; ++i) {
            eng::SceneObject* entry = World().CreateObject("Entry" + std::to_string(i), &content->Transform());
            auto* rt = entry->AddComponent<eng::RectTransform>();
            rt->SetAnchors(edge, edge);
            rt->SetPivot(edge);
            rt->SetSizeDelta({100, 100});
            rt->SetAnchoredPosition(vertical ? eng::Vector2{0, -100.0f * static_cast<float>(i)}
                                             : eng::Vector2{100.0f * static_cast<float>(i), 0});
            World().CreateObject("Label", &entry->Transform());
            entries.push_back(entry);
        }
        optimizer = contentObject->AddComponent<UIScrollOptimizer>();
        optimizer->scrollDirection = direction;
        optimizer->manageChild = manageChild;
        optimizer->extraOffset = extra;
        // The local variable hides the member of the same name. ScrollTo reads the member, so it
        // has to be set before the call below.
        this->vertical = vertical;
        ScrollTo(2050);
        Step();
    }
    // Scrolls so that the content's edge lies `distance` beyond the viewport's edge.
    void ScrollTo(float distance) {
        content->SetAnchoredPosition(vertical ? eng::Vector2{0, distance} : eng::Vector2{-distance, 0});
    }
    // Returns the indices whose switched object is active. It also expects the other object of the
    // pair, entry or child, to be active throughout, which catches a switch applied at the wrong
    // level. ActiveSelf is read on the object itself, so a child can count as active under an
    // inactive entry.
    std::vector<int> Shown(bool manageChild) const {
        std::vector<int> out;
        for (int i = 0; i < 100; ++i) {
            const eng::SceneObject* e = entries[static_cast<std::size_t>(i)];
            EXPECT_TRUE(manageChild ? e->ActiveSelf() : e->Children()[0]->ActiveSelf())
                << "the switch goes to the entry's " << (manageChild ? "children" : "self") << ", entry " << i;
            if (manageChild ? e->Children()[0]->ActiveSelf() : e->ActiveSelf()) {
                out.push_back(i);
            }
        }
        return out;
    }
    static std::vector<int> Range(int first, int last) {
        std::vector<int> out;
        for (int i = first; i <= last; ++i) {
            out.push_back(i);
        }
        return out;
    }

    eng::Canvas* canvas = nullptr;
    eng::RectTransform* content = nullptr;
    UIScrollOptimizer* optimizer = nullptr;
    std::vector<eng::SceneObject*> entries;
    bool vertical = true;
};

TEST_F(ScrollTest, ShowsOnlyTheEntriesOverlappingTheViewportWidenedAtItsFarEdge) {
    using Dir = UIScrollOptimizer::ScrollDirection;
    // Both first and last are inclusive. An extra of 200 along the scroll axis moves the far limit
    // from 3050 to 3250, so entry 32, which spans 3200 to 3300, joins in. An extra on the other
    // axis changes nothing.
    struct Case {
        Dir direction;
        bool manageChild;
        eng::Vector2 extra;
        int first, last;
    };
    // Scrolled by 2050: entry 20 overlaps the near edge by 50, entry 30 starts 50 before the far edge.
    const Case cases[] = {
        {Dir::Vertical, true, {0, 0}, 20, 30},     {Dir::Vertical, false, {0, 0}, 20, 30},
        {Dir::Vertical, true, {0, 200}, 20, 32},   {Dir::Vertical, false, {500, 0}, 20, 30},
        {Dir::Horisontal, true, {0, 0}, 20, 30},   {Dir::Horisontal, false, {0, 0}, 20, 30},
        {Dir::Horisontal, true, {200, 0}, 20, 32}, {Dir::Horisontal, false, {0, 500}, 20, 30},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.direction == Dir::Vertical ? "vertical" : "horizontal") +
                                 (c.manageChild ? " children" : " entries") + " extra " + std::to_string(c.extra.x) +
                                 "," + std::to_string(c.extra.y);
        Build(c.direction, c.manageChild, c.extra);
        EXPECT_EQ(Shown(c.manageChild), Range(c.first, c.last)) << name;
        // Build appends to entries and Shown reads from index 0, so the vector must be emptied
        // along with the canvas. Otherwise the next case would look at objects that have been
        // destroyed.
        World().Destroy(&canvas->SceneObject());
        Step();
        entries.clear();
    }
}

TEST_F(ScrollTest, FollowsTheScrollFourTimesASecond) {
    Build(UIScrollOptimizer::ScrollDirection::Vertical, true, {0, 0});
    ScrollTo(0);
    // The first 0.2 seconds stay inside the quarter-second interval and the further 0.1 goes past
    // it.
    RunFor(0.2);
    EXPECT_EQ(Shown(true), Range(20, 30)) << "not yet re-evaluated";
    RunFor(0.1);
    // At scroll 0 the viewport spans 0 to 1000. Entry 10 starts exactly at 1000, and touching the
    // edge does not count as overlapping.
    EXPECT_EQ(Shown(true), Range(0, 9));
}

} // namespace
