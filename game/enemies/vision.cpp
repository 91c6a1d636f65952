/*
 * Feeds the answers of a repeating cone search into a state machine, and shares one count of
 * sightings between enemies to decide on sound and music. Awake finds the cone and indicator,
 * enters Idle and starts Search; Search passes each result to OnFindTarget, which changes state
 * through SetVisionState. The count rises at an enemy's first sighting and falls in OnDestroy,
 * with hasSeenPlayer_ pairing the two.
 */
#include "game/enemies/vision.h"

#include <exception>
#include <string>

#include "audio/audio_manager.h"
#include "audio/audio_player.h"
#include "game/config/factory.h"
#include "game/config/game.h"
#include "game/enemies/enemy_world.h"
#include "platform/base/log.h"
#include "platform/core/static_reset.h"

namespace Orra {

namespace {

int& SeenCount() {
    static int count = [] {
        // Registered from the initializer, so it happens once, on first use; a static reset then
        // puts the count back to 0.
        eng::RegisterStaticReset([] { SeenCount() = 0; });
        return 0;
    }();
    return count;
}

} // namespace

int Vision::NumberOfEnemySeenByPlayer() {
    return SeenCount();
}

void Vision::Awake() {
    indicator_ = SceneObject().GetComponentInChildren<VisionIndicator>(true);
    fieldOfView_ = SceneObject().GetComponentInChildren<FieldOfView>(true);
    if (FieldOfView* cone = fieldOfView_.Get()) {
        cone->Setup(targetMask, obstacleMask);
        // Recorded before SetParent can move the cone, because SetParent(nullptr) restores this
        // position.
        fovPrimaryLocalPosition_ = cone->Transform().LocalPosition();
    }
    // state_ starts as None, so this change passes the same-state test and reaches the indicator
    // and cone found above.
    SetVisionState(VisionState::Idle);
    StartRoutine(Search());
}

eng::Routine Vision::Search() {
    while (true) {
        co_await eng::WaitForSeconds{kSearchSeconds};
        if (FieldOfView* cone = fieldOfView_.Get()) {
            cone->FindVisibleTarget([this](eng::SceneObject* target) { OnFindTarget(target); });
        }
    }
}

void Vision::SetVisionState(VisionState newState) {
    if (isBlind || newState == state_) {
        return;
    }
    const VisionState previous = state_;
    state_ = newState;
    if (VisionIndicator* indicator = indicator_.Get()) {
        indicator->ChangeVisionLevel(state_);
    }
    if (FieldOfView* cone = fieldOfView_.Get()) {
        cone->ChangeVisionLevel(state_);
    }
    // Raised last, so listeners already find the new state, symbol and cone in place.
    onStateChanged.Invoke(previous);
}

void Vision::OnFindTarget(eng::SceneObject* target) {
    EnemyTarget* robot = EnemyWorld::Robot();
    // A level built after leaving one still reads Playing for a frame, with no robot yet.
    if (!EnemyWorld::IsPlaying() || robot == nullptr) {
        return;
    }
    if (state_ == VisionState::Attacking) {
        // During an attack a visible target keeps the state whatever its mode; the mask is
        // consulted again only from Idle or Warning.
        if (target == nullptr) {
            SetVisionState(VisionState::Warning);
        }
        return;
    }
    if (state_ != VisionState::Idle && state_ != VisionState::Warning) {
        return;
    }
    // With a mask of 1, a robot in mode 2 gives 2 & 1 = 0 and counts only with its gun active;
    // once the mask is 3, 2 & 3 = 2 counts.
    const bool counts = target != nullptr && ((robot->ModeFlags() & playerModeMask) != 0 || robot->IsGunActive());
    if (!counts) {
        return; // a hidden robot never sends Warning back to Idle
    }
    // These run even for a blind boss, whose state change below is refused.
    playerModeMask = kAllModes;
    if (!Torvik::Game::actionMusicPlaying) {
        try {
            Torvik::AudioManager::PlayMusic(Factory::Musics::GetActionMusicIndex(), kMusicVolume);
            // Set only after PlayMusic returned, so a throw leaves both flags as they were and a
            // later sighting tries again.
            Torvik::Game::actionMusicPlaying = true;
            Torvik::Game::levelMusicPlaying = false;
        } catch (const std::exception& e) {
            eng::Log::Warning(std::string("[Vision] no action music: ") + e.what());
        }
    }
    // Stored before the state change, so a listener of onStateChanged can already read the new
    // target.
    targetObject_ = target;
    SetVisionState(VisionState::Attacking);
    if (!hasSeenPlayer_) {
        if (SeenCount() == 0) {
            Torvik::AudioPlayer::Play(Factory::Sounds().enemyAudioClips.playerDetection);
        }
        ++SeenCount();
        hasSeenPlayer_ = true;
    }
}

void Vision::SetParent(eng::SceneObject* node) {
    FieldOfView* cone = fieldOfView_.Get();
    if (cone == nullptr) {
        return;
    }
    eng::Transform& transform = cone->Transform();
    if (node != nullptr) {
        transform.SetParent(&node->Transform(), true);
        transform.SetLocalPosition({0, transform.LocalPosition().y, 0});
        return;
    }
    transform.SetParent(&Transform(), true);
    transform.SetLocalRotation(eng::Quaternion::Identity());
    transform.SetLocalPosition(fovPrimaryLocalPosition_);
}

void Vision::OnDestroy() {
    // Level unloads destroy visions in any order; a failure here must not stop the rest of the unload.
    try {
        if (hasSeenPlayer_) {
            hasSeenPlayer_ = false;
            --SeenCount();
        }
        // Tested after this enemy's own sighting is taken off, so the last one to go sees 0 and
        // restores the level music.
        if (SeenCount() <= 0 && Torvik::Game::actionMusicPlaying) {
            Torvik::AudioManager::PlayMusic(Factory::Musics::GetMusicLevelIndex(), kMusicVolume);
            Torvik::Game::actionMusicPlaying = false;
            Torvik::Game::levelMusicPlaying = true;
        }
    } catch (const std::exception& e) {
        eng::Log::Warning(std::string("[Vision] ") + e.what());
    }
}

} // namespace Orra
