// Pose transformers, pose markers and the event timer.

#include <gtest/gtest.h>

#include "platform/testing/world_fixture.h"
#include "widgets/motion_transform.h"

namespace Torvik {
namespace {

using eng::Vector3;

// The tolerance is a parameter because angles read back from a rotation need a wider one than
// positions.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class MotionTransformTest : public eng::testing::WorldTest {};

TEST_F(MotionTransformTest, TheCurveBlendsUnclampedAndAKeylessCurveNeverMoves) {
    eng::AnimationCurve overshoot;
    overshoot.AddKey(0, 0);
    // At half time this curve is at 1.5, so x = 10 × 1.5 = 15, beyond the target. A blend clamped
    // to 0..1 would stop at 10.
    overshoot.AddKey(0.5f, 1.5f);
    overshoot.AddKey(1, 1);
    struct Case {
        const char* name;
        eng::AnimationCurve curve;
        float xAfterHalfASecond;
        float xAtTheEnd;
    };
    // A curve without keys has no length, so the transform ends at once with the object still at
    // 0; it does not jump to the target.
    for (const Case& c : {Case{"linear", eng::AnimationCurve::Linear(0, 0, 1, 1), 5, 10},
                          Case{"overshoot", overshoot, 15, 10}, Case{"keyless", eng::AnimationCurve{}, 0, 0}}) {
        SCOPED_TRACE(c.name);
        eng::SceneObject* o = World().CreateObject("Agent");
        auto* t = o->AddComponent<TransformerAgent>();
        t->StartTransform(eng::Space::Self, c.curve, {10, 0, 0}, eng::Quaternion::Identity(), {2, 2, 2});
        Step(5, 0.1);
        EXPECT_NEAR(o->Transform().LocalPosition().x, c.xAfterHalfASecond, 1e-3f);
        // 1.1 s in total, one step past the last key, so the final pose has been written and the
        // agent has finished.
        Step(6, 0.1);
        EXPECT_NEAR(o->Transform().LocalPosition().x, c.xAtTheEnd, 1e-4f);
        EXPECT_FALSE(t->IsTransforming());
        World().Destroy(o);
        Step();
    }
}

TEST_F(MotionTransformTest, SimpleTransformerPlaysToItsTargetAndReturnsToThePoseItWokeWith) {
    eng::SceneObject* o = World().CreateObject("Door");
    o->Transform().SetLocalPosition({1, 0, 0});
    auto* t = o->AddComponent<SimpleTransformer>();
    t->targetLocalPosition = {1, 3, 0};
    t->targetLocalRotation = {0, 90, 0};
    // On its first frame the transformer has the pose from above, which Return goes back to later,
    // and it disables itself until Play.
    Step();
    EXPECT_FALSE(t->Enabled());
    t->Play();
    // 1.2 s leaves some room after the transform, whose curve and duration are the component's
    // defaults here.
    Step(12, 0.1);
    ExpectNear(o->Transform().LocalPosition(), {1, 3, 0});
    ExpectNear(o->Transform().LocalEulerAngles(), {0, 90, 0}, 1e-2f);
    t->Return();
    Step(12, 0.1);
    // Return leads to the pose the object woke with, {1, 0, 0}, not to the origin.
    ExpectNear(o->Transform().LocalPosition(), {1, 0, 0});
    ExpectNear(o->Transform().LocalScale(), {1, 1, 1});
}

TEST_F(MotionTransformTest, AgentsFindMarkersByNameAndTakeTheirPoseInTheirSpace) {
    eng::SceneObject* holder = World().CreateObject("Holder");
    holder->Transform().SetPosition({0, 10, 0});
    // The holder's offset and scale make the marker's two poses differ: local {1, 0, 0} with scale
    // 1, but world {2, 10, 0} with scale 2.
    holder->Transform().SetLocalScale({2, 2, 2});
    eng::SceneObject* marker = World().CreateObject("Open", &holder->Transform());
    marker->Transform().SetLocalPosition({1, 0, 0});
    auto* state = marker->AddComponent<TransformerState>();
    eng::SceneObject* hidden = World().CreateObject("Hidden");
    hidden->AddComponent<TransformerState>();
    hidden->SetActive(false);
    EXPECT_EQ(TransformerState::FindByName("Open"), state);
    // A marker on an inactive object cannot be found, so agents cannot be sent to it.
    EXPECT_EQ(TransformerState::FindByName("Hidden"), nullptr);

    struct Case {
        eng::Space space;
        Vector3 position; // local position of the agent (a root) at the end
        Vector3 scale;
    };
    // Self takes the marker's local values and World its world values. The agent is a root, so its
    // local pose is its world pose and both cases can be read the same way.
    for (Case c : {Case{eng::Space::Self, {1, 0, 0}, {1, 1, 1}}, Case{eng::Space::World, {2, 10, 0}, {2, 2, 2}}}) {
        SCOPED_TRACE(static_cast<int>(c.space));
        state->space = c.space;
        auto* agent = World().CreateObject("Agent")->AddComponent<TransformerAgent>();
        // A name that no marker has starts nothing; it neither fails nor leaves the agent half
        // started.
        agent->Play("Nowhere");
        EXPECT_FALSE(agent->IsTransforming());
        agent->Play("Open");
        Step(12, 0.1);
        ExpectNear(agent->Transform().LocalPosition(), c.position);
        ExpectNear(agent->Transform().LocalScale(), c.scale);
        World().Destroy(&agent->SceneObject());
        Step();
    }
}

TEST_F(MotionTransformTest, EventTimerFiresAfterTheDelayThenByIntervalOrOnce) {
    struct Case {
        bool repeat;
        int firesInThreeSeconds; // delay 1, interval 0.5
    };
    // Without repeat the event fires once after the delay and the timer disables itself. With
    // repeat three more firings follow within the 3 s, and the timer stays enabled.
    for (Case c : {Case{false, 1}, Case{true, 4}}) {
        SCOPED_TRACE(c.repeat);
        auto* timer = World().CreateObject("Timer")->AddComponent<EventTimer>();
        timer->repeat = c.repeat;
        timer->interval = 0.5f;
        int fired = 0;
        // The callback writes to `fired`, which is declared first and so outlives the subscription
        // in each round of the loop.
        eng::Subscription sub = timer->targetEvent.Subscribe([&] { ++fired; });
        // The checks at 0.9 s and 1.1 s lie on either side of the delay, so rounding in the summed
        // steps cannot change the result.
        Step(9, 0.1);
        EXPECT_EQ(fired, 0);
        Step(2, 0.1);
        EXPECT_EQ(fired, 1);
        Step(19, 0.1);
        EXPECT_EQ(fired, c.firesInThreeSeconds);
        EXPECT_EQ(timer->Enabled(), c.repeat);
        World().Destroy(&timer->SceneObject());
        Step();
    }
}

TEST_F(MotionTransformTest, InstantiatorCopiesTheOriginalAtItsOwnPoseUnderItsParent) {
    eng::SceneObject* original = World().CreateObject("Coin");
    // The original is inactive, so the check of ActiveSelf below proves that the copy is switched
    // on rather than left as it was.
    original->SetActive(false);
    eng::SceneObject* parent = World().CreateObject("Parent");
    eng::SceneObject* spot = World().CreateObject("Spot", &parent->Transform());
    spot->Transform().SetPosition({4, 5, 6});
    auto* inst = spot->AddComponent<Instantiator>();
    inst->original = original;
    inst->instantiateOnStart = true;
    Step();
    // The copy becomes a sibling of the instantiator, not its child: child 0 is the spot and child
    // 1 the copy.
    ASSERT_EQ(parent->Transform().ChildCount(), 2);
    eng::SceneObject& copy = parent->Transform().GetChild(1).SceneObject();
    EXPECT_EQ(copy.Name(), "Coin");
    EXPECT_TRUE(copy.ActiveSelf());
    // The position is that of the instantiator, not that of the original.
    ExpectNear(copy.Transform().Position(), {4, 5, 6});
    inst->original = nullptr;
    EXPECT_EQ(inst->InstantiateObject(), nullptr);
}

} // namespace
} // namespace Torvik
