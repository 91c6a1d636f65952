/*
 * Checks that one interactable switch drives a button's fade, its tap blocking and its particle
 * emitters, and that a press animates its scale. MakeButton assembles the parts, and a fake
 * emitter records the calls it gets, so tests can tell a restart from an emitter that kept
 * running. One test swaps in the real emitter to show that it answers to the same switch. The
 * scale test samples the spring frame by frame with game time stopped.
 */
#include "widgets/ui_juicy_button.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/core/time.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "tests/platform/ui/ui_test_fixture.h"
#include "widgets/ui_particles.h"

namespace {

using Torvik::UiJuicyButton;

// Counts what the button asks of it.
class FakeEmitter : public eng::Behaviour, public Torvik::IJuicyParticles {
public:
    void PlayParticles() override {
        ++plays;
        emitting = true;
    }
    void StopEmitting() override { emitting = false; }
    int plays = 0;
    bool emitting = false;
};

class JuicyButtonTest : public eng::testing::UiTest {
protected:
    JuicyButtonTest() : canvas(MakeCanvas()) {}

    // A 200 x 100 button at (100, 100) whose disabled colour has alpha 0.4, with an emitter below it.
    UiJuicyButton* MakeButton(const std::string& name, float x, bool withGroup) {
        eng::Image* box = MakeBox(name, canvas, {x, 100, 200, 100});
        eng::SceneObject& o = box->SceneObject();
        auto* button = o.AddComponent<eng::Button>();
        eng::ColorBlock colors = button->Colors();
        // The alpha is changed before the juicy button is added, because the button takes this
        // value over as its own fade strength.
        colors.disabledColor.a = 0.4f;
        button->SetColors(colors);
        // The group and the emitter are put in place before the juicy button, so they exist
        // whenever it looks for them.
        if (withGroup) {
            o.AddComponent<eng::CanvasGroup>();
        }
        World().CreateObject("Sparks", &o.Transform())->AddComponent<FakeEmitter>();
        auto* juicy = o.AddComponent<UiJuicyButton>();
        juicy->OnClick().AddListener([this] { ++clicks; });
        return juicy;
    }
    // Dereferences the search result without a check, so it is only for buttons from MakeButton,
    // which gives each one an emitter child.
    static FakeEmitter& Emitter(UiJuicyButton* b) { return *b->SceneObject().GetComponentInChildren<FakeEmitter>(); }

    eng::Canvas* canvas;
    int clicks = 0;
};

TEST_F(JuicyButtonTest, NotInteractableFadesThroughItsCanvasGroupAndLetsTapsPass) {
    UiJuicyButton* b = MakeButton("Play", 100, true);
    Step();
    EXPECT_EQ(Emitter(b).plays, 1) << "emitters start on the first frame";
    EXPECT_FLOAT_EQ(b->disabledColorAlpha, 0.4f);
    // The 0.4 has moved to disabledColorAlpha and the tint is opaque again. If both kept it, the
    // two fades would multiply to 0.16 wherever they met.
    EXPECT_FLOAT_EQ(b->button->Colors().disabledColor.a, 1.0f) << "the canvas group fades instead";

    Tap({200, 150});
    EXPECT_EQ(clicks, 1);

    b->SetInteractable(false);
    Tap({200, 150});
    EXPECT_EQ(clicks, 1) << "the canvas group no longer blocks, so the tap misses the button";
    EXPECT_FLOAT_EQ(b->CanvasGroup()->Alpha(), 0.4f);
    EXPECT_FALSE(b->CanvasGroup()->BlocksRaycasts());
    EXPECT_FALSE(Emitter(b).emitting);
    EXPECT_TRUE(b->button->Interactable()) << "the button's own flag is left alone";

    b->SetInteractable(true);
    Tap({200, 150});
    EXPECT_EQ(clicks, 2);
    EXPECT_FLOAT_EQ(b->CanvasGroup()->Alpha(), 1.0f);
    EXPECT_TRUE(Emitter(b).emitting);
    // One play comes from the first frame and one from switching back on; switching off only stops
    // the emitting.
    EXPECT_EQ(Emitter(b).plays, 2);
}

TEST_F(JuicyButtonTest, TheKitsParticleEmittersFollowTheButton) {
    eng::SceneObject& o = MakeBox("Shop", canvas, {100, 100, 200, 100})->SceneObject();
    o.AddComponent<eng::Button>();
    o.AddComponent<eng::CanvasGroup>();
    eng::SceneObject* sparkle = World().CreateObject("Sparkle", &o.Transform());
    sparkle->AddComponent<eng::RectTransform>();
    sparkle->AddComponent<Torvik::UiParticleRenderer>();
    auto* emitter = sparkle->AddComponent<Torvik::UiParticleEmitter>();
    auto* b = o.AddComponent<UiJuicyButton>();
    Step();
    EXPECT_TRUE(emitter->IsPlaying());
    b->SetInteractable(false);
    EXPECT_FALSE(emitter->IsPlaying());
}

// The group is what keeps taps away. Without one, Interactable turns false and the emitter stops,
// but the tap still reaches the underlying button and counts as a click.
TEST_F(JuicyButtonTest, WithoutACanvasGroupOnlyTheEmittersFollow) {
    UiJuicyButton* b = MakeButton("Bare", 500, false);
    Step();
    ASSERT_EQ(b->CanvasGroup(), nullptr);
    b->SetInteractable(false);
    EXPECT_FALSE(b->Interactable());
    EXPECT_FALSE(Emitter(b).emitting);
    Tap({600, 150});
    EXPECT_EQ(clicks, 1) << "nothing blocks a button without a group";
}

TEST_F(JuicyButtonTest, APressSquashesQuicklyAndTheReleaseSpringsPastRestAndSettlesOnIt) {
    UiJuicyButton* b = MakeButton("Play", 100, true);
    b->Transform().SetLocalScale({2, 2, 1}); // authored larger: the squash is relative to it
    eng::Time::SetTimeScale(0);              // and answers in a paused game
    Step();

    Pointer(eng::PointerPhase::Down, {200, 150});
    // Six frames of 1/60 make 0.1 seconds of real time, by which the squash must have arrived
    // within 0.01 of its target.
    Step(6, 1.0 / 60.0);
    const eng::Vector3 pressed = b->Transform().LocalScale();
    EXPECT_NEAR(pressed.x, 2 * b->pressScale.x, 0.01f);
    EXPECT_NEAR(pressed.y, 2 * b->pressScale.y, 0.01f);
    EXPECT_LT(pressed.y, pressed.x) << "a squash, lower more than narrower";

    Pointer(eng::PointerPhase::Up, {200, 150});
    float highest = 0;
    // The overshoot lasts only a few frames, so the peak is collected after each one; a single
    // reading at the end would miss it.
    for (int i = 0; i < 60; ++i) {
        Step();
        highest = std::max(highest, b->Transform().LocalScale().y);
    }
    EXPECT_GT(highest, 2.02f) << "the release overshoots";
    Step(60);
    // Exact equality, so the spring must finish on the authored scale and not merely come close to
    // it.
    EXPECT_EQ(b->Transform().LocalScale(), (eng::Vector3{2, 2, 1}));
    EXPECT_EQ(clicks, 1);
}

} // namespace
