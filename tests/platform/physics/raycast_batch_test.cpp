// The batched ray query answers every ray exactly as a single Raycast does, under every mask and
// trigger rule, on a scene changed since the last step.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/physics/physics_test_support.h"

namespace eng::physics_test {
namespace {

class RaycastBatch : public PhysicsTest {
protected:
    RaycastBatch() : PhysicsTest(NoGravity()) {
        Layers::SetName(8, "Obstacle");
        obstacle = Layers::NameToLayer("Obstacle");
        Box("floor", {0, -0.1f, 0}, {40, 0.2f, 40});
        for (int i = 0; i < 12; ++i) {
            const float a = static_cast<float>(i) * 0.52f;
            Box("wall" + std::to_string(i), {std::sin(a) * 6, 0.5f, std::cos(a) * 6}, {1, 1, 0.3f})->SetLayer(obstacle);
        }
        Sphere("ball", {2, 0.5f, 1}, 0.5f);
        Sphere("volume", {-2, 0.5f, 2}, 1.0f, true)->SetLayer(obstacle);
        SceneObject* capsule = Make("capsule", {0, 1, -3});
        capsule->AddComponent<CapsuleCollider>(CapsuleCollider::Settings{0.4f, 2.0f});
        Body(capsule, 1, true);
        StepPhysics();
        // Added after the step: the batch must bring the tree up to date as Raycast does.
        Box("late", {3, 0.5f, -3}, {1, 1, 1})->SetLayer(obstacle);
    }

    // A fan around each of a few origins (one inside the ball), plus a ray without direction.
    std::vector<Ray> Fan() const {
        std::vector<Ray> rays;
        const Vector3 origins[] = {{0, 0.5f, 0}, {2, 0.5f, 1}, {-5, 1.5f, 4}};
        for (const Vector3& o : origins) {
            for (int i = 0; i < 48; ++i) {
                const float a = static_cast<float>(i) * 0.1309f;
                rays.emplace_back(o, Vector3{std::sin(a), -0.02f * static_cast<float>(i % 3), std::cos(a)});
            }
        }
        Ray still;
        still.origin = {0, 0.5f, 0};
        still.direction = Vector3::Zero();
        rays.push_back(still);
        return rays;
    }

    int obstacle = -1;
};

TEST_F(RaycastBatch, EveryRayHitsWhatASingleRaycastHits) {
    struct Case {
        const char* name;
        LayerMask mask;
        QueryTriggers triggers;
        float length;
    };
    const Case cases[] = {
        {"everything, triggers", LayerMask::Everything(), QueryTriggers::Collide, 10},
        {"everything, no triggers", LayerMask::Everything(), QueryTriggers::Ignore, 10},
        {"obstacles, triggers", LayerMask::Of(obstacle), QueryTriggers::Collide, 10},
        {"obstacles, no triggers", LayerMask::Of(obstacle), QueryTriggers::Ignore, 10},
        {"short", LayerMask::Everything(), QueryTriggers::Collide, 1.2f},
    };
    const std::vector<Ray> rays = Fan();
    std::vector<RaycastHit> hits(rays.size());
    auto compare = [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const int found = Physics().RaycastBatch(rays, hits, c.length, c.mask, c.triggers);
        int expectedHits = 0;
        int misses = 0;
        for (std::size_t i = 0; i < rays.size(); ++i) {
            SCOPED_TRACE(i);
            RaycastHit single;
            const bool hit = Physics().Raycast(rays[i], single, c.length, c.mask, c.triggers);
            expectedHits += hit ? 1 : 0;
            misses += hit ? 0 : 1;
            ASSERT_EQ(hits[i].collider != nullptr, hit);
            if (hit) {
                EXPECT_EQ(hits[i].collider, single.collider);
                EXPECT_EQ(hits[i].distance, single.distance);
                EXPECT_EQ(hits[i].point, single.point);
                EXPECT_EQ(hits[i].normal, single.normal);
            }
        }
        EXPECT_EQ(found, expectedHits);
        EXPECT_GT(misses, 0) << "the fan must leave some rays free for the case to mean anything";
    };
    for (const Case& c : cases) {
        compare(c);
    }
    // More objects around the rays than a batch gathers at once: the same answers.
    for (int i = 0; i < 160; ++i) {
        const float a = static_cast<float>(i) * 0.7f;
        const float r = 1.5f + static_cast<float>(i % 9) * 0.5f;
        Sphere("crowd" + std::to_string(i), {std::sin(a) * r, 0.2f + 0.1f * static_cast<float>(i % 5), std::cos(a) * r},
               0.08f)
            ->SetLayer(obstacle);
    }
    StepPhysics();
    for (const Case& c : cases) {
        SCOPED_TRACE("crowded");
        compare(c);
    }
}

TEST_F(RaycastBatch, OnlyRaysWithAPlaceForTheirHitAreCast) {
    const std::vector<Ray> rays = {Ray({0, 0.5f, 0}, {0, 0, 1}), Ray({0, 0.5f, 0}, {0, 0, 1})};
    RaycastHit sentinel;
    sentinel.distance = -7;
    std::vector<RaycastHit> one(1);
    EXPECT_EQ(Physics().RaycastBatch(rays, one, 10), 1);
    EXPECT_NE(one[0].collider, nullptr);

    std::vector<RaycastHit> three(3, sentinel);
    EXPECT_EQ(Physics().RaycastBatch(std::span<const Ray>(rays).first(1), three, 10), 1);
    EXPECT_EQ(three[1].distance, -7) << "hits past the rays are left alone";

    std::vector<RaycastHit> stale(2, sentinel);
    stale[0].collider = three[0].collider;
    EXPECT_EQ(Physics().RaycastBatch(rays, stale, 0), 0);
    EXPECT_EQ(stale[0].collider, nullptr) << "a ray that is not cast reads as a miss, not as an old hit";
}

} // namespace
} // namespace eng::physics_test
