#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "tests/platform/physics/physics_test_support.h"

namespace eng::physics_test {
namespace {

using Steps = std::vector<int>;

Steps Range(int first, int last) {
    Steps s;
    for (int i = first; i <= last; ++i) {
        s.push_back(i);
    }
    return s;
}

class TriggerEvents : public PhysicsTest {
protected:
    TriggerEvents() : PhysicsTest(NoGravity()) {}

    // A unit trigger box at the origin, spanning x in [-0.5, 0.5].
    SceneObject* Zone() {
        SceneObject* zone = Box("zone", Vector3::Zero(), Vector3::One(), true);
        Record(zone);
        return zone;
    }
    // A ball of radius 0.5 at x = -2.05 moving +x at 5 m/s (0.1 m per 0.02 s step): its surface reaches
    // the zone after step 11 (centre -0.95) and leaves it after step 31 (centre 1.05).
    SceneObject* MovingBall(bool trigger, bool kinematic) {
        SceneObject* ball = Sphere("ball", {-2.05f, 0, 0}, 0.5f, trigger);
        Rigidbody* body = Body(ball, 1.0f, kinematic);
        if (!kinematic) {
            body->SetVelocity({5, 0, 0});
        }
        Record(ball);
        return ball;
    }
};

TEST_F(TriggerEvents, BodyCrossingATriggerRaisesEnterStayAndExitOnTheExactSteps) {
    Zone();
    MovingBall(false, false);
    StepPhysics(40);
    EXPECT_EQ(log_.Steps("enter", "zone", "ball"), Steps{11});
    EXPECT_EQ(log_.Steps("stay", "zone", "ball"), Range(12, 30));
    EXPECT_EQ(log_.Steps("exit", "zone", "ball"), Steps{31});
    // The body's object hears the same events about the zone.
    EXPECT_EQ(log_.Steps("enter", "ball", "zone"), Steps{11});
    EXPECT_EQ(log_.Steps("exit", "ball", "zone"), Steps{31});
    EXPECT_EQ(log_.Count("collisionEnter"), 0u);
}

TEST_F(TriggerEvents, TriggerCrossingATriggerRaisesTheSameSequence) {
    Zone();
    SceneObject* ball = MovingBall(true, true);
    for (int i = 1; i <= 40; ++i) {
        ball->Transform().SetPosition({-2.05f + 0.1f * static_cast<float>(i), 0, 0});
        StepPhysics();
    }
    EXPECT_EQ(log_.Steps("enter", "zone", "ball"), Steps{11});
    EXPECT_EQ(log_.Steps("stay", "zone", "ball"), Range(12, 30));
    EXPECT_EQ(log_.Steps("exit", "zone", "ball"), Steps{31});
    EXPECT_EQ(log_.Steps("enter", "ball", "zone"), Steps{11});
}

TEST_F(TriggerEvents, StayKeepsFiringForABodyRestingInside) {
    Zone();
    SceneObject* coin = Sphere("coin", Vector3::Zero(), 0.1f);
    Body(coin);
    StepPhysics(200); // long past the point where Bullet puts the body to sleep
    EXPECT_TRUE(coin->GetComponent<Rigidbody>()->IsSleeping());
    EXPECT_EQ(log_.Steps("enter", "zone", "coin"), Steps{1});
    EXPECT_EQ(log_.Steps("stay", "zone", "coin"), Range(2, 200));
}

TEST_F(TriggerEvents, RemovingAColliderInsideAVolumeRaisesNoExit) {
    struct Case {
        const char* name;
        void (*remove)(SceneObject* ball);
    };
    const Case cases[] = {
        {"disable collider", [](SceneObject* b) { b->GetComponent<Collider>()->SetEnabled(false); }},
        {"deactivate object", [](SceneObject* b) { b->SetActive(false); }},
        {"destroy collider", [](SceneObject* b) { Destroy(b->GetComponent<Collider>()); }},
        {"destroy object", [](SceneObject* b) { Destroy(b); }},
        {"remove body", [](SceneObject* b) { Destroy(b->GetComponent<Rigidbody>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.events.clear();
        SceneObject* zone = Zone();
        SceneObject* ball = Sphere("ball", Vector3::Zero(), 0.2f);
        Body(ball);
        StepPhysics(3);
        ASSERT_EQ(log_.Steps("enter", "zone", "ball").size(), 1u);
        Ref<SceneObject> ballRef = ball;
        c.remove(ball);
        StepPhysics(5);
        EXPECT_EQ(log_.Count("exit"), 0u);
        Destroy(zone);
        if (ballRef) {
            Destroy(ballRef.Get());
        }
        StepPhysics();
    }
}

TEST_F(TriggerEvents, ReenablingAColliderInsideRaisesEnterAgain) {
    Zone();
    SceneObject* ball = Sphere("ball", Vector3::Zero(), 0.2f);
    Body(ball);
    StepPhysics(2);
    ball->GetComponent<Collider>()->SetEnabled(false);
    StepPhysics(2);
    ball->GetComponent<Collider>()->SetEnabled(true);
    StepPhysics(2);
    EXPECT_EQ(log_.Steps("enter", "zone", "ball"), (Steps{1, 5}));
    EXPECT_EQ(log_.Steps("stay", "zone", "ball"), (Steps{2, 6}));
    EXPECT_EQ(log_.Count("exit"), 0u);
}

// A pooled object comes back: deactivated, changed while inactive, then activated again inside a zone.
TEST_F(TriggerEvents, AnObjectActivatedAgainInsideAZoneEntersItAfresh) {
    struct Case {
        const char* name;
        Vector3 start;
        int stepsBefore; // 200: long enough for the body to fall asleep first
        bool ghost;      // on a layer the zone ignores until it is changed while inactive
        void (*whileInactive)(SceneObject* ball);
    };
    const auto none = [](SceneObject*) {};
    const auto toZone = [](SceneObject* b) { b->Transform().SetPosition(Vector3::Zero()); };
    const Case cases[] = {
        {"left where it was", Vector3::Zero(), 3, false, none},
        {"asleep first", Vector3::Zero(), 200, false, none},
        {"moved away and back", Vector3::Zero(), 3, false,
         [](SceneObject* b) {
             b->Transform().SetPosition({5, 0, 0});
             b->Transform().SetPosition(Vector3::Zero());
         }},
        {"moved in from far away", {5, 0, 0}, 3, false, toZone},
        {"layer changed", Vector3::Zero(), 3, true, [](SceneObject* b) { b->SetLayer(Layers::Default); }},
    };
    ASSERT_TRUE(Layers::SetName(9, "Ghost"));
    ASSERT_TRUE(Physics().LoadCollisionMatrix(R"({"ignore": [["Ghost", "Default"]]})"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.events.clear();
        SceneObject* zone = Zone();
        SceneObject* ball = Sphere("ball", c.start, 0.2f);
        Body(ball);
        if (c.ghost) {
            ball->SetLayer(9);
        }
        StepPhysics(c.stepsBefore);
        const std::size_t before = log_.Steps("enter", "zone", "ball").size();
        ball->SetActive(false);
        StepPhysics(2);
        c.whileInactive(ball);
        ball->SetActive(true);
        StepPhysics(3);
        EXPECT_EQ(log_.Steps("enter", "zone", "ball").size(), before + 1);
        EXPECT_FALSE(log_.Steps("stay", "zone", "ball").empty());
        Destroy(zone);
        Destroy(ball);
        StepPhysics();
    }
}

// Disables the collider of `victim` when its object hears that `when` entered.
class DisableOnEnter final : public Component {
public:
    DisableOnEnter(std::string when, eng::SceneObject* victim) : when_(std::move(when)), victim_(victim) {}
    void OnTriggerEnter(Collider& other) override {
        if (other.Name() == when_) {
            victim_->GetComponent<Collider>()->SetEnabled(false);
        }
    }

private:
    std::string when_;
    eng::SceneObject* victim_;
};

TEST_F(TriggerEvents, ACallbackRemovingAColliderSilencesItsPairAndLeavesTheOthersTheirOwnEvents) {
    SceneObject* zone = Zone();
    SceneObject* balls[3] = {Sphere("first", {-0.2f, 0, 0}, 0.1f), Sphere("second", Vector3::Zero(), 0.1f),
                             Sphere("third", {0.2f, 0, 0}, 0.1f)};
    for (SceneObject* b : balls) {
        Body(b);
    }
    // The three enters go out in creation order on step 1: the first one takes out the second ball.
    zone->AddComponent<DisableOnEnter>("first", balls[1]);
    StepPhysics(3);
    EXPECT_EQ(log_.Steps("enter", "zone", "first"), Steps{1});
    EXPECT_TRUE(log_.Steps("enter", "zone", "second").empty());
    EXPECT_EQ(log_.Steps("enter", "zone", "third"), Steps{1});
    EXPECT_EQ(log_.Steps("stay", "zone", "first"), (Steps{2, 3}));
    EXPECT_EQ(log_.Steps("stay", "zone", "third"), (Steps{2, 3}));
    EXPECT_EQ(log_.Count("exit"), 0u);
    // Enabled again inside the zone: a fresh enter.
    balls[1]->GetComponent<Collider>()->SetEnabled(true);
    StepPhysics();
    EXPECT_EQ(log_.Steps("enter", "zone", "second"), Steps{4});
    EXPECT_EQ(log_.Count("exit"), 0u);
}

TEST_F(TriggerEvents, ALayerPairExcludedByTheMatrixRaisesNothing) {
    ASSERT_TRUE(Layers::SetName(9, "Ghost"));
    ASSERT_TRUE(Physics().LoadCollisionMatrix(R"({"ignore": [["Ghost", "Default"]]})"));
    Zone();
    SceneObject* ball = MovingBall(false, false);
    ball->SetLayer(9);
    StepPhysics(40);
    EXPECT_TRUE(log_.events.empty());
}

TEST_F(TriggerEvents, ChangingTheLayerAtRunTimeAppliesToTheNextStep) {
    ASSERT_TRUE(Layers::SetName(9, "Ghost"));
    ASSERT_TRUE(Physics().LoadCollisionMatrix(R"({"ignore": [["Ghost", "Default"]]})"));
    Zone();
    SceneObject* ball = Sphere("ball", Vector3::Zero(), 0.2f);
    Body(ball);
    ball->SetLayer(9);
    StepPhysics(2);
    EXPECT_TRUE(log_.events.empty());
    ball->SetLayer(Layers::Default);
    StepPhysics();
    EXPECT_EQ(log_.Steps("enter", "zone", "ball"), Steps{3});
}

TEST_F(TriggerEvents, StaticGeometryInsideATriggerRaisesNothingButTwoTriggersDo) {
    Zone();
    Box("floor", Vector3::Zero(), {4, 0.2f, 4});
    SceneObject* other = Box("volume", {0.4f, 0, 0}, Vector3::One(), true);
    Record(other);
    StepPhysics(2);
    EXPECT_TRUE(log_.Steps("enter", "zone", "floor").empty());
    EXPECT_EQ(log_.Steps("enter", "zone", "volume"), Steps{1});
    EXPECT_EQ(log_.Steps("enter", "volume", "zone"), Steps{1});
}

TEST_F(TriggerEvents, TriggersOfABodyIgnoreTheBodysOwnColliders) {
    SceneObject* robot = Sphere("robot", Vector3::Zero(), 0.5f);
    Body(robot, 1.0f, true);
    SceneObject* blade = Box("blade", {0.5f, 0, 0}, Vector3::One(), true);
    blade->Transform().SetParent(&robot->Transform());
    Record(blade);
    SceneObject* enemy = Sphere("enemy", {1.0f, 0, 0}, 0.3f);
    StepPhysics(2);
    EXPECT_TRUE(log_.Steps("enter", "blade", "robot").empty());
    EXPECT_EQ(log_.Steps("enter", "blade", "enemy"), Steps{1});
    // The trigger moves with its body.
    robot->Transform().SetPosition({-5, 0, 0});
    StepPhysics();
    EXPECT_EQ(log_.Steps("exit", "blade", "enemy"), Steps{3});
    (void)enemy;
}

TEST_F(TriggerEvents, SolidContactsRaiseCollisionEnterAndExit) {
    SceneObject* wall = Box("wall", {1.0f, 0, 0}, {0.2f, 4, 4});
    Record(wall);
    SceneObject* ball = Sphere("ball", Vector3::Zero(), 0.5f);
    Body(ball)->SetVelocity({2, 0, 0});
    Record(ball);
    StepPhysics(30);
    ASSERT_EQ(log_.Steps("collisionEnter", "ball", "wall").size(), 1u);
    ASSERT_EQ(log_.Steps("collisionEnter", "wall", "ball").size(), 1u);
    const int hit = log_.Steps("collisionEnter", "ball", "wall")[0];
    EXPECT_GE(hit, 9); // the surface reaches the wall after 0.4 m, 10 steps at 2 m/s
    EXPECT_LE(hit, 11);
    // It bounced off (restitution 0 still separates after the push) or rests: pull it away.
    ball->GetComponent<Rigidbody>()->SetVelocity({-3, 0, 0});
    StepPhysics(10);
    EXPECT_EQ(log_.Steps("collisionExit", "ball", "wall").size(), 1u);
}

TEST_F(TriggerEvents, AnExceptionInOneCallbackDoesNotStopTheOthers) {
    struct Thrower final : Component {
        void OnTriggerEnter(Collider&) override { throw std::runtime_error("boom"); }
    };
    SceneObject* zone = Box("zone", Vector3::Zero(), Vector3::One(), true);
    zone->AddComponent<Thrower>();
    Record(zone);
    SceneObject* ball = Sphere("ball", Vector3::Zero(), 0.2f);
    Body(ball);
    StepPhysics();
    EXPECT_EQ(log_.Steps("enter", "zone", "ball"), Steps{1});
}

} // namespace
} // namespace eng::physics_test
