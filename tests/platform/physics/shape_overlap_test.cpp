#include <memory>

#include <gtest/gtest.h>

#include "platform/math/random.h"
#include "platform/physics/physics_backend.h"
#include "platform/physics/shape_overlap.h"

namespace eng {
namespace {

btTransform At(Vector3 p, Vector3 euler = Vector3::Zero()) {
    return btTransform(ToBt(Quaternion::Euler(euler)), ToBt(p));
}

TEST(ShapeOverlap, KnownPlacementsOverlapOrNot) {
    btSphereShape sphere(0.5f);
    btBoxShape box(btVector3(1, 1, 1));
    btCapsuleShape capsule(0.5f, 2.0f); // Y axis, core from -1 to 1
    struct Case {
        const char* name;
        PlacedShape a, b;
        Overlap expected;
    };
    const Case cases[] = {
        {"spheres apart", {&sphere, At({0, 0, 0})}, {&sphere, At({1.01f, 0, 0})}, Overlap::No},
        {"spheres touching", {&sphere, At({0, 0, 0})}, {&sphere, At({0.99f, 0, 0})}, Overlap::Yes},
        {"sphere near a box corner", {&sphere, At({1.4f, 1.4f, 0})}, {&box, At({0, 0, 0})}, Overlap::No},
        {"sphere on a box face", {&sphere, At({1.45f, 0, 0})}, {&box, At({0, 0, 0})}, Overlap::Yes},
        {"boxes turned apart", {&box, At({0, 0, 0}, {0, 45, 0})}, {&box, At({2.5f, 0, 0})}, Overlap::No},
        {"boxes turned touching", {&box, At({0, 0, 0}, {0, 45, 0})}, {&box, At({2.35f, 0, 0})}, Overlap::Yes},
        {"turned boxes face to face",
         {&box, At({0, 0, 0}, {45, 0, 0})},
         {&box, At({0, 2.9f, 0}, {45, 0, 0})},
         Overlap::No},
        {"turned boxes overlapping",
         {&box, At({0, 0, 0}, {45, 0, 0})},
         {&box, At({0, 2.7f, 0}, {45, 0, 0})},
         Overlap::Yes},
        {"capsule end above a box", {&capsule, At({0, 2.6f, 0})}, {&box, At({0, 0, 0})}, Overlap::No},
        {"capsule end on a box", {&capsule, At({0, 2.4f, 0})}, {&box, At({0, 0, 0})}, Overlap::Yes},
        {"capsule lying over a box edge",
         {&capsule, At({1.3f, 1.3f, 0}, {0, 0, 90})},
         {&box, At({0, 0, 0})},
         Overlap::Yes},
        {"crossed capsules", {&capsule, At({0, 0, 0})}, {&capsule, At({0.9f, 0, 0}, {90, 0, 0})}, Overlap::Yes},
        {"parallel capsules", {&capsule, At({0, 0, 0})}, {&capsule, At({1.1f, 0.5f, 0})}, Overlap::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TestOverlap(c.a, c.b), c.expected);
        EXPECT_EQ(TestOverlap(c.b, c.a), c.expected);
    }
    btConvexHullShape hull;
    EXPECT_EQ(TestOverlap({&hull, At({0, 0, 0})}, {&box, At({0, 0, 0})}), Overlap::Unknown);
}

// The exact tests agree with Bullet's contact generation on random placements, except near touching:
// Bullet rounds box edges and corners by the collision margin (4 cm here).
TEST(ShapeOverlap, AgreesWithBulletOnRandomPlacements) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    btSphereShape sphere(0.4f);
    btBoxShape box(btVector3(0.6f, 0.3f, 0.9f));
    btCapsuleShape capsule(0.3f, 1.2f);
    const btCollisionShape* shapes[] = {&sphere, &box, &capsule};
    Random rng(99);
    int overlaps = 0;
    for (int i = 0; i < 600; ++i) {
        const btCollisionShape* sa = shapes[rng.Range(0, 3)];
        const btCollisionShape* sb = shapes[rng.Range(0, 3)];
        const btTransform pa =
            At(Vector3::Zero(), {rng.Range(0.f, 360.f), rng.Range(0.f, 360.f), rng.Range(0.f, 360.f)});
        const btTransform pb =
            At(rng.InsideUnitSphere() * 2.2f, {rng.Range(0.f, 360.f), rng.Range(0.f, 360.f), rng.Range(0.f, 360.f)});
        btCollisionObject a, b;
        a.setCollisionShape(const_cast<btCollisionShape*>(sa));
        a.setWorldTransform(pa);
        b.setCollisionShape(const_cast<btCollisionShape*>(sb));
        b.setWorldTransform(pb);
        struct Nearest final : btCollisionWorld::ContactResultCallback {
            btScalar distance = BT_LARGE_FLOAT;
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override {
                distance = std::min(distance, cp.getDistance());
                return 0;
            }
        } nearest;
        world.contactPairTest(&a, &b, nearest);
        const Overlap o = TestOverlap({sa, pa}, {sb, pb});
        ASSERT_NE(o, Overlap::Unknown);
        SCOPED_TRACE("placement " + std::to_string(i) + ", Bullet distance " + std::to_string(nearest.distance));
        if (o == Overlap::Yes) {
            ++overlaps;
            EXPECT_LE(nearest.distance, 0.03f);
        } else {
            EXPECT_GE(nearest.distance, -0.01f);
        }
    }
    EXPECT_GT(overlaps, 50); // the placements do exercise both answers
    EXPECT_LT(overlaps, 550);
}

} // namespace
} // namespace eng
