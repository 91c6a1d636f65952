#include "game/play/player.h"

#include "game/config/play_info.h"
#include "platform/core/scene_object.h"

namespace Orra {

void Player::Setup(int id, eng::Vector3 position, eng::Quaternion rotation) {
    id_ = id;
    Transform().SetPositionAndRotation(position, rotation);
    Setup();
    PlayInfo::player.hp = health_;
}

void Player::SetupPlaying() {
    playing_ = true;
}

void Player::SpeedUp(float multiplier) {
    if (!rage_) {
        speedMultiplier_ = multiplier;
    }
}

void Player::ActiveRage(float multiplier) {
    speedMultiplier_ = multiplier;
    rage_ = true;
    PlayInfo::player.rageMode = true;
}

} // namespace Orra
