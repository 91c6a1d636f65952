#pragma once
// A small level for the enemy kinds: a 20 × 20 m floor with a baked navigation mesh, a stand-in robot
// that counts the hits it takes, and the enemy hooks installed (played, the robot, shots and dropped
// keys recorded). Enemies are built the way their templates are: capsule on the Enemy layer,
// navigation agent, movement, a Head with a KeyFrame key, and a "Vision" child holding the vision
// and its cone, all woken together.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "game/config/physics_layer.h"
#include "game/config/play_info.h"
#include "game/enemies/enemy.h"
#include "game/enemies/enemy_animation_event_controller.h"
#include "game/enemies/enemy_world.h"
#include "game/enemies/field_of_view.h"
#include "game/enemies/movement.h"
#include "game/enemies/vision.h"
#include "platform/core/scene_object.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_mesh_surface.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/renderer.h"
#include "platform/testing/world_fixture.h"

namespace Orra::testing {

class StandInRobot final : public EnemyTarget {
public:
    struct Hit {
        float value;
        eng::Vector3 from;
    };
    eng::SceneObject* object = nullptr;
    int mode = kCleanerFlag;
    std::vector<Hit> hits;

    eng::SceneObject& TargetObject() override { return *object; }
    int ModeFlags() const override { return mode; }
    bool IsGunActive() const override { return false; }
    void TakeEnemyHit(float value, eng::Vector3 from) override { hits.push_back({value, from}); }
};

class EnemyTest : public eng::testing::WorldTest {
protected:
    static constexpr double kFrame = 0.02; // seconds: one fixed step per frame

    struct Shot {
        int bulletId;
        const eng::SceneObject* muzzle;
        eng::Vector3 target;
        float force;
        float damage;
    };

    EnemyTest() : physics_(std::make_unique<eng::PhysicsWorld>(World())), navigation_(World()) {
        PhysicsLayer::NameLayers();
        PlayInfo::Reset();
        eng::SceneObject* floor = World().CreateObject("Floor");
        floor->Transform().SetPosition({0, -0.1f, 0});
        floor->AddComponent<eng::BoxCollider>(eng::BoxCollider::Settings{{20, 0.2f, 20}});
        auto* surface = World().CreateObject("Navigation")->AddComponent<eng::NavMeshSurface>();
        EXPECT_TRUE(surface->BuildNavMesh());

        robot_.object = World().CreateObject("Robot");
        robot_.object->SetLayer(PhysicsLayer::Player());
        robot_.object->AddComponent<eng::SphereCollider>(eng::SphereCollider::Settings{0.4f});
        MoveRobot({0, 0.5f, 3});
        EnemyWorld::robot = [this]() -> EnemyTarget* { return hasRobot_ ? &robot_ : nullptr; };
        EnemyWorld::isPlaying = [this] { return playing_; };
        EnemyWorld::shoot = [this](int id, const eng::SceneObject& muzzle, eng::Vector3 target, float force,
                                   float damage) {
            shots_.push_back({id, &muzzle, target, force, damage});
        };
        EnemyWorld::spawnKey = [this](eng::Vector3 at) { keys_.push_back(at); };
    }

    // An enemy of kind `Kind` at `at` facing +Z, its cone 5 m long and 60° wide at 0.5 m, set up by
    // its spawn point without a path.
    template <class Kind>
    Kind* MakeEnemy(eng::Vector3 at, int groupId = 0, bool hasKey = false) {
        Kind* enemy = Build<Kind>(at);
        enemy->Setup(0, SessionPoint::At(enemy->SceneObject(), nullptr), hasKey, groupId);
        return enemy;
    }

    // The enemy woken but not set up.
    template <class Kind>
    Kind* Build(eng::Vector3 at) {
        eng::SceneObject* o = World().CreateObject("Enemy");
        o->SetActive(false);
        o->SetLayer(PhysicsLayer::Enemy());
        o->Transform().SetPosition(at);
        o->AddComponent<eng::CapsuleCollider>(eng::CapsuleCollider::Settings{.radius = 0.4f, .height = 1.8f},
                                              eng::ColliderSettings{.center = {0, 0.9f, 0}});
        o->AddComponent<eng::NavMeshAgent>();
        o->AddComponent<Movement>();
        o->AddComponent<EnemyAnimationEventController>();
        eng::SceneObject* head = World().CreateObject("Head", &o->Transform());
        head->Transform().SetLocalPosition({0, 1.5f, 0});
        World().CreateObject("KeyFrame", &o->Transform())->SetActive(false);
        eng::SceneObject* holder = World().CreateObject("Vision", &o->Transform());
        eng::SceneObject* cone = World().CreateObject("Cone", &holder->Transform());
        cone->Transform().SetLocalPosition({0, 0.5f, 0});
        cone->AddComponent<eng::MeshFilter>();
        cone->AddComponent<eng::MeshRenderer>();
        cone->AddComponent<FieldOfView>()->viewRadius = 5;
        auto* vision = holder->AddComponent<Vision>();
        vision->targetMask = static_cast<std::uint32_t>(PhysicsLayer::Mask(PhysicsLayer::Player()));
        vision->obstacleMask = static_cast<std::uint32_t>(PhysicsLayer::Mask(PhysicsLayer::Obstacle()));
        auto* enemy = o->AddComponent<Kind>();
        enemy->damageValue = 25;
        o->SetActive(true);
        return enemy;
    }

    // A straight patrol path of two markers.
    Torvik::Spline* Path(eng::Vector3 from, eng::Vector3 to) {
        eng::SceneObject* root = World().CreateObject("Path");
        for (eng::Vector3 p : {from, to}) {
            eng::SceneObject* marker = World().CreateObject("Marker", &root->Transform());
            marker->Transform().SetPositionAndRotation(p, eng::Quaternion::LookRotation(to - from));
            marker->AddComponent<Torvik::SplinePoint>();
        }
        return root->AddComponent<Torvik::Spline>();
    }

    void MoveRobot(eng::Vector3 at) { robot_.object->Transform().SetPosition(at); }
    void Frames(int n) { Step(n, kFrame); }

    // Members go before the world, the navigation before the physics it was baked from.
    std::unique_ptr<eng::PhysicsWorld> physics_;
    eng::NavigationSystem navigation_;
    StandInRobot robot_;
    bool hasRobot_ = true;
    bool playing_ = true;
    std::vector<Shot> shots_;
    std::vector<eng::Vector3> keys_;
};

} // namespace Orra::testing
