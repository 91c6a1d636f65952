// The health base and the health bar: clamping and the death event, the damage order, the bar's text,
// fill and colour, and its fade, which restarts on every change and never hides a low bar.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/enemies/hp_bar.h"
#include "game/enemies/mortal_object.h"
#include "platform/core/scene_object.h"
#include "platform/render/camera.h"
#include "platform/testing/world_fixture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace Orra {
namespace {

// Records its own reactions, to check they come before the outside subscribers'.
class Dummy : public MortalObject {
public:
    // The overrides below use this without a null check, so it must be set before Setup or any
    // change of health.
    std::vector<std::string>* trace = nullptr;

protected:
    // Each override notes itself first and then calls the base, which passes the event on to the
    // subscribers. Without the base call the outside entries would be missing from the trace.
    void OnDamage(float v) override {
        trace->push_back("own damage " + std::to_string(static_cast<int>(v)));
        MortalObject::OnDamage(v);
    }
    void OnDie() override {
        trace->push_back("own die");
        MortalObject::OnDie();
    }
    void OnHpChange(float hp) override {
        trace->push_back("own hp " + std::to_string(static_cast<int>(hp)));
        MortalObject::OnHpChange(hp);
    }
};

class HealthTest : public eng::testing::WorldTest {
protected:
    // The order counts: the trace is attached before Setup, which may already report a change,
    // then emptied so that tests start from nothing, and the subscribers join last. Values are cut
    // to whole numbers in the trace, so tests that compare it use whole amounts.
    HealthTest() {
        dummy_ = World().CreateObject("Dummy")->AddComponent<Dummy>();
        dummy_->trace = &trace_;
        dummy_->Setup(3, {1, 0, 2}, eng::Quaternion::Identity());
        trace_.clear();
        subs_.push_back(dummy_->onDie.Subscribe([this] { trace_.push_back("die"); }));
        subs_.push_back(dummy_->onHpChange.Subscribe(
            [this](float hp) { trace_.push_back("hp " + std::to_string(static_cast<int>(hp))); }));
        subs_.push_back(dummy_->onDamage.Subscribe(
            [this](float v) { trace_.push_back("damage " + std::to_string(static_cast<int>(v))); }));
    }

    // The bar hangs under the dummy, where the health base can find it among the children. Its
    // gradient runs from red when empty to green when full.
    HPBar* Bar(bool autoFade) {
        eng::SceneObject* o = World().CreateObject("Bar", &dummy_->Transform());
        auto* bar = o->AddComponent<HPBar>();
        bar->autoFade = autoFade;
        bar->text = World().CreateObject("Text", &o->Transform())->AddComponent<eng::Text>();
        bar->valueImage = World().CreateObject("Fill", &o->Transform())->AddComponent<eng::Image>();
        bar->color = eng::Gradient::FromTwoColors(eng::Color{1, 0, 0, 1}, eng::Color{0, 1, 0, 1});
        return bar;
    }

    Dummy* dummy_ = nullptr;
    std::vector<std::string> trace_;
    // Declared after trace_ and therefore destroyed before it; the subscribed callbacks write into
    // that vector.
    std::vector<eng::Subscription> subs_;
};

TEST_F(HealthTest, SetupPlacesTheObjectAtFullHealth) {
    EXPECT_EQ(dummy_->HP(), MortalObject::kMaxHealth);
    EXPECT_EQ(dummy_->Transform().Position(), (eng::Vector3{1, 0, 2}));
}

// The cases run in turn on one dummy, so the last sets 0 on a health already at 0 and still gets
// both events. Subscribers to the death must expect it more than once, and before the change of
// health is announced.
TEST_F(HealthTest, SetHPClampsAndEveryValueAtZeroRaisesTheDeathAgain) {
    struct Case {
        float set;
        float stored;
        std::vector<std::string> trace;
    };
    const std::vector<Case> cases = {
        {150, 100, {"own hp 100", "hp 100"}},
        {40, 40, {"own hp 40", "hp 40"}},
        {-5, 0, {"own die", "die", "own hp 0", "hp 0"}},
        {0, 0, {"own die", "die", "own hp 0", "hp 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        trace_.clear();
        dummy_->SetHP(c.set);
        EXPECT_EQ(dummy_->HP(), c.stored);
        EXPECT_EQ(trace_, c.trace);
    }
}

// Starting from 100, the hit leaves 70, and healing 50 would make 120 but stops at 100. A heal of
// -20 added as it stands would give 80.
TEST_F(HealthTest, DamageRaisesItsEventBeforeTheLossAndHealStopsAtTheTop) {
    dummy_->Damage(30, eng::Vector3::Zero());
    EXPECT_EQ(trace_, (std::vector<std::string>{"own damage 30", "damage 30", "own hp 70", "hp 70"}));
    dummy_->Heal(50);
    EXPECT_EQ(dummy_->HP(), MortalObject::kMaxHealth);
    dummy_->Heal(-20);
    EXPECT_EQ(dummy_->HP(), MortalObject::kMaxHealth) << "a negative heal is no damage";
}

// No bar is set at first, so the one among the children is found. A health of 42.5 out of 100
// gives the value 0.425, while the text shows the health itself. The colour at that point of the
// gradient is 0.575 red and 0.425 green.
TEST_F(HealthTest, TheBarAmongTheChildrenShowsTheHealthFraction) {
    HPBar* bar = Bar(false);
    dummy_->Damage(57.5f, eng::Vector3::Zero());
    EXPECT_EQ(dummy_->GetHPBar(), bar);
    EXPECT_FLOAT_EQ(bar->value, 0.425f);
    EXPECT_EQ(bar->text->GetText(), "42.5");
    EXPECT_FLOAT_EQ(bar->valueImage->FillAmount(), 0.425f);
    EXPECT_NEAR(bar->valueImage->Color().g, 0.425f, 1e-5f);
    EXPECT_NEAR(bar->valueImage->Color().r, 0.575f, 1e-5f);

    HPBar* other = Bar(false);
    dummy_->SetHPBar(other);
    dummy_->SetHP(90);
    EXPECT_FLOAT_EQ(other->value, 0.9f);
    EXPECT_FLOAT_EQ(bar->value, 0.425f) << "only the set bar follows";
}

// In the restart case the last change comes 2 seconds after the first. The check 2 seconds later
// is then 4 seconds after the first change, when a wait that had not restarted would already have
// hidden the bar. The threshold is half health, and exactly 50 counts as low.
TEST_F(HealthTest, AnAutoFadingBarHidesThreeSecondsAfterItsLastChangeUnlessItIsLow) {
    struct Case {
        const char* name;
        std::vector<float> health; // set one second apart
        bool shownAfter2s;         // after the last change
        bool shownAfter3_1s;
    };
    const std::vector<Case> cases = {
        {"0.8 hides", {80}, true, false},
        {"0.4 stays", {40}, true, true},
        {"a later change restarts the wait", {80, 70, 60}, true, false},
        {"dropping under the threshold stops the fade", {80, 40}, true, true},
        {"at the threshold it stays", {50}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dummy_->SetHP(100);
        HPBar* bar = Bar(true);
        dummy_->SetHPBar(bar);
        for (std::size_t i = 0; i < c.health.size(); ++i) {
            if (i > 0) {
                // 50 steps of 0.02 make the one second between changes, short enough for the bar
                // to be still in view.
                Step(50, 0.02);
                ASSERT_TRUE(bar->Visible());
            }
            dummy_->SetHP(c.health[i]);
        }
        Step(100, 0.02);
        EXPECT_EQ(bar->Visible(), c.shownAfter2s);
        // 55 more steps add 1.1 seconds, which brings the total to 3.1, just past the wait of 3.
        Step(55, 0.02);
        EXPECT_EQ(bar->Visible(), c.shownAfter3_1s);
        World().Destroy(&bar->SceneObject());
        Step();
    }
}

TEST_F(HealthTest, ABarThatLooksAtTheCameraTurnsItsCanvasTheWayTheCameraFaces) {
    eng::SceneObject* eye = World().CreateObject("Main Camera");
    eye->Transform().SetEulerAngles({50, 30, 0});
    eye->AddComponent<eng::Camera>();
    HPBar* bar = Bar(false);
    bar->canvas = bar->SceneObject().AddComponent<eng::Canvas>();
    // Turning the parent shows that the canvas takes the camera's rotation in world space,
    // whatever it inherits. It matches the way the camera faces and is not aimed at the camera's
    // position.
    dummy_->Transform().SetEulerAngles({0, -90, 0});
    Step();
    EXPECT_FALSE(eng::Quaternion::ApproximatelyEqual(bar->canvas->Transform().Rotation(), eye->Transform().Rotation()))
        << "only when asked";
    bar->lookAtCamera = true;
    Step();
    EXPECT_TRUE(eng::Quaternion::ApproximatelyEqual(bar->canvas->Transform().Rotation(), eye->Transform().Rotation()));
}

} // namespace
} // namespace Orra
