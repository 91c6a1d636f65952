#include <algorithm>

#include <gtest/gtest.h>

#include "tests/platform/physics/physics_test_support.h"

namespace eng::physics_test {
namespace {

class Bodies : public PhysicsTest {
protected:
    Bodies() : PhysicsTest(NoGravity()) {}
    Rigidbody* FreeBall(Vector3 position, float mass) { return Body(Sphere("ball", position, 0.5f), mass); }
};

class FallingBodies : public PhysicsTest {};

TEST_F(Bodies, ForceModesGiveTheVelocityChangeTheirDefinitionsSay) {
    const float dt = FixedDt();
    struct Case {
        ForceMode mode;
        const char* name;
        float (*dv)(float force, float mass, float dt);
    };
    const Case cases[] = {
        {ForceMode::Force, "force", [](float f, float m, float t) { return f / m * t; }},
        {ForceMode::Acceleration, "acceleration", [](float f, float, float t) { return f * t; }},
        {ForceMode::Impulse, "impulse", [](float f, float m, float) { return f / m; }},
        {ForceMode::VelocityChange, "velocity change", [](float f, float, float) { return f; }},
    };
    for (const Case& c : cases) {
        for (float mass : {1.0f, 4.0f}) {
            SCOPED_TRACE(std::string(c.name) + ", mass " + std::to_string(mass));
            Rigidbody* body = FreeBall(Vector3::Zero(), mass);
            body->AddForce({12, 0, 0}, c.mode);
            StepPhysics();
            EXPECT_NEAR(body->Velocity().x, c.dv(12, mass, dt), 1e-4f);
            EXPECT_NEAR(body->Velocity().y, 0, 1e-6f);
            // Forces last one step only.
            StepPhysics();
            EXPECT_NEAR(body->Velocity().x, c.dv(12, mass, dt), 1e-4f);
            Destroy(&body->SceneObject());
            StepPhysics();
        }
    }
}

TEST_F(Bodies, ExplosionForceFallsOffLinearlyToItsRadius) {
    const float dt = FixedDt();
    const float force = 100, radius = 4, mass = 2;
    struct Case {
        float distance;
        Vector3 direction;
        float share; // of the full force
    };
    const Case cases[] = {
        {0, Vector3::Up(), 1.0f}, // at the centre the body is thrown upwards
        {2, Vector3::Right(), 0.5f},
        {4, Vector3::Right(), 0.0f},
        {5, Vector3::Right(), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("distance " + std::to_string(c.distance));
        Rigidbody* body = FreeBall({c.distance, 0, 0}, mass);
        body->AddExplosionForce(force, Vector3::Zero(), radius);
        StepPhysics();
        const Vector3 expected = c.direction * (force * c.share / mass * dt);
        EXPECT_NEAR(body->Velocity().x, expected.x, 1e-4f);
        EXPECT_NEAR(body->Velocity().y, expected.y, 1e-4f);
        Destroy(&body->SceneObject());
        StepPhysics();
    }
}

TEST_F(Bodies, DragSlowsByItsFactorPerStep) {
    Rigidbody* body = FreeBall(Vector3::Zero(), 1);
    body->SetDrag(5);
    body->SetVelocity({10, 0, 0});
    StepPhysics();
    EXPECT_NEAR(body->Velocity().x, 10 * (1 - FixedDt() * 5), 1e-3f);
}

TEST_F(Bodies, ConstraintsFreezeTheirAxes) {
    Rigidbody* body = FreeBall(Vector3::Zero(), 1);
    body->SetConstraints(kFreezePositionY | kFreezeRotation);
    body->AddForce({0, 100, 100}, ForceMode::VelocityChange);
    body->AddTorque({5, 5, 5}, ForceMode::VelocityChange);
    StepPhysics(5);
    EXPECT_EQ(body->Transform().Position().y, 0);
    EXPECT_GT(body->Transform().Position().z, 1);
    EXPECT_TRUE(Quaternion::ApproximatelyEqual(body->Transform().Rotation(), Quaternion::Identity()));
}

TEST_F(Bodies, NodesFollowBodiesAndCodeTeleportsThem) {
    Rigidbody* body = FreeBall(Vector3::Zero(), 1);
    body->SetVelocity({1, 0, 0});
    StepPhysics(10);
    EXPECT_NEAR(body->Transform().Position().x, 10 * FixedDt(), 1e-4f);
    body->Transform().SetPosition({0, 0, 5});
    StepPhysics();
    EXPECT_NEAR(body->Transform().Position().z, 5, 1e-5f);
    EXPECT_NEAR(body->Transform().Position().x, FixedDt(), 1e-4f) << "a teleport keeps the velocity";
}

TEST_F(Bodies, AKinematicBodyMovedByCodePushesADynamicOne) {
    SceneObject* pusher = Box("pusher", {-1, 0, 0}, Vector3::One());
    Body(pusher, 1, true);
    Rigidbody* ball = FreeBall({0.05f, 0, 0}, 1);
    for (int i = 1; i <= 20; ++i) {
        pusher->Transform().SetPosition({-1 + 0.04f * static_cast<float>(i), 0, 0}); // 2 m/s
        StepPhysics();
    }
    EXPECT_GT(ball->Transform().Position().x, 0.3f);
    EXPECT_GT(ball->Velocity().x, 1.0f);
    EXPECT_EQ(pusher->GetComponent<Rigidbody>()->Velocity().y, 0);
}

TEST_F(FallingBodies, AKinematicSwitchMidFlightStopsAndRestartsTheFall) {
    Rigidbody* body = Body(Sphere("ball", {0, 10, 0}), 1);
    StepPhysics(10);
    ASSERT_LT(body->Velocity().y, -1);
    body->SetIsKinematic(true);
    const Vector3 held = body->Transform().Position();
    StepPhysics(10);
    EXPECT_EQ(body->Transform().Position(), held);
    EXPECT_EQ(body->Velocity(), Vector3::Zero());
    body->SetIsKinematic(false);
    StepPhysics();
    EXPECT_NEAR(body->Velocity().y, -9.81f * FixedDt(), 1e-4f) << "the fall restarts from rest";
    EXPECT_LT(body->Transform().Position().y, held.y);
}

TEST_F(FallingBodies, GravityCanBeSwitchedOffPerBody) {
    Rigidbody* floating = Body(Sphere("balloon", {0, 10, 0}), 1);
    floating->SetUseGravity(false);
    Rigidbody* falling = Body(Sphere("stone", {3, 10, 0}), 1);
    StepPhysics(10);
    EXPECT_EQ(floating->Transform().Position().y, 10);
    EXPECT_LT(falling->Transform().Position().y, 9.9f);
}

TEST_F(FallingBodies, ABodyComesToRestOnTheFloorAndSleeps) {
    Box("floor", {0, -0.5f, 0}, {10, 1, 10});
    Rigidbody* body = Body(Sphere("ball", {0, 2, 0}), 1);
    StepPhysics(250);
    EXPECT_NEAR(body->Transform().Position().y, 0.5f, 0.02f);
    EXPECT_TRUE(body->IsSleeping());
    body->AddForce({0, 500, 0});
    EXPECT_FALSE(body->IsSleeping());
    StepPhysics();
    EXPECT_GT(body->Velocity().y, 1);
}

TEST_F(FallingBodies, BouncinessDecidesHowHighABallComesBack) {
    struct Case {
        float bounciness;
        float minPeak, maxPeak; // metres above the floor, from a drop of 2 m
    };
    const Case cases[] = {{0.0f, 0.0f, 0.6f}, {0.9f, 1.0f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bounciness);
        SceneObject* floor = Box("floor", {0, -0.5f, 0}, {10, 1, 10});
        floor->GetComponent<Collider>()->SetMaterial({0.6f, c.bounciness});
        SceneObject* ball = Sphere("ball", {0, 2.5f, 0});
        ball->GetComponent<Collider>()->SetMaterial({0.6f, c.bounciness});
        Body(ball);
        StepPhysics(40); // lands after about 0.64 s
        float peak = 0;
        for (int i = 0; i < 60; ++i) {
            StepPhysics();
            peak = std::max(peak, ball->Transform().Position().y - 0.5f);
        }
        EXPECT_GE(peak, c.minPeak);
        EXPECT_LE(peak, c.maxPeak);
        Destroy(floor);
        Destroy(ball);
        StepPhysics();
    }
}

TEST_F(FallingBodies, RemovingTheBodyLeavesAStaticCollider) {
    Box("floor", {0, -0.5f, 0}, {10, 1, 10});
    SceneObject* key = Sphere("key", {0, 3, 0});
    Body(key);
    StepPhysics(5);
    Destroy(key->GetComponent<Rigidbody>());
    StepPhysics();
    const float y = key->Transform().Position().y;
    StepPhysics(10);
    EXPECT_EQ(key->Transform().Position().y, y);
    RaycastHit hit;
    ASSERT_TRUE(Physics().Raycast(Ray({0, 10, 0}, Vector3::Down()), hit));
    EXPECT_EQ(hit.collider->Name(), "key");
    EXPECT_EQ(hit.Rigidbody(), nullptr);
}

TEST_F(FallingBodies, SwitchingTheFloorToATriggerLetsBodiesFallThrough) {
    SceneObject* floor = Box("floor", {0, -0.5f, 0}, {10, 1, 10});
    Rigidbody* body = Body(Sphere("ball", {0, 0.5f, 0}), 1);
    StepPhysics(20);
    EXPECT_NEAR(body->Transform().Position().y, 0.5f, 0.02f);
    floor->GetComponent<Collider>()->SetIsTrigger(true);
    StepPhysics(20);
    EXPECT_LT(body->Transform().Position().y, 0);
}

TEST_F(FallingBodies, ChildCollidersMoveWithTheirBody) {
    SceneObject* robot = Make("robot", {0, 5, 0});
    Rigidbody* body = Body(robot, 1);
    SceneObject* shell = Box("shell", {2, 5, 0}, Vector3::One());
    shell->Transform().SetParent(&robot->Transform());
    StepPhysics(10);
    const float y = robot->Transform().Position().y;
    EXPECT_LT(y, 5);
    EXPECT_NEAR(shell->Transform().Position().y, y, 1e-4f);
    RaycastHit hit;
    ASSERT_TRUE(Physics().Raycast(Ray({2, 10, 0}, Vector3::Down()), hit));
    EXPECT_EQ(hit.collider->Name(), "shell");
    EXPECT_EQ(hit.Rigidbody(), body);
}

// Same scene, same order, same steps: bit-identical poses.
std::vector<Vector3> RunPile() {
    eng::testing::HeadlessWorld headless;
    PhysicsWorld physics(headless.World());
    SceneObject* floor = headless.World().CreateObject("floor");
    floor->Transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>(BoxCollider::Settings{{20, 1, 20}});
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 30; ++i) {
        SceneObject* o = headless.World().CreateObject("crate");
        o->Transform().SetPosition({0.3f * static_cast<float>(i % 3), 1.0f + 1.1f * static_cast<float>(i), 0.2f});
        o->Transform().SetEulerAngles({0, 17.0f * static_cast<float>(i), 5});
        o->AddComponent<BoxCollider>(BoxCollider::Settings{{1, 1, 1}});
        bodies.push_back(o->AddComponent<Rigidbody>());
    }
    for (int i = 0; i < 150; ++i) {
        headless.Step(1, 0.02);
    }
    std::vector<Vector3> out;
    out.reserve(bodies.size());
    for (Rigidbody* b : bodies) {
        out.push_back(b->Transform().Position());
    }
    return out;
}

TEST(PhysicsDeterminism, ARerunGivesTheSameResults) {
    const std::vector<Vector3> first = RunPile();
    const std::vector<Vector3> second = RunPile();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i], second[i]) << "crate " << i;
    }
}

TEST(PhysicsWorldLifetime, APhysicsWorldCreatedLaterTakesInLiveColliders) {
    eng::testing::HeadlessWorld headless;
    SceneObject* o = headless.World().CreateObject("early");
    o->AddComponent<SphereCollider>();
    {
        PhysicsWorld physics(headless.World());
        EXPECT_EQ(physics.ColliderCount(), 1);
        EXPECT_TRUE(physics.Raycast(Ray({0, 5, 0}, Vector3::Down())));
    }
    // The collider outlives the physics world and is simply out of it.
    EXPECT_FALSE(o->GetComponent<Collider>()->Registered());
    headless.Step();
}

} // namespace
} // namespace eng::physics_test
