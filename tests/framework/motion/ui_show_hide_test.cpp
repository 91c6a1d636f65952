#include "framework/motion/ui_show_hide.h"

#include <gtest/gtest.h>

#include "framework/motion/motion_components.h"
#include "motion_fixture.h"
#include "platform/animation/animator.h"
#include "platform/core/time.h"
#include "platform/ui/ui_components.h"

namespace motion_test {

using eng::Animator;

namespace {

using Torvik::UiShowHide;

// Enters from 600 units below with half scale and no alpha; leaves 600 units to the right, doubled
// and transparent. Authored at (10, 20), scale 1, alpha 1.
void SlideUpFadeIn(UiShowHide& e) {
    e.startConfig.direction = {0, 1, 0};
    e.startConfig.scale = {0.5f, 0.5f, 1};
    e.startConfig.alpha = 0;
    e.hideConfig.direction = {1, 0, 0};
    e.hideConfig.scale = {2, 2, 1};
    e.hideConfig.alpha = 0;
}
constexpr eng::Vector2 kAuthoredAt{10, 20};
const Pose kAuthored{{10, 20, 0}, {1, 1, 1}, 1};
const Pose kStart{{10, -580, 0}, {0.5f, 0.5f, 1}, 0};
const Pose kEnd{{610, 20, 0}, {2, 2, 1}, 0};

TEST_F(MotionTest, ShowMovesFromTheStartPoseToTheAuthoredPoseInOneSecond) {
    UiShowHide* e = MakeElement("Panel", nullptr, SlideUpFadeIn, kAuthoredAt);
    EXPECT_FALSE(e->CanvasGroup()->BlocksRaycasts());

    e->Show(0);
    Frames(1); // the show starts; its motion advances from the next frame
    EXPECT_TRUE(e->CanvasGroup()->BlocksRaycasts());
    ExpectPose(*e, kStart);

    Frames(4);
    ExpectPose(*e, Pose{{10, -280, 0}, {0.75f, 0.75f, 1}, 0.5f});
    Frames(4);
    ExpectPose(*e, kAuthored);
    EXPECT_GE(e->Timer(), 1.0f);
}

TEST_F(MotionTest, HideBeforeAnyShowReturnsZeroAndKeepsTheStartPose) {
    UiShowHide* e = MakeElement("Panel", nullptr, SlideUpFadeIn, kAuthoredAt);
    ExpectPose(*e, kStart);

    EXPECT_EQ(e->Hide(0.3f), 0.0f);
    EXPECT_FALSE(e->HasScheduledAction());
    Frames(12);
    ExpectPose(*e, kStart);
}

TEST_F(MotionTest, ASecondShowChangesNothing) {
    UiShowHide* e = MakeElement("Panel", nullptr, SlideUpFadeIn, kAuthoredAt);
    e->Show(0.5f);
    Frames(2);
    e->Show(0);
    EXPECT_FLOAT_EQ(e->DelayTime(), 0.25f); // the first show's delay keeps running

    Frames(2 + 8);
    ExpectPose(*e, kAuthored);
    EXPECT_TRUE(e->IsShowing());
}

TEST_F(MotionTest, HideDuringTheShowDelayCancelsTheShowAndLeavesFromTheStartPose) {
    UiShowHide* e = MakeElement(
        "Panel", nullptr,
        [](UiShowHide& u) {
            SlideUpFadeIn(u);
            u.startConfig.delay = 0.5f;
        },
        kAuthoredAt);
    e->Show(0);
    Frames(2);
    EXPECT_FLOAT_EQ(e->Hide(0), 0.5f);
    EXPECT_FALSE(e->CanvasGroup()->BlocksRaycasts());

    Frames(1);
    ExpectNear(e->Current().position, kStart.position, "hide starts at");
    Frames(4);
    ExpectPose(*e, Pose{{310, -280, 0}, {1.25f, 1.25f, 1}, 0}); // halfway from start to end
    Frames(12);
    ExpectPose(*e, kEnd);
    EXPECT_FALSE(e->HasScheduledAction());
}

TEST_F(MotionTest, AWaitingHideStartsFromWhereTheElementIsWhenItsDelayEnds) {
    UiShowHide* e = MakeElement("Panel", nullptr, SlideUpFadeIn, kAuthoredAt);
    e->Show(0);
    Frames(1 + 4); // the show is halfway
    e->Hide(0.25f);

    Frames(2); // the show goes on to 0.75 while the hide waits
    const Pose atHideStart{{10, -130, 0}, {0.875f, 0.875f, 1}, 0.75f};
    ExpectNear(e->Current().position, atHideStart.position, "hide starts at");
    ExpectPose(*e, atHideStart);
    Frames(8);
    ExpectPose(*e, kEnd);
}

TEST_F(MotionTest, HideAllReturnsTheLongestDelayPlusHalfAMotion) {
    eng::SceneObject* screen = MakeParent("Screen");
    std::vector<UiShowHide*> elements;
    for (float delay : {0.0f, 0.2f, 0.4f}) {
        elements.push_back(
            MakeElement("Item", &screen->Transform(), [delay](UiShowHide& u) { u.hideConfig.delay = delay; }));
    }
    UiShowHide* outside = MakeElement("Elsewhere", nullptr, [](UiShowHide& u) { u.hideConfig.delay = 3; });
    UiShowHide::ShowAll(*screen);
    outside->Show(0);

    EXPECT_NEAR(UiShowHide::HideAll(*screen), 0.9f, 1e-6f);
    for (UiShowHide* e : elements) {
        EXPECT_FALSE(e->IsShowing());
    }
    EXPECT_TRUE(outside->IsShowing());
    EXPECT_EQ(UiShowHide::HideAll(*screen), 0.0f); // nothing left to hide
}

TEST_F(MotionTest, GetConfigByIdAppliesAPresetOrLeavesTheElementsOwnMotion) {
    struct Case {
        int id;
        float expectedDelay;
        bool presetApplies;
    };
    const Case cases[] = {{0, 0.1f, false}, {-2, 0.1f, false}, {99, 0.1f, false}, {1, 0.4f, true}, {2, 0.1f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        UiShowHide::Config own;
        own.delay = 0.1f;
        own.direction = {0, 3, 0};
        own.alpha = 0.75f;
        const float first = UiShowHide::GetConfigById(own, c.id);
        const float again = UiShowHide::GetConfigById(own, c.id);
        EXPECT_FLOAT_EQ(first, c.expectedDelay);
        EXPECT_FLOAT_EQ(again, first);
        EXPECT_FLOAT_EQ(own.delay, 0.1f); // the element's own delay is never overwritten
        EXPECT_EQ(own.direction.y == 3, !c.presetApplies);
        EXPECT_EQ(own.alpha == 0.75f, !c.presetApplies);
    }
    UiShowHide::Config withPreset;
    UiShowHide::GetConfigById(withPreset, 1);
    EXPECT_FLOAT_EQ(withPreset.curve.Evaluate(1), 2.0f);
    ExpectNear(withPreset.scale, {0.5f, 0.5f, 1}, "preset scale");
}

TEST_F(MotionTest, AnElementWithAMissingPresetShowsWithItsOwnMotionAndDelay) {
    UiShowHide* e = MakeElement(
        "Panel", nullptr,
        [](UiShowHide& u) {
            SlideUpFadeIn(u);
            u.startConfigId = 99;
            u.startConfig.delay = 0.25f;
        },
        kAuthoredAt);
    ExpectPose(*e, kStart);
    e->Show(0.125f);
    EXPECT_FLOAT_EQ(e->DelayTime(), 0.375f);
}

TEST_F(MotionTest, ACurveEndingAtOnePointTwoOvershootsPositionAndScaleButNotAlpha) {
    UiShowHide* e = MakeElement(
        "Panel", nullptr,
        [](UiShowHide& u) {
            SlideUpFadeIn(u);
            u.startConfig.curve = eng::AnimationCurve::Linear(0, 0, 1, 1.2f);
            u.SceneObject().GetComponent<eng::CanvasGroup>()->SetAlpha(0.5f);
        },
        kAuthoredAt);
    e->Show(0);
    Frames(1 + 8);
    // 20 % of the 600-unit travel and of the 0.5 scale change beyond the authored pose.
    ExpectPose(*e, Pose{{10, 140, 0}, {1.1f, 1.1f, 1}, 0.5f});
}

TEST_F(MotionTest, MotionTakesOneSecondOfUnscaledTimeWhileTheGameIsPaused) {
    eng::Time::SetTimeScale(0);
    UiShowHide* e = MakeElement("Panel", nullptr, SlideUpFadeIn, kAuthoredAt);
    e->Show(0);
    Frames(1 + 7);
    EXPECT_EQ(eng::Time::DeltaTime(), 0.0f);
    EXPECT_NEAR(PoseOf(*e).position.y, -580 + 600 * 0.875f, 1e-3f);
    Frames(1);
    ExpectPose(*e, kAuthored);

    e->Hide(0);
    Frames(1 + 7);
    EXPECT_NEAR(PoseOf(*e).position.x, 10 + 600 * 0.875f, 1e-3f);
    Frames(1);
    ExpectPose(*e, kEnd);
}

TEST_F(MotionTest, AnElementShowingItselfInsideAShowingParentIsShownOnce) {
    UiShowHide* parent =
        MakeElement("Panel", nullptr, [](UiShowHide& u) { u.autoShow = UiShowHide::AutoShow::ThisAndChildren; });
    UiShowHide* child = MakeElement(
        "Button", &parent->Transform(),
        [](UiShowHide& u) {
            SlideUpFadeIn(u);
            u.autoShow = UiShowHide::AutoShow::This;
        },
        kAuthoredAt);

    Frames(1 + 8 + 1);
    EXPECT_TRUE(parent->IsShowing());
    EXPECT_TRUE(child->IsShowing());
    ExpectPose(*child, kAuthored);
    // One hide takes both away: neither was toggled back by a second show.
    EXPECT_FLOAT_EQ(UiShowHide::HideAll(parent->SceneObject()), 0.5f);
    EXPECT_FALSE(child->IsShowing());
}

TEST_F(MotionTest, GroupOperationsSkipInactiveElementsAndFollowActivationOrder) {
    eng::SceneObject* screen = MakeParent("Screen");
    UiShowHide* a = MakeElement("A", &screen->Transform());
    UiShowHide* b = MakeElement("B", &screen->Transform());
    UiShowHide* c = MakeElement("C", &screen->Transform(), [](UiShowHide& u) { u.hideConfig.delay = 5; });
    EXPECT_EQ(UiShowHide::All(), (std::vector<UiShowHide*>{a, b, c}));

    a->SceneObject().SetActive(false);
    UiShowHide::ShowAll(*screen);
    EXPECT_FALSE(a->IsShowing());
    EXPECT_TRUE(b->IsShowing());
    Frames(10);

    c->SceneObject().SetActive(false);
    EXPECT_FLOAT_EQ(UiShowHide::HideAll(*screen), 0.5f); // c's 5 s delay does not count
    EXPECT_TRUE(c->IsShowing());                         // and it keeps its state while inactive

    c->SceneObject().SetActive(true);
    a->SceneObject().SetActive(true);
    EXPECT_EQ(UiShowHide::All(), (std::vector<UiShowHide*>{b, c, a}));
}

TEST_F(MotionTest, AnInstantiatedElementSitsInItsStartPoseBeforeTheFirstFrame) {
    eng::ui::Register(eng::ComponentRegistry::Global());
    Torvik::motion::Register(eng::ComponentRegistry::Global());
    WriteResource("States/Panel.json", R"({"root": {"id": 1, "name": "Panel",
      "components": [
        {"type": "RectTransform", "fields": {"anchoredPosition": {"x": 0, "y": 300}}},
        {"type": "CanvasGroup"},
        {"type": "UiShowHide", "fields": {"startConfig": {"direction": {"x": 0, "y": 1, "z": 0},
                                                          "scale": {"x": 0.5, "y": 0.5, "z": 1}, "alpha": 0}}}],
      "children": [{"id": 2, "name": "Title",
        "components": [{"type": "RectTransform"}, {"type": "UiShowHide", "fields": {"startConfigId": 2}}]}]}})");

    eng::SceneObject* panel = eng::Resources::Instantiate("States/Panel");
    ASSERT_NE(panel, nullptr);
    const auto* root = panel->GetComponent<UiShowHide>();
    ASSERT_NE(root, nullptr);
    ExpectPose(*root, Pose{{0, -300, 0}, {0.5f, 0.5f, 1}, 0});
    EXPECT_FALSE(root->CanvasGroup()->BlocksRaycasts());

    // Without a canvas group of its own the element gets one, and the preset's alpha applies.
    const auto* title = panel->Transform().Find("Title")->SceneObject().GetComponent<UiShowHide>();
    ASSERT_NE(title, nullptr);
    ASSERT_NE(title->SceneObject().GetComponent<eng::CanvasGroup>(), nullptr);
    EXPECT_EQ(title->CanvasGroup()->Alpha(), 0.0f);
}

TEST_F(MotionTest, TheAnimatorIsSwitchedOnOnlyWhenAShowEnds) {
    eng::SceneObject* object = World().CreateObject("Badge");
    object->SetActive(false);
    object->AddComponent<eng::RectTransform>();
    auto* animator = object->AddComponent<Animator>();
    ASSERT_EQ(animator->TypeName(), "Animator");
    animator->SetEnabled(false);
    auto* e = object->AddComponent<UiShowHide>();
    object->SetActive(true);
    ASSERT_EQ(e->Animator(), animator);

    e->Show(0);
    Frames(1 + 7);
    EXPECT_FALSE(animator->Enabled());
    Frames(1);
    EXPECT_TRUE(animator->Enabled());

    e->Hide(0);
    EXPECT_FALSE(animator->Enabled());

    // A hide that waits while a show is still moving keeps the animator off when that show ends.
    Frames(10);
    e->Show(0);
    Frames(1 + 4);
    e->Hide(1);
    Frames(8);
    EXPECT_FALSE(animator->Enabled());
}

TEST_F(MotionTest, VisibleReadsInteractableAndWritingItShowsOrHides) {
    UiShowHide* e = MakeElement("Panel", nullptr);
    EXPECT_TRUE(e->Visible());
    e->CanvasGroup()->SetInteractable(false);
    EXPECT_FALSE(e->Visible());

    e->SetVisible(true);
    EXPECT_TRUE(e->IsShowing());
    EXPECT_FALSE(e->Visible()); // Show does not touch interactable
    e->SetVisible(false);
    EXPECT_FALSE(e->IsShowing());
}

} // namespace
} // namespace motion_test
