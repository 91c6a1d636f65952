#include "game/play/level_objects.h"

#include <string>

#include "game/config/physics_layer.h"
#include "game/config/play_info.h"
#include "game/play/player.h"
#include "game/play/playground.h"
#include "game/play/screen_joystick.h"
#include "platform/base/log.h"
#include "platform/core/time.h"
#include "platform/math/mathf.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace Orra {

void Elevator::Start() {
    Playground::SetEvalator(this);
    if (eng::SceneObject* left = SceneObject().FindChild("DoorLeft")) {
        doorLeft_ = left;
        leftClosed_ = left->Transform().LocalPosition();
    }
    if (eng::SceneObject* right = SceneObject().FindChild("DoorRight")) {
        doorRight_ = right;
        rightClosed_ = right->Transform().LocalPosition();
    }
    if (PlayInfo::level.IsBonus() || PlayInfo::stats.remainEnemy <= 0) {
        // A level without enemies would otherwise never open its exit.
        OpenForRobot();
        return;
    }
    enemyDied_ = PlayInfo::OnEnemyDied().Subscribe([this] {
        if (PlayInfo::stats.remainEnemy <= 0) {
            OpenForRobot();
        }
    });
}

void Elevator::OpenForRobot() {
    enemyDied_.Reset();
    if (opened_) {
        return;
    }
    opened_ = true;
    SetAnimationSwitch();
}

void Elevator::SetAnimationSwitch() {
    doorsOpen_ = !doorsOpen_;
    eng::Log::Info("[Elevator] " + std::string(ANIM_SWITCH_DOOR_BOOL_KEY) + (doorsOpen_ ? ": opening" : ": closing"));
}

void Elevator::FixedUpdate() {
    const float target = doorsOpen_ ? 1.0f : 0.0f;
    if (opening_ == target) {
        return;
    }
    opening_ = eng::Mathf::MoveTowards(opening_, target, eng::Time::DeltaTime() / kDoorSeconds);
    PlaceLeaves();
}

void Elevator::PlaceLeaves() {
    // Eased at both ends so the leaves start and stop softly.
    const float t = eng::Mathf::SmoothStep(0, 1, opening_);
    const eng::Vector3 slide{kDoorTravel * t, 0, 0};
    if (eng::SceneObject* left = doorLeft_.Get()) {
        left->Transform().SetLocalPosition(leftClosed_ - slide);
    }
    if (eng::SceneObject* right = doorRight_.Get()) {
        right->Transform().SetLocalPosition(rightClosed_ + slide);
    }
}

void Elevator::OnTriggerEnter(eng::Collider& other) {
    TryEnter(other);
}

void Elevator::OnTriggerStay(eng::Collider& other) {
    // A robot already inside when the doors open never enters again.
    TryEnter(other);
}

void Elevator::TryEnter(eng::Collider& other) {
    if (isTrigger_ || !opened_ || other.IsTrigger()) {
        return;
    }
    // The robot's own body carries it; its blade, vacuum and collector are triggers on other nodes.
    eng::Rigidbody* body = other.AttachedRigidbody();
    Player* robot = body != nullptr ? body->SceneObject().GetComponent<Player>() : nullptr;
    if (robot == nullptr) {
        return;
    }
    isTrigger_ = true;
    SetAnimationSwitch();
    ScreenJoystick::SetIsActive(false);
    robot->DisableArrow();
    DelayCall(kEndLevelDelay, [] { Playground::EndLevel(); });
}

void Deadzone::OnTriggerExit(eng::Collider& other) {
    if (other.SceneObject().Layer() != PhysicsLayer::Shredded()) {
        return;
    }
    eng::Log::Info("DEADZONE");
    Playground::SubShreddedObject(1);
}

void ExplodableObject::Start() {
    Playground::AddExplodableObject(1);
}

} // namespace Orra
