// Shakers: strength over a shake, the rest pose, the clocks, and shaking by tag.

#include <cmath>

#include <gtest/gtest.h>

#include "platform/core/time.h"
#include "platform/testing/world_fixture.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "widgets/motion_shaker.h"

namespace Torvik {
namespace {

using eng::Vector3;

class MotionShakerTest : public eng::testing::WorldTest {
protected:
    Shaker* AddShaker(const char* tag = "") {
        eng::SceneObject* o = World().CreateObject("Shaken");
        o->SetTag(tag);
        o->Transform().SetLocalPosition({1, 2, 3});
        auto* s = o->AddComponent<Shaker>();
        // Only x is shaken, so the tests can read the whole effect from one coordinate around the
        // rest value of 1.
        s->moveRange = {1, 0, 0};
        return s;
    }
};

TEST_F(MotionShakerTest, AThreeSecondShakeHoldsFullStrengthForTwoSecondsFadesAndRestores) {
    Shaker* s = AddShaker();
    s->Shake(3);
    struct Case {
        double seconds; // since the shake began
        float strength;
    };
    double elapsed = 0;
    // The strength is 1 until the last second and then equals the seconds left: at 2.5 s of 3 it
    // is 0.5, at 2.8 s it is 0.2.
    for (Case c : {Case{0.5, 1}, Case{1.9, 1}, Case{2.5, 0.5f}, Case{2.8, 0.2f}}) {
        SCOPED_TRACE(c.seconds);
        // `elapsed` runs on from case to case. The margin keeps the rounding of repeated 0.1
        // additions from causing an extra step.
        for (; elapsed < c.seconds - 1e-9; elapsed += 0.1) {
            Step(1, 0.1);
        }
        EXPECT_NEAR(s->Strength(), c.strength, 1e-3f);
        // Rest 1 plus range 1 × strength × a sine of the phase. The phase is read from the shaker,
        // so the check holds wherever the phase starts.
        const float expected = 1 + c.strength * std::sin(4.5f * s->Phase());
        EXPECT_NEAR(s->Transform().LocalPosition().x, expected, 2e-3f);
    }
    // 3.1 s in total, just past the end. The shaker then disables itself and puts the captured
    // pose back.
    Step(3, 0.1);
    EXPECT_FALSE(s->IsShaking());
    EXPECT_FALSE(s->Enabled());
    EXPECT_EQ(s->Transform().LocalPosition(), (Vector3{1, 2, 3}));
}

TEST_F(MotionShakerTest, AShakeDuringAShakeOnlyChangesTheTimeLeft) {
    Shaker* s = AddShaker();
    s->Shake(3);
    Step(5, 0.1);
    // The shaker must be visibly off its rest pose when the second Shake comes. Otherwise a wrong
    // second capture of the rest pose would go unnoticed.
    ASSERT_GT(std::abs(s->Transform().LocalPosition().x - 1), 1e-3f);
    s->Shake(0.5f);
    // The new time replaces the 2.5 s that were left; it is neither added nor ignored for being
    // shorter.
    EXPECT_FLOAT_EQ(s->shakeTime, 0.5f);
    Step(6, 0.1);
    EXPECT_FALSE(s->IsShaking());
    EXPECT_EQ(s->Transform().LocalPosition(), (Vector3{1, 2, 3}));
}

TEST_F(MotionShakerTest, DuringAPauseTheShakeHoldsStillButStillEndsOnTime) {
    Shaker* s = AddShaker();
    s->Shake(3);
    Step(2, 0.1);
    // At time scale 0 the phase stands still while the time left goes on counting down in unscaled
    // time.
    eng::Time::SetTimeScale(0);
    Step(1, 0.1);
    const Vector3 held = s->Transform().LocalPosition();
    // Only 0.6 s have passed by the end of this step, well before the fade begins at 2 s. During
    // the fade the falling strength would move the pose even with the phase stopped.
    Step(3, 0.1); // still at full strength: the pose holds
    EXPECT_EQ(s->Transform().LocalPosition(), held);
    // 0.2 + 0.1 + 0.3 + 2.5 = 3.1 s of unscaled time, so the 3 s shake is over although the game
    // is still paused.
    Step(25, 0.1);
    EXPECT_FALSE(s->IsShaking());
    EXPECT_EQ(s->Transform().LocalPosition(), (Vector3{1, 2, 3}));
}

TEST_F(MotionShakerTest, ShakeAllReachesEveryShakerOrOnlyTheTaggedOnes) {
    Shaker* tagged = AddShaker("boss");
    Shaker* other = AddShaker();
    auto* broadcaster = World().CreateObject("Broadcaster")->AddComponent<ShakerBroadcaster>();
    broadcaster->targetTag = "boss";
    Step();
    // A shaker with nothing to do disables itself on its first frame, so the broadcast below has
    // to reach disabled shakers.
    EXPECT_FALSE(tagged->Enabled());
    broadcaster->ShakeAll(1);
    EXPECT_TRUE(tagged->IsShaking());
    EXPECT_FALSE(other->IsShaking());
    // The static call ignores tags. It gives the shaker already shaking a new time of 2 s and
    // starts the other one.
    ShakerBase::ShakeAll(2);
    EXPECT_FLOAT_EQ(tagged->shakeTime, 2.0f);
    EXPECT_TRUE(other->IsShaking());
}

TEST_F(MotionShakerTest, ATriggerShakesOnEveryClickAndEveryIntervalOfUnscaledTime) {
    Shaker* s = AddShaker();
    eng::SceneObject& o = s->SceneObject();
    // The object is inactive while the trigger is added and filled in, so the trigger becomes
    // active with its button and interval already set. Its shaker is not set here: it uses the one
    // on its own object.
    o.SetActive(false);
    auto* button = World().CreateObject("Tap")->AddComponent<eng::Button>();
    auto* trigger = o.AddComponent<ShakeTrigger>();
    trigger->button = button;
    trigger->seconds = 0.25f;
    trigger->interval = 1;
    o.SetActive(true);
    eng::Time::SetTimeScale(0); // the interval runs on unscaled time
    Step(4, 0.2);
    EXPECT_FALSE(s->IsShaking()) << "0.8 s in";
    Step(1, 0.2);
    EXPECT_TRUE(s->IsShaking()) << "1 s in";
    EXPECT_FLOAT_EQ(s->shakeTime, 0.25f);
    // 0.6 s is more than the 0.25 s shake, and at 1.6 s the next interval, due at 2 s, has not
    // come yet.
    Step(3, 0.2);
    EXPECT_FALSE(s->IsShaking());
    button->OnClick().Invoke();
    EXPECT_TRUE(s->IsShaking()) << "a click shakes at once";
    eng::Time::SetTimeScale(1);

    trigger->interval = 0;
    // 4 s without a shake: with the interval at 0 the timer never fires, and the shake from the
    // click has long run out.
    Step(20, 0.2);
    EXPECT_FALSE(s->IsShaking()) << "no interval: only clicks shake";
    trigger->shaker = nullptr;
    button->OnClick().Invoke(); // nothing to shake
}

TEST_F(MotionShakerTest, UiShakerResizesAroundTheRestSizeAndRestoresIt) {
    eng::SceneObject* o = World().CreateObject("Panel");
    auto* rect = o->AddComponent<eng::RectTransform>();
    rect->SetSizeDelta({100, 50});
    auto* s = o->AddComponent<UiShaker>();
    s->sizeRange = {10, 20};
    s->Shake(2);
    Step(3, 0.1);
    // The size swings by at most half the range, so 10 means 95 to 105. Both axes use the same
    // sine and grow and shrink together. No fade factor is needed here, 0.3 s into a shake of 2 s.
    const float a = 0.5f * std::sin(5 * s->Phase());
    EXPECT_NEAR(rect->SizeDelta().x, 100 + 10 * a, 1e-3f);
    EXPECT_NEAR(rect->SizeDelta().y, 50 + 20 * a, 1e-3f);
    Step(20, 0.1);
    EXPECT_EQ(rect->SizeDelta(), (eng::Vector2{100, 50}));
}

} // namespace
} // namespace Torvik
