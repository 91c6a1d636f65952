#include <algorithm>
#include <array>
#include <cstddef>

#include <gtest/gtest.h>

#include "tests/platform/physics/physics_test_support.h"

namespace eng::physics_test {
namespace {

class Queries : public PhysicsTest {
protected:
    Queries() {
        Layers::SetName(8, "Enemy");
        enemyLayer = Layers::NameToLayer("Enemy");
    }
    int enemyLayer = -1;
    const Ray down{{0, 10, 0}, Vector3::Down()};
};

TEST_F(Queries, RaycastFindsTheNearestColliderInItsMask) {
    Box("floor", Vector3::Zero(), {10, 0.2f, 10});
    Sphere("enemy", {0, 1, 0}, 0.5f)->SetLayer(enemyLayer);
    struct Case {
        const char* name;
        LayerMask mask;
        const char* expected; // nullptr: no hit
        float distance;
    };
    const Case cases[] = {
        {"everything", LayerMask::Everything(), "enemy", 8.5f},
        {"default only", LayerMask::Of(Layers::Default), "floor", 9.9f},
        {"enemy only", LayerMask::Of(enemyLayer), "enemy", 8.5f},
        {"nothing", LayerMask::Nothing(), nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        const bool found = Physics().Raycast(down, hit, 100, c.mask);
        ASSERT_EQ(found, c.expected != nullptr);
        if (found) {
            EXPECT_EQ(hit.collider->Name(), c.expected);
            EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
            EXPECT_NEAR(hit.point.y, 10 - c.distance, 1e-3f);
            EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
        }
    }
}

TEST_F(Queries, RaysHitEveryShapeAtItsSurface) {
    struct Case {
        const char* name;
        void (*build)(SceneObject* o);
        Ray ray;
        float distance;
        Vector3 normal;
    };
    const Case cases[] = {
        {"long box stood upright",
         [](SceneObject* o) {
             o->Transform().SetEulerAngles({0, 0, 90});
             o->AddComponent<BoxCollider>(BoxCollider::Settings{{4, 2, 2}});
         },
         Ray({-5, 0.5f, 0}, Vector3::Right()),
         4,
         {-1, 0, 0}},
        {"scaled sphere",
         [](SceneObject* o) {
             o->Transform().SetLocalScale({2, 2, 2});
             o->AddComponent<SphereCollider>();
         },
         Ray({0, 0, -5}, Vector3::Forward()),
         4,
         {0, 0, -1}},
        {"capsule side",
         [](SceneObject* o) {
             o->AddComponent<CapsuleCollider>(CapsuleCollider::Settings{0.5f, 3, 1});
         },
         Ray({0, 0.9f, -5}, Vector3::Forward()),
         4.5f,
         {0, 0, -1}},
        {"capsule cap",
         [](SceneObject* o) {
             o->AddComponent<CapsuleCollider>(CapsuleCollider::Settings{0.5f, 3, 1});
         },
         Ray({0, 5, 0}, Vector3::Down()),
         3.5f,
         {0, 1, 0}},
        {"capsule along x",
         [](SceneObject* o) {
             o->AddComponent<CapsuleCollider>(CapsuleCollider::Settings{0.5f, 3, 0});
         },
         Ray({-5, 0, 0}, Vector3::Right()),
         3.5f,
         {-1, 0, 0}},
        {"convex mesh",
         [](SceneObject* o) {
             o->AddComponent<MeshCollider>(std::make_shared<MeshData>(MeshData::Box({2, 2, 2})),
                                           MeshCollider::Settings{true});
         },
         Ray({-5, 0, 0.3f}, Vector3::Right()),
         4,
         {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* o = Make("shape", Vector3::Zero());
        c.build(o);
        RaycastHit hit;
        ASSERT_TRUE(Physics().Raycast(c.ray, hit, 20));
        EXPECT_NEAR(hit.distance, c.distance, 0.02f);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 0.01f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 0.01f);
        EXPECT_NEAR(hit.normal.z, c.normal.z, 0.01f);
        EXPECT_FALSE(Physics().Raycast(c.ray, c.distance - 0.05f));
        Destroy(o);
        StepPhysics();
    }
}

TEST_F(Queries, ARayStartingInsideAShapeDoesNotHitIt) {
    Sphere("ball", Vector3::Zero(), 1);
    Box("crate", {0, 0, 5}, Vector3::One());
    RaycastHit hit;
    ASSERT_TRUE(Physics().Raycast(Ray(Vector3::Zero(), Vector3::Forward()), hit));
    EXPECT_EQ(hit.collider->Name(), "crate");
}

TEST_F(Queries, RaycastStopsAtItsMaximumDistance) {
    Box("floor", Vector3::Zero(), {10, 0.2f, 10});
    EXPECT_FALSE(Physics().Raycast(down, 9.8f));
    EXPECT_TRUE(Physics().Raycast(down, 10.0f));
}

TEST_F(Queries, TriggersAreHitUnlessTheQueryIgnoresThem) {
    Box("floor", Vector3::Zero(), {10, 0.2f, 10});
    Box("doorway", {0, 5, 0}, {2, 2, 2}, true);
    RaycastHit hit;
    ASSERT_TRUE(Physics().Raycast(down, hit, 100, LayerMask::Everything(), QueryTriggers::Collide));
    EXPECT_EQ(hit.collider->Name(), "doorway");
    ASSERT_TRUE(Physics().Raycast(down, hit, 100, LayerMask::Everything(), QueryTriggers::Ignore));
    EXPECT_EQ(hit.collider->Name(), "floor");
    EXPECT_EQ(Physics().RaycastAll(down, 100, LayerMask::Everything(), QueryTriggers::Ignore).size(), 1u);
}

TEST_F(Queries, RaycastAllReportsEachColliderOnceSortedByDistance) {
    // Created out of order so that creation order cannot pass for sorting.
    Sphere("middle", {0, 4, 0}, 0.5f);
    Box("floor", Vector3::Zero(), {10, 0.2f, 10});
    Box("top", {0, 8, 0}, {1, 1, 1}, true);
    Sphere("low", {0, 1, 0}, 0.5f);
    Sphere("aside", {3, 4, 0}, 0.5f);
    const std::vector<RaycastHit> hits = Physics().RaycastAll(down, 100);
    std::vector<std::string> names;
    names.reserve(hits.size());
    for (const RaycastHit& h : hits) {
        names.push_back(h.collider->Name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"top", "middle", "low", "floor"}));
    EXPECT_TRUE(std::is_sorted(hits.begin(), hits.end(),
                               [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; }));
    EXPECT_NEAR(hits[0].distance, 1.5f, 1e-3f);
}

TEST_F(Queries, RaycastOnATriangleMeshReportsTheTextureCoordinate) {
    auto quad = std::make_shared<MeshData>(MeshData::Quad({2, 2}));
    struct Case {
        const char* name;
        Vector3 position;
        Vector3 scale;
        Vector3 rayXZ; // where the vertical ray comes down
        Vector2 uv;
    };
    const Case cases[] = {
        {"centre", Vector3::Zero(), Vector3::One(), {0, 0, 0}, {0.5f, 0.5f}},
        {"off centre", Vector3::Zero(), Vector3::One(), {0.5f, 0, -0.25f}, {0.75f, 0.375f}},
        {"moved and scaled", {10, 0, 10}, {2, 1, 2}, {11, 0, 9}, {0.75f, 0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* ground = Make("ground", c.position);
        ground->Transform().SetLocalScale(c.scale);
        ground->AddComponent<MeshCollider>(quad);
        RaycastHit hit;
        ASSERT_TRUE(Physics().Raycast(Ray({c.rayXZ.x, 2, c.rayXZ.z}, Vector3::Down()), hit, 10));
        EXPECT_NEAR(hit.textureCoord.x, c.uv.x, 1e-4f);
        EXPECT_NEAR(hit.textureCoord.y, c.uv.y, 1e-4f);
        EXPECT_GE(hit.triangleIndex, 0);
        // The all-hits cast reports it too (the game reads it 2 m down from above).
        const auto all = Physics().RaycastAll(Ray({c.rayXZ.x, 2, c.rayXZ.z}, Vector3::Down()), 2.5f);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_NEAR(all[0].textureCoord.x, c.uv.x, 1e-4f);
        Destroy(ground);
        StepPhysics();
    }
}

TEST_F(Queries, OverlapSphereNeverWritesPastTheCallersBuffer) {
    for (int i = 0; i < 60; ++i) {
        const int column = i % 8, row = i / 8; // an 8-wide grid
        const float x = static_cast<float>(column) * 0.3f, z = static_cast<float>(row) * 0.3f;
        Sphere("c" + std::to_string(i), {x, 0, z}, 0.1f)->SetLayer(i % 2 == 0 ? enemyLayer : Layers::Default);
    }
    Sphere("far", {50, 0, 0}, 0.1f);
    // Never dereferenced: the address of a local marker tags the slots the query must leave alone.
    alignas(Collider) std::byte marker[sizeof(Collider)]{};
    Collider* const untouched = reinterpret_cast<Collider*>(marker);
    std::array<Collider*, 60> storage{};
    storage.fill(untouched);
    const std::span<Collider*> buffer(storage.data(), 50);

    EXPECT_EQ(Physics().OverlapSphere({1, 0, 1}, 5, buffer), 50);
    EXPECT_TRUE(std::all_of(storage.begin() + 50, storage.end(), [&](Collider* c) { return c == untouched; }));
    std::vector<Collider*> found(storage.begin(), storage.begin() + 50);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end()) << "a collider was reported twice";

    storage.fill(untouched);
    EXPECT_EQ(Physics().OverlapSphere({1, 0, 1}, 5, buffer, LayerMask::Of(enemyLayer)), 30);
    EXPECT_TRUE(std::all_of(storage.begin(), storage.begin() + 30,
                            [&](Collider* c) { return c->SceneObject().Layer() == enemyLayer; }));
    EXPECT_EQ(storage[30], untouched);
}

TEST_F(Queries, OverlapSphereCountsOnlyTouchingColliders) {
    Sphere("touching", {1.4f, 0, 0}, 0.5f);
    Sphere("apart", {1.6f, 0, 0}, 0.5f); // a gap of 0.1 between the surfaces
    Box("trigger", {-1.2f, 0, 0}, Vector3::One(), true);
    std::array<Collider*, 4> out{};
    ASSERT_EQ(Physics().OverlapSphere(Vector3::Zero(), 1.0f, out), 2);
    ASSERT_EQ(Physics().OverlapSphere(Vector3::Zero(), 1.0f, out, LayerMask::Everything(), QueryTriggers::Ignore), 1);
    EXPECT_EQ(out[0]->Name(), "touching");
}

TEST_F(Queries, SphereCastReportsTheDistanceTheSphereTravels) {
    Box("wall", {5, 0, 0}, {1, 4, 4});
    Box("screen", {2, 0, 0}, {0.2f, 4, 4}, true);
    RaycastHit hit;
    ASSERT_TRUE(Physics().SphereCast(Ray(Vector3::Zero(), Vector3::Right()), 0.5f, hit, 20, LayerMask::Everything(),
                                     QueryTriggers::Ignore));
    EXPECT_EQ(hit.collider->Name(), "wall");
    EXPECT_NEAR(hit.distance, 4.0f, 0.02f);
    EXPECT_NEAR(hit.point.x, 4.5f, 0.02f);
    ASSERT_TRUE(Physics().SphereCast(Ray(Vector3::Zero(), Vector3::Right()), 0.5f, hit, 20));
    EXPECT_EQ(hit.collider->Name(), "screen");
    EXPECT_FALSE(Physics().SphereCast(Ray(Vector3::Zero(), Vector3::Right()), 0.5f, hit, 3.9f, LayerMask::Everything(),
                                      QueryTriggers::Ignore));
}

TEST_F(Queries, ChildCollidersOfABodyReportTheirOwnColliderLayerAndBody) {
    SceneObject* robot = Sphere("robot", {0, 1, 0}, 0.5f);
    Rigidbody* body = Body(robot, 1.0f, true);
    SceneObject* head = Box("head", {0, 3, 0}, {0.5f, 0.5f, 0.5f});
    head->Transform().SetParent(&robot->Transform());
    head->SetLayer(enemyLayer);
    RaycastHit hit;
    ASSERT_TRUE(Physics().Raycast(down, hit, 100));
    EXPECT_EQ(hit.collider->Name(), "head");
    EXPECT_EQ(hit.Rigidbody(), body);
    ASSERT_TRUE(Physics().Raycast(down, hit, 100, LayerMask::Of(Layers::Default)));
    EXPECT_EQ(hit.collider->Name(), "robot");
}

TEST_F(Queries, PosesWrittenByCodeReachQueriesAfterASync) {
    SceneObject* crate = Box("crate", Vector3::Zero(), Vector3::One());
    const Ray ray({5, 10, 0}, Vector3::Down());
    EXPECT_FALSE(Physics().Raycast(ray));
    crate->Transform().SetPosition({5, 0, 0});
    EXPECT_FALSE(Physics().Raycast(ray)) << "without a sync the query sees the last step";
    Physics().SyncTransforms();
    EXPECT_TRUE(Physics().Raycast(ray));
    Physics().SetAutoSyncTransforms(true);
    crate->Transform().SetPosition(Vector3::Zero());
    EXPECT_FALSE(Physics().Raycast(ray));
}

TEST_F(Queries, TheFacadeUsesThePhysicsOfTheCurrentWorld) {
    Box("floor", Vector3::Zero(), {10, 0.2f, 10});
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast(down, hit));
    EXPECT_EQ(Physics::RaycastAll(down).size(), 1u);
    EXPECT_EQ(Physics::Gravity().y, -9.81f);
}

TEST_F(Queries, DebugLinesOutlineCollidersAndAKeyTogglesThem) {
    Box("crate", Vector3::Zero(), Vector3::One());
    Box("zone", {3, 0, 0}, Vector3::One(), true);
    std::vector<DebugLine> lines;
    Physics().CollectDebugLines(lines);
    ASSERT_GE(lines.size(), 24u); // twelve edges per box
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const DebugLine& l) {
        return l.color.g == 1 && l.color.r == 0 && l.from.x > 2; // the trigger, in green
    }));
    Physics().SetDebugToggleKey(KeyCode::P);
    EXPECT_FALSE(Physics().DebugDraw());
    Input::QueueKeyPress(KeyCode::P);
    Step();
    EXPECT_TRUE(Physics().DebugDraw());
}

} // namespace
} // namespace eng::physics_test
