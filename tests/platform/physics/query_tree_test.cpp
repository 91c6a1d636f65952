// Rays and sphere overlaps against a crowded scene, checked against a brute-force answer: enough
// colliders for a deep query tree and a floor large enough to be tested apart, with bodies moved
// between steps (the tree is refitted, then rebuilt) and, for rays, a collider added midway.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/math/random.h"
#include "tests/platform/physics/physics_test_support.h"

namespace eng::physics_test {
namespace {

struct Ball {
    Collider* collider;
    Vector3 center;
    float radius;
};

// Distance along the unit direction `d` from `o` to the sphere, or infinity.
float RayToSphere(Vector3 o, Vector3 d, const Ball& b) {
    const Vector3 m = o - b.center;
    const float bq = Vector3::Dot(m, d);
    const float disc = bq * bq - (Vector3::Dot(m, m) - b.radius * b.radius);
    if (bq > 0 || disc < 0) {
        return std::numeric_limits<float>::infinity();
    }
    return -bq - std::sqrt(disc);
}

class CrowdedQueries : public PhysicsTest {};

TEST_F(CrowdedQueries, RaysFindTheNearestOfManyCollidersWhileBodiesMove) {
    Random rng(7);
    Collider* floor = Box("floor", {0, -0.5f, 0}, {80, 1, 80})->GetComponent<Collider>();
    std::vector<Ball> balls;
    for (int i = 0; i < 120; ++i) {
        const Vector3 at{rng.Range(-30.0f, 30.0f), rng.Range(0.5f, 1.5f), rng.Range(-30.0f, 30.0f)};
        balls.push_back({Sphere("still", at, 0.5f)->GetComponent<Collider>(), at, 0.5f});
    }
    // Moving bodies: half carry their collider on their own node, half on a child node.
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 40; ++i) {
        SceneObject* o = Make("moving", Vector3::Zero());
        SceneObject* holder = i % 2 == 0 ? o : Make("part", Vector3::Zero(), &o->Transform());
        holder->AddComponent<SphereCollider>(SphereCollider::Settings{0.4f});
        Rigidbody* b = Body(o);
        b->SetUseGravity(false);
        bodies.push_back(b);
        balls.push_back({holder->GetComponent<Collider>(), Vector3::Zero(), 0.4f});
    }
    for (int step = 0; step < 12; ++step) {
        SCOPED_TRACE(step);
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            const Vector3 at{rng.Range(-30.0f, 30.0f), rng.Range(0.5f, 1.5f), rng.Range(-30.0f, 30.0f)};
            bodies[i]->Transform().SetPosition(at);
        }
        if (step == 5) {
            const Vector3 at{0, 1, 0};
            balls.push_back({Sphere("late", at, 0.5f)->GetComponent<Collider>(), at, 0.5f});
        }
        StepPhysics();
        // Where the step left them (overlapping bodies push each other apart).
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            balls[120 + i].center = balls[120 + i].collider->Transform().Position();
        }
        for (int r = 0; r < 200; ++r) {
            const Vector3 from{rng.Range(-30.0f, 30.0f), 3.0f, rng.Range(-30.0f, 30.0f)};
            const Vector3 dir = Vector3{rng.Range(-1.0f, 1.0f), -0.15f, rng.Range(-1.0f, 1.0f)}.Normalized();
            const float length = 25;
            // Brute force: every ball, and the top of the floor.
            Collider* expected = nullptr;
            float nearest = std::numeric_limits<float>::infinity(), second = nearest;
            auto consider = [&](Collider* c, float t) {
                if (t < nearest) {
                    second = nearest;
                    nearest = t;
                    expected = c;
                } else {
                    second = std::min(second, t);
                }
            };
            // Rays start above the floor's middle, so they can only enter it through its top.
            const float toFloor = -from.y / dir.y;
            const Vector3 onFloor = from + dir * toFloor;
            if (std::fabs(onFloor.x) <= 40 && std::fabs(onFloor.z) <= 40) {
                consider(floor, toFloor);
            }
            for (const Ball& b : balls) {
                consider(b.collider, RayToSphere(from, dir, b));
            }
            if (nearest > length) {
                expected = nullptr;
            }
            RaycastHit hit;
            const bool found = Physics().Raycast(Ray(from, dir), hit, length);
            ASSERT_EQ(found, expected != nullptr) << "ray " << r;
            if (found) {
                EXPECT_NEAR(hit.distance, nearest, 1e-3f) << "ray " << r;
                // Two colliders at nearly the same distance may be named either way.
                if (second - nearest > 1e-3f) {
                    EXPECT_EQ(hit.collider, expected) << "ray " << r << " at " << nearest;
                }
            }
        }
    }
}

TEST_F(CrowdedQueries, OverlapsFindExactlyTheTouchingCollidersWhileBodiesMove) {
    Random rng(11);
    Collider* floor = Box("floor", {0, -0.5f, 0}, {80, 1, 80})->GetComponent<Collider>();
    std::vector<Ball> balls;
    std::vector<bool> trigger;
    for (int i = 0; i < 150; ++i) {
        const Vector3 at{rng.Range(-30.0f, 30.0f), rng.Range(0.5f, 1.5f), rng.Range(-30.0f, 30.0f)};
        const bool isTrigger = i % 5 == 0;
        balls.push_back(
            {Sphere(isTrigger ? "zone" : "still", at, 0.5f, isTrigger)->GetComponent<Collider>(), at, 0.5f});
        trigger.push_back(isTrigger);
    }
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 40; ++i) {
        SceneObject* o = Sphere("moving", Vector3::Zero(), 0.4f);
        Rigidbody* b = Body(o);
        b->SetUseGravity(false);
        bodies.push_back(b);
        balls.push_back({o->GetComponent<Collider>(), Vector3::Zero(), 0.4f});
        trigger.push_back(false);
    }
    const std::size_t firstBody = balls.size() - bodies.size();
    for (int step = 0; step < 12; ++step) {
        SCOPED_TRACE(step);
        for (Rigidbody* b : bodies) {
            b->Transform().SetPosition({rng.Range(-30.0f, 30.0f), rng.Range(0.5f, 1.5f), rng.Range(-30.0f, 30.0f)});
        }
        StepPhysics();
        for (std::size_t i = firstBody; i < balls.size(); ++i) {
            balls[i].center = balls[i].collider->Transform().Position();
        }
        for (int q = 0; q < 100; ++q) {
            const Vector3 at{rng.Range(-30.0f, 30.0f), rng.Range(-0.5f, 2.5f), rng.Range(-30.0f, 30.0f)};
            const float radius = rng.Range(0.3f, 4.0f);
            const bool ignore = q % 2 == 0;
            // Brute force; placements within a millimetre of touching may be answered either way.
            std::vector<Collider*> expected;
            bool unsure = false;
            auto consider = [&](Collider* c, float gap) {
                unsure |= std::fabs(gap) < 1e-3f;
                if (gap <= 0) {
                    expected.push_back(c);
                }
            };
            consider(floor, at.y - radius); // the floor's top is y = 0, and every query is well inside it
            for (std::size_t i = 0; i < balls.size(); ++i) {
                if (!(ignore && trigger[i])) {
                    consider(balls[i].collider, Vector3::Distance(at, balls[i].center) - radius - balls[i].radius);
                }
            }
            if (unsure) {
                continue;
            }
            std::vector<Collider*> found = Physics().OverlapSphere(
                at, radius, LayerMask::Everything(), ignore ? QueryTriggers::Ignore : QueryTriggers::Collide);
            std::sort(expected.begin(), expected.end());
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, expected) << "query " << q << " at " << at.x << ", " << at.y << ", " << at.z << " r "
                                       << radius;
        }
    }
}

} // namespace
} // namespace eng::physics_test
