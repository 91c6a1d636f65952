#pragma once
// A headless world with a physics world without gravity, the game's layers named and fresh play
// information, for the robot's and the weapons' tests. Auto mode is off.

#include <memory>
#include <string>

#include "game/config/config.h"
#include "game/config/physics_layer.h"
#include "game/config/play_info.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "tests/game/config/profile_fixture.h"

namespace Orra::testing {

inline eng::PhysicsSettings Weightless() {
    eng::PhysicsSettings s;
    s.gravity = eng::Vector3::Zero();
    return s;
}

class WeightlessTest : public ProfileWorldTest {
protected:
    WeightlessTest() : physics_(std::make_unique<eng::PhysicsWorld>(World(), Weightless())) {
        PhysicsLayer::NameLayers();
        PlayInfo::Reset();
        Config::Gameplay().autoMode = false;
    }
    // The physics world goes before the scene it serves.
    ~WeightlessTest() override { physics_.reset(); }

    // A solid box without a body on `layer`.
    eng::SceneObject* Box(const std::string& name, eng::Vector3 at, eng::Vector3 size, int layer) {
        eng::SceneObject* o = World().CreateObject(name);
        o->SetLayer(layer);
        o->Transform().SetPosition(at);
        o->AddComponent<eng::BoxCollider>(eng::BoxCollider::Settings{size}, eng::ColliderSettings{});
        return o;
    }

    std::unique_ptr<eng::PhysicsWorld> physics_;
};

} // namespace Orra::testing
