/*
 * Builds the scene the movement tests share and gives them helpers to add enemies and paths. The
 * constructor writes fixed speeds and distances into the shared config, sets up the boxes, bakes
 * the mesh from them and then points the EnemyWorld::robot hook at a FakeRobot. The bake runs
 * once, so boxes have to be in place before it. The hook captures the fixture, so the destructor
 * clears it.
 */
#pragma once
// A small headless level for the enemies' movement: a 20 x 20 floor with a navigation mesh baked from
// it, optionally a wall across the middle (x = 0, 12 long in z), an enemy (agent and Movement), the
// robot behind the enemy hooks, and straight patrol paths.

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "framework/helpers/spline.h"
#include "game/config/config.h"
#include "game/enemies/enemy_world.h"
#include "game/enemies/movement.h"
#include "platform/math/quaternion.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_mesh_surface.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/collider.h"
#include "platform/testing/world_fixture.h"

namespace Orra::testing {

// Holds the object by a Ref, so that Alive() can tell when a test has destroyed it. TargetObject()
// dereferences without a check and needs Alive() to be true.
class FakeRobot final : public EnemyTarget {
public:
    explicit FakeRobot(eng::SceneObject& object) : object_(&object) {}
    eng::SceneObject& TargetObject() override { return *object_.Get(); }
    int ModeFlags() const override { return kCleanerFlag; }
    bool IsGunActive() const override { return false; }
    void TakeEnemyHit(float, eng::Vector3) override {}
    bool Alive() const { return object_.Alive(); }

private:
    eng::Ref<eng::SceneObject> object_;
};

inline bool Finite(const eng::Transform& t) {
    const eng::Vector3 p = t.Position();
    const eng::Quaternion q = t.Rotation();
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(q.x) && std::isfinite(q.y) &&
           std::isfinite(q.z) && std::isfinite(q.w);
}

// Distance in the ground plane, ignoring height: (0, 1, 0) and (3, 0, 4) are 5 apart.
inline float Flat(eng::Vector3 a, eng::Vector3 b) {
    return eng::Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z});
}

class MovementTest : public eng::testing::WorldTest {
protected:
    static constexpr double kFrame = 0.02; // one fixed step per frame

    explicit MovementTest(bool wall = false) : nav_(std::make_unique<eng::NavigationSystem>(World())) {
        Model::StaticModel& config = Config::StaticData();
        config.enemySpeeds.pathSpeed = 1;
        config.enemySpeeds.followSpeed = 1.6f;
        config.agentDestinationDelay = 0.5f;
        config.enemyStopDistance = 1;

        eng::SceneObject* level = World().CreateObject("Level");
        // Centred 0.1 below zero and 0.2 thick, so the walking surface is at y = 0.
        Box(*level, {0, -0.1f, 0}, {20, 0.2f, 20});
        if (wall) {
            // Covers z from -6 to 6 on a floor that runs from -10 to 10, which leaves a way round
            // at both ends.
            Box(*level, {0, 1, 0}, {1, 2, 12});
        }
        eng::NavMeshSurface::SettingsType s;
        s.collectChildren = true;
        const eng::Result baked = level->AddComponent<eng::NavMeshSurface>(s)->BuildNavMesh();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a constructor.
        EXPECT_TRUE(baked) << baked.Message();

        robotObject_ = World().CreateObject("Robot");
        robot_ = std::make_unique<FakeRobot>(*robotObject_);
        // Gives null once the robot's object is destroyed, so callers never get a target whose
        // object is gone.
        EnemyWorld::robot = [this]() -> EnemyTarget* { return robot_->Alive() ? robot_.get() : nullptr; };
    }
    ~MovementTest() override {
        EnemyWorld::robot = nullptr;
        // Released by hand while World(), which belongs to the base fixture, still exists.
        nav_.reset();
    }

    // An enemy standing at `at`, facing +z, with an agent on the mesh.
    Movement* Enemy(eng::Vector3 at) {
        eng::SceneObject* o = World().CreateObject("Enemy");
        // Placed before the agent is added, so the agent starts out at `at`.
        o->Transform().SetPosition(at);
        o->AddComponent<eng::NavMeshAgent>();
        return o->AddComponent<Movement>();
    }
    // A straight path from `from` to `to`, its markers facing along it.
    Torvik::Spline* Path(eng::Vector3 from, eng::Vector3 to) {
        eng::SceneObject* root = World().CreateObject("Path");
        // `from` and `to` must differ, since a zero direction has no facing.
        const eng::Quaternion facing = eng::Quaternion::LookRotation(to - from);
        for (eng::Vector3 p : {from, to}) {
            eng::SceneObject* marker = World().CreateObject("Marker", &root->Transform());
            marker->Transform().SetPositionAndRotation(p, facing);
            marker->AddComponent<Torvik::SplinePoint>();
        }
        // Added last, when both markers are already children, in travel order.
        return root->AddComponent<Torvik::Spline>();
    }
    eng::SceneObject& RobotObject() { return *robotObject_; }

private:
    static void Box(eng::SceneObject& parent, eng::Vector3 centre, eng::Vector3 size) {
        eng::SceneObject* o = parent.World().CreateObject("Box", &parent.Transform());
        o->Transform().SetPosition(centre);
        o->AddComponent<eng::BoxCollider>(eng::BoxCollider::Settings{size});
    }

    std::unique_ptr<eng::NavigationSystem> nav_;
    eng::SceneObject* robotObject_ = nullptr;
    std::unique_ptr<FakeRobot> robot_;
};

} // namespace Orra::testing
