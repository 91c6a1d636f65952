// Colour animations, their broadcaster and the colour and material switchers.

#include <memory>

#include <gtest/gtest.h>

#include "platform/render/renderer.h"
#include "platform/testing/world_fixture.h"
#include "platform/ui/image.h"
#include "widgets/motion_color.h"

namespace Torvik {
namespace {

using eng::Color;

// Compares all four channels, alpha included, with a small tolerance because the colours come out
// of float blending.
void ExpectColor(Color actual, Color expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-4f);
    EXPECT_NEAR(actual.g, expected.g, 1e-4f);
    EXPECT_NEAR(actual.b, expected.b, 1e-4f);
    EXPECT_NEAR(actual.a, expected.a, 1e-4f);
}

// Drives the clock by hand, with no world or widget, so that its time and direction can be checked
// for each mode alone.
TEST(ColorClockTest, AdvancesByMode) {
    struct Case {
        ColorAnimationMode mode;
        float seconds; // in steps of 0.125 s at speed 2
        float time;
        float direction;
    };
    // At speed 2 a step of 0.125 s adds 0.25 to the time. PingPong thus reaches 1 in the fourth
    // step (0.5 s) and turns to direction -1 in that same step. Once stays at 1 however long it
    // runs. Loop still shows 1 at 0.5 s; the fifth step would make 1.25, and the clock goes back
    // to 0 without carrying over the 0.25.
    for (Case c : {Case{ColorAnimationMode::PingPong, 0.25f, 0.5f, 1}, Case{ColorAnimationMode::PingPong, 0.5f, 1, -1},
                   Case{ColorAnimationMode::PingPong, 0.75f, 0.5f, -1}, Case{ColorAnimationMode::PingPong, 1, 0, 1},
                   Case{ColorAnimationMode::Once, 0.5f, 1, 1}, Case{ColorAnimationMode::Once, 2, 1, 1},
                   Case{ColorAnimationMode::Loop, 0.5f, 1, 1}, Case{ColorAnimationMode::Loop, 0.625f, 0, 1}}) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.mode) << " after " << c.seconds);
        ColorClock clock{c.mode, 2, 0, 1};
        // 0.125 has an exact binary form, so a case of 0.625 s runs exactly five steps; the margin
        // keeps the end value itself from adding another.
        for (float t = 0; t < c.seconds - 1e-6f; t += 0.125f) {
            clock.Advance(0.125f);
        }
        EXPECT_NEAR(clock.time, c.time, 1e-5f);
        EXPECT_EQ(clock.timeDirection, c.direction);
    }
}

TEST(ColorClockTest, CopyModesKeepTheOtherChannels) {
    // All eight channel values differ, so a channel taken from the wrong colour cannot match by
    // chance.
    const Color current{0.1f, 0.2f, 0.3f, 0.4f};
    const Color from{0.9f, 0.8f, 0.7f, 0.6f};
    ExpectColor(CopyColor(current, from, ColorCopyMode::All), from);
    ExpectColor(CopyColor(current, from, ColorCopyMode::RGB), {0.9f, 0.8f, 0.7f, 0.4f});
    ExpectColor(CopyColor(current, from, ColorCopyMode::Alpha), {0.1f, 0.2f, 0.3f, 0.6f});
}

class MotionColorTest : public eng::testing::WorldTest {
protected:
    // The material is set as the shared one, so several renderers can be given the same object.
    // The test of material instances depends on that.
    eng::MeshRenderer* AddRenderer(const char* name, std::shared_ptr<eng::Material> material) {
        auto* r = World().CreateObject(name)->AddComponent<eng::MeshRenderer>();
        r->SetSharedMaterial(std::move(material));
        return r;
    }
};

TEST_F(MotionColorTest, UiAnimationHoldsTheFinalColourOfOnceAndRestoresOnStop) {
    auto* image = World().CreateObject("Image")->AddComponent<eng::Image>();
    image->SetColor({0, 0, 1, 0.5f});
    auto* a = image->SceneObject().AddComponent<UiColorAnimation>();
    a->animationMode = ColorAnimationMode::Once;
    // The gradient has alpha 1 throughout while the image has 0.5. With RGB copying the 0.5 must
    // survive in each check below.
    a->copyMode = ColorCopyMode::RGB;
    a->speed = 2;
    a->color = eng::Gradient::FromTwoColors({0, 0, 0, 1}, {1, 1, 1, 1});
    // The first frame advances the clock too: 2 frames × 0.125 s × speed 2 = 0.5, which is mid
    // grey on a black to white gradient.
    Step(2, 0.125);
    ExpectColor(image->Color(), {0.5f, 0.5f, 0.5f, 0.5f}); // time 0.5
    // The time reached 1 long before the end of these frames. Once does not stop by itself: it
    // goes on playing and holds the last colour until Stop.
    Step(10, 0.125);
    EXPECT_TRUE(a->IsPlaying());
    ExpectColor(image->Color(), {1, 1, 1, 0.5f});
    // The image is white at this moment. If Play captured the rest colour again, the Stop below
    // would restore white and not the blue.
    a->Play(true); // while playing: the rest colour stays the authored one
    Step(1, 0.125);
    a->Stop();
    ExpectColor(image->Color(), {0, 0, 1, 0.5f});
}

TEST_F(MotionColorTest, StopWithoutPlayLeavesTheColourAlone) {
    auto* image = World().CreateObject("Image")->AddComponent<eng::Image>();
    image->SetColor({0.5f, 0.5f, 0.5f, 1});
    auto* a = image->SceneObject().AddComponent<UiColorAnimation>();
    // Without autoStart nothing plays, so no rest colour is ever captured and Stop has nothing to
    // put back.
    a->autoStart = false;
    Step();
    a->Stop();
    ExpectColor(image->Color(), {0.5f, 0.5f, 0.5f, 1});
}

// Three renderers share one material. Colour changes on two of them must go into instances of
// their own, or the third renderer and the shared material would change as well.
TEST_F(MotionColorTest, RendererAnimationsAndSwitchersWriteOnlyTheirOwnMaterialInstance) {
    auto shared = std::make_shared<eng::Material>();
    shared->SetColor(Color::White());
    eng::MeshRenderer* animated = AddRenderer("Animated", shared);
    eng::MeshRenderer* switched = AddRenderer("Switched", shared);
    eng::MeshRenderer* untouched = AddRenderer("Untouched", shared);
    auto* a = animated->SceneObject().AddComponent<ColorAnimationAlways>();
    a->animationMode = ColorAnimationMode::Once;
    // Both ends of the gradient are the same red, so the expected colour does not depend on how
    // far the clock has run.
    a->color = eng::Gradient::FromTwoColors({1, 0, 0, 1}, {1, 0, 0, 1});
    auto* set = switched->SceneObject().AddComponent<ColorSet>();
    set->target = switched;
    set->colors = {Color{0, 1, 0, 1}};
    Step(2, 0.1);
    set->Set(0);
    // DrawMaterial gives the material the renderer draws with, which by now is its own instance
    // for the first two renderers and still the shared one, in effect, for the third.
    ExpectColor(animated->DrawMaterial(0)->Color(), {1, 0, 0, 1});
    ExpectColor(switched->DrawMaterial(0)->Color(), {0, 1, 0, 1});
    ExpectColor(untouched->DrawMaterial(0)->Color(), Color::White());
    ExpectColor(shared->Color(), Color::White());
}

TEST_F(MotionColorTest, SwitchersIgnoreIndicesOutsideTheListOrTheMaterials) {
    eng::MeshRenderer* r = AddRenderer("Renderer", std::make_shared<eng::Material>());
    r->SharedMaterial()->SetColor(Color::White());
    auto other = std::make_shared<eng::Material>();
    auto* colors = r->SceneObject().AddComponent<ColorSet>();
    colors->target = r;
    colors->colors = {Color{1, 0, 0, 1}};
    auto* materials = r->SceneObject().AddComponent<MaterialSet>();
    materials->target = r;
    // One entry without a material: index 0 is inside the list, yet there is nothing to apply.
    materials->materials.resize(1);
    auto* image = World().CreateObject("Image")->AddComponent<eng::Image>();
    auto* ui = image->SceneObject().AddComponent<UiColorSet>();
    ui->target = image;
    ui->list = {Color{0, 0, 1, 1}};
    struct Case {
        int index;
        int slot;
    };
    // The lists have one entry and the renderer one material. The first two cases miss the list on
    // either side with a valid slot; the last two use a valid index on a slot that does not exist.
    for (Case c : {Case{-1, 0}, Case{1, 0}, Case{0, 1}, Case{0, -1}}) {
        SCOPED_TRACE(::testing::Message() << c.index << " on slot " << c.slot);
        colors->targetMaterialElement = c.slot;
        materials->targetMaterialElement = c.slot;
        colors->Set(c.index);
        materials->Set(c.index);
        // The UI switcher has no material slot, so in the slot cases index 0 would be valid for it
        // and turn the image blue.
        if (c.slot == 0) {
            ui->Set(c.index);
        }
        ExpectColor(r->DrawMaterial(0)->Color(), Color::White());
        ExpectColor(image->Color(), Color::White());
    }
    // The same objects now get a valid index and slot, which shows that the calls above were
    // ignored because of their arguments and not because the set-up was incomplete.
    colors->targetMaterialElement = 0;
    colors->Set(0);
    ui->Set(0);
    ExpectColor(r->DrawMaterial(0)->Color(), {1, 0, 0, 1});
    ExpectColor(image->Color(), {0, 0, 1, 1});
    materials->targetMaterialElement = 0;
    materials->Set(0); // an empty entry
    materials->materials[0] = eng::AssetRef<eng::Material>("Materials/Other", other);
    materials->Set(0);
    // The renderer takes the listed material itself as its shared one, so the pointers are equal;
    // no copy is made.
    EXPECT_EQ(r->SharedMaterial(0), other);
    colors->target = nullptr;
    colors->Set(0); // no target: nothing
}

TEST_F(MotionColorTest, TheBroadcasterReachesOnlyTaggedAnimations) {
    auto make = [&](const char* tag) {
        auto* image = World().CreateObject("Image")->AddComponent<eng::Image>();
        image->SceneObject().SetTag(tag);
        auto* a = image->SceneObject().AddComponent<UiColorAnimation>();
        // With autoStart off, the broadcaster is the only thing here that can start an animation.
        a->autoStart = false;
        return a;
    };
    UiColorAnimation* tagged = make("glow");
    UiColorAnimation* other = make("");
    auto* b = World().CreateObject("Broadcaster")->AddComponent<ColorAnimationBroadcaster>();
    b->targetTag = "glow";
    // A frame passes first, so both animations have had their first update and are idle when the
    // broadcast comes.
    Step();
    b->PlayAll(true);
    EXPECT_TRUE(tagged->IsPlaying());
    EXPECT_FALSE(other->IsPlaying());
    b->StopAll();
    EXPECT_FALSE(tagged->IsPlaying());
}

} // namespace
} // namespace Torvik
