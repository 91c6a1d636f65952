// Curve-driven move, rotate and scale widgets and their broadcasters.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/render_backend.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/testing/world_fixture.h"
#include "platform/ui/rect_transform.h"
#include "widgets/motion_curves.h"

namespace Torvik {
namespace {

using eng::Vector3;

// With steps of a tenth of a second and slopes such as 10 or 90, the expected values can be worked
// out in the head: a slope of 10 gives 1 unit per step.
constexpr double kDt = 0.1;

// A straight line of `slope` per second from t = 0 to t = 1, then wrapped by `post`.
eng::AnimationCurve Ramp(float slope, eng::WrapMode post = eng::WrapMode::ClampForever) {
    // The keys are (0, 0) and (1, slope). Past t = 1 the post wrap mode decides the value, and the
    // widgets also use it to tell whether the curve has an end.
    eng::AnimationCurve c = eng::AnimationCurve::Linear(0, 0, 1, slope);
    c.postWrapMode = post;
    return c;
}

void ExpectNear(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class MotionCurvesTest : public eng::testing::WorldTest {
protected:
    // Creates an object with one widget and sets everything before the first frame, because that
    // is when an auto-started widget begins to play from its current pose. The curve on x adds 10
    // per second, so after n steps of kDt x is the rest value plus n, up to 10.
    template <class W>
    W* Widget(const char* name, Vector3 localPosition, bool autoStart, std::string tag = {}) {
        eng::SceneObject* o = World().CreateObject(name);
        o->SetTag(std::move(tag));
        o->Transform().SetLocalPosition(localPosition);
        auto* w = o->AddComponent<W>();
        w->autoStart = autoStart;
        w->rangeX = Ramp(10);
        return w;
    }
};

TEST_F(MotionCurvesTest, ClampedCurvesStopAfterTheLastKeyAndSnapBackWhileWrappingOnesGoOn) {
    struct Case {
        eng::WrapMode post;
        bool playingAfterTheEnd;
    };
    // ClampForever and Once have a last key after which nothing changes, so the widget ends there.
    // Loop and PingPong never run out, so it must go on.
    for (Case c : {Case{eng::WrapMode::ClampForever, false}, Case{eng::WrapMode::Once, false},
                   Case{eng::WrapMode::Loop, true}, Case{eng::WrapMode::PingPong, true}}) {
        SCOPED_TRACE(static_cast<int>(c.post));
        auto* w = Widget<AutoMoveAlways>("Mover", {1, 2, 3}, true);
        w->rangeX = Ramp(10, c.post);
        // 0.5 s × 10 per second = 5 on top of the rest x of 1, so 6; y and z have no curve and
        // keep their rest values.
        Step(5, kDt);
        EXPECT_TRUE(w->IsPlaying());
        ExpectNear(w->Transform().LocalPosition(), {6, 2, 3});
        Step(7, kDt); // 1.2 s: past the last key
        EXPECT_EQ(w->IsPlaying(), c.playingAfterTheEnd);
        // Ending by itself leaves the widget as Stop does: disabled, timer at 0 and the target
        // back on its rest pose, not held at the last key's x = 11.
        if (!c.playingAfterTheEnd) {
            EXPECT_FALSE(w->Enabled());
            EXPECT_FLOAT_EQ(w->timer, 0.0f);
            ExpectNear(w->Transform().LocalPosition(), {1, 2, 3});
        }
        // The mover is destroyed and a frame is run before the next case, so that one case's
        // widget does not run on into the next.
        World().Destroy(&w->SceneObject());
        Step();
    }
}

TEST_F(MotionCurvesTest, TaggedPlayAllReachesOnlyTheTagAndRewindsWithoutRecapturingTheRestPose) {
    auto* playing = Widget<AutoMoveAlways>("Playing", {1, 0, 0}, true, "wave");
    auto* idle = Widget<AutoMoveAlways>("Idle", {2, 0, 0}, false, "wave");
    auto* other = Widget<AutoMoveAlways>("Other", {3, 0, 0}, false, "other");
    auto* broadcaster = World().CreateObject("Broadcaster")->AddComponent<AutoMoveBroadcaster>();
    broadcaster->targetTag = "wave";
    Step(3, kDt);
    // Rest 1 plus 3 steps of 1. The displacement matters below: it is what a second capture of the
    // rest pose would wrongly pick up.
    ExpectNear(playing->Transform().LocalPosition(), {4, 0, 0});
    // A widget without autoStart disables itself on its first frame, so the broadcaster has to
    // find disabled widgets as well.
    EXPECT_FALSE(idle->Enabled());

    broadcaster->PlayAll(true);
    // The rewind happens inside the PlayAll call, before another frame runs.
    EXPECT_FLOAT_EQ(playing->timer, 0.0f);
    EXPECT_TRUE(idle->IsPlaying());
    EXPECT_FALSE(other->IsPlaying());
    Step(1, kDt);
    // Rest + curve, not the displaced pose + curve.
    ExpectNear(playing->Transform().LocalPosition(), {2, 0, 0});
    ExpectNear(idle->Transform().LocalPosition(), {3, 0, 0});
    // This x equals the one above by coincidence: `idle` moved from 2 to 3, while `other` never
    // left 3.
    ExpectNear(other->Transform().LocalPosition(), {3, 0, 0});

    broadcaster->StopAll();
    // Stop writes the rest pose back during the call, so no frame is needed before the check.
    ExpectNear(playing->Transform().LocalPosition(), {1, 0, 0});
    ExpectNear(idle->Transform().LocalPosition(), {2, 0, 0});
    EXPECT_FALSE(playing->IsPlaying());
}

// Three widgets share one transform, each writing a different property of it, so each has to keep
// and restore its own rest value without disturbing the other two.
TEST_F(MotionCurvesTest, ASecondPlayWhilePlayingKeepsTheRestValueOfEveryKind) {
    eng::SceneObject* o = World().CreateObject("Object");
    o->Transform().SetLocalPosition({1, 1, 1});
    o->Transform().SetLocalEulerAngles({0, 30, 0});
    o->Transform().SetLocalScale({2, 2, 2});
    auto* move = o->AddComponent<AutoMoveAlways>();
    auto* rotate = o->AddComponent<AutoRotateAlways>();
    auto* scale = o->AddComponent<AutoScaleAlways>();
    move->rangeX = Ramp(10);
    rotate->rangeY = Ramp(90);
    scale->rangeZ = Ramp(1);
    Step(4, kDt);
    // By now x is 1 + 4 = 5. A Play that captured the pose again would make the later Stop return
    // to 5 and not to 1. Both values of the argument are tried, false on two widgets and true on
    // the third.
    move->Play(false);
    rotate->Play(false);
    scale->Play(true);
    Step(2, kDt);
    move->Stop();
    rotate->Stop();
    scale->Stop();
    ExpectNear(o->Transform().LocalPosition(), {1, 1, 1});
    ExpectNear(o->Transform().LocalEulerAngles(), {0, 30, 0});
    ExpectNear(o->Transform().LocalScale(), {2, 2, 2});
}

TEST_F(MotionCurvesTest, StopOnAWidgetThatNeverPlayedLeavesItsTargetAlone) {
    auto* w = Widget<AutoMoveAlways>("Mover", {1, 2, 3}, false);
    Step();
    // Overwriting the stored position makes a wrong restore visible: a Stop that did not check for
    // an earlier Play would send the object to {9, 9, 9}.
    w->initialPosition = {9, 9, 9}; // whatever it holds is not a rest pose yet
    w->Stop();
    ExpectNear(w->Transform().LocalPosition(), {1, 2, 3});
}

// No frame runs between creation and Play. The first frame normally disables a widget whose
// autoStart is false, and that must not cancel a Play that came before it.
TEST_F(MotionCurvesTest, ABroadcastOrPlayInTheCreationFrameIsNotLostOnTheFirstFrame) {
    auto* byBroadcast = Widget<AutoMoveAlways>("ByBroadcast", {0, 0, 0}, false, "now");
    auto* byCode = Widget<AutoMoveAlways>("ByCode", {0, 0, 0}, false);
    auto* broadcaster = World().CreateObject("Broadcaster")->AddComponent<AutoMoveBroadcaster>();
    broadcaster->targetTag = "now";
    broadcaster->PlayAll(true);
    byCode->Play(true);
    Step(2, kDt);
    EXPECT_TRUE(byBroadcast->IsPlaying());
    EXPECT_TRUE(byCode->IsPlaying());
    // Two steps of 1 each: the very first frame already moves the widget, so the early Play costs
    // no time.
    ExpectNear(byCode->Transform().LocalPosition(), {2, 0, 0});
}

TEST_F(MotionCurvesTest, RotationIsAbsoluteOrAdditiveAndOnlyTheAbsoluteOneIsRestored) {
    struct Case {
        bool additive;
        float yawAfterHalfASecond; // degrees
        float yawAfterStop;
    };
    // Additive turns by curve(timer) × dt each step: 0.1 × (9 + 18 + 27 + 36 + 45) = 13.5 degrees.
    for (Case c : {Case{false, 45, 30}, Case{true, 30 + 13.5f, 30 + 13.5f}}) {
        SCOPED_TRACE(c.additive);
        eng::SceneObject* o = World().CreateObject("Turner");
        o->Transform().SetLocalEulerAngles({0, 30, 0});
        auto* w = o->AddComponent<AutoRotateAlways>();
        w->additive = c.additive;
        w->rangeY = Ramp(90);
        Step(5, kDt);
        // The tolerance is wider than for positions, because reading Euler angles back from a
        // rotation loses some precision.
        EXPECT_NEAR(o->Transform().LocalEulerAngles().y, c.yawAfterHalfASecond, 1e-2f);
        w->Stop();
        EXPECT_NEAR(o->Transform().LocalEulerAngles().y, c.yawAfterStop, 1e-2f);
        World().Destroy(o);
        Step();
    }
}

// The UI mover works on the anchored position, not the transform's local position, yet the same
// broadcaster drives it. No tag is set on either side, so the broadcast is not narrowed.
TEST_F(MotionCurvesTest, TheMoveBroadcasterAlsoMovesAndRestoresUiMovers) {
    eng::SceneObject* o = World().CreateObject("Label");
    auto* rect = o->AddComponent<eng::RectTransform>();
    rect->SetAnchoredPosition({5, 5});
    auto* ui = o->AddComponent<UiAutoMove>();
    ui->autoStart = false;
    ui->rangeY = Ramp(100, eng::WrapMode::ClampForever);
    auto* broadcaster = World().CreateObject("Broadcaster")->AddComponent<AutoMoveBroadcaster>();
    Step();
    broadcaster->PlayAll(true);
    Step(20, kDt); // 2 s: the UI mover never ends by itself
    EXPECT_TRUE(ui->IsPlaying());
    // The curve is clamped at 100 after 1 s, so 5 + 100 = 105 holds from then on. Unlike
    // AutoMoveAlways, the UI mover stays there until it is stopped.
    EXPECT_NEAR(rect->AnchoredPosition().y, 105.0f, 1e-3f);
    broadcaster->StopAll();
    EXPECT_NEAR(rect->AnchoredPosition().y, 5.0f, 1e-4f);
}

// A renderer in front of both cameras (or behind them), drawn by the null back end.
class OnViewTest : public eng::testing::WorldTest {
protected:
    // The system is built on backend_, so backend_ must be declared before it: members are
    // constructed in order of declaration and destroyed in reverse.
    OnViewTest() : system_(std::make_unique<eng::RenderSystem>(backend_)) { system_->Attach(World()); }
    // The world belongs to the base fixture and outlives system_, so the system has to be taken
    // out before its owner frees it.
    ~OnViewTest() override { World().RemoveSystem(system_.get()); }
    void AddCamera(Vector3 position) {
        eng::SceneObject* o = World().CreateObject("Camera");
        o->Transform().SetPosition(position);
        // Each camera looks at the origin, where the visible cube stands. With the cameras at z =
        // -10, a cube at z = -100 is behind them.
        o->Transform().LookAt(Vector3::Zero());
        o->AddComponent<eng::Camera>();
    }
    eng::SceneObject* AddCube(Vector3 position) {
        eng::SceneObject* o = World().CreateObject("Cube");
        o->Transform().SetPosition(position);
        o->AddComponent<eng::MeshFilter>()->SetPrimitive(eng::PrimitiveType::Cube);
        o->AddComponent<eng::MeshRenderer>()->SetSharedMaterial(std::make_shared<eng::Material>());
        return o;
    }

private:
    eng::NullRenderBackend backend_{{540, 960}};
    std::unique_ptr<eng::RenderSystem> system_;
};

// The widget advances when a camera draws its object, not once per frame, so the timer counts
// draws.
TEST_F(OnViewTest, StepsOncePerCameraThatDrawsTheObject) {
    struct Case {
        int cameras;
        Vector3 cube;
        float timerAfterThreeFrames;
    };
    // Three frames of 0.1 s give 0.3 for one camera and 0.6 for two. The cube behind both cameras
    // is not drawn, so its timer never leaves 0.
    for (Case c : {Case{1, {0, 0, 0}, 0.3f}, Case{2, {0, 0, 0}, 0.6f}, Case{2, {0, 0, -100}, 0.0f}}) {
        SCOPED_TRACE(c.cameras);
        for (int i = 0; i < c.cameras; ++i) {
            AddCamera({static_cast<float>(i), 0, -10});
        }
        eng::SceneObject* cube = AddCube(c.cube);
        auto* w = cube->AddComponent<AutoScaleOnView>();
        w->rangeX = Ramp(1, eng::WrapMode::Loop);
        Step(3, kDt);
        EXPECT_NEAR(w->timer, c.timerAfterThreeFrames, 1e-4f);
        // The cameras must go before the next case. If they stayed, the second case would draw
        // with three of them and end at 0.9, not 0.6.
        for (eng::Camera* cam : World().FindObjectsOfType<eng::Camera>()) {
            World().Destroy(&cam->SceneObject());
        }
        World().Destroy(cube);
        Step();
    }
}

} // namespace
} // namespace Torvik
