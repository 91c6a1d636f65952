/*
 * Takes dirt pieces that enter the trigger and animates them away. OnTriggerEnter filters by layer
 * and starts one Suck routine per accepted collider, so several can run side by side. Suck first
 * switches off the piece's physics and counts it, then moves and shrinks it each frame, and
 * finally deactivates or destroys it.
 */
#include "game/play/vacuum.h"

#include "audio/audio_player.h"
#include "game/config/analytics.h"
#include "game/config/config.h"
#include "game/config/factory.h"
#include "game/play/explode_system.h"
#include "game/play/playground.h"
#include "platform/core/layers.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/math/mathf.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace Orra {

namespace {

// Per axis: from `a` toward `b` by the factor of that axis, clamped to [0, 1].
eng::Vector3 BlendAxes(eng::Vector3 a, eng::Vector3 b, eng::Vector3 factors) {
    return {eng::Mathf::Lerp(a.x, b.x, eng::Mathf::Clamp01(factors.x)),
            eng::Mathf::Lerp(a.y, b.y, eng::Mathf::Clamp01(factors.y)),
            eng::Mathf::Lerp(a.z, b.z, eng::Mathf::Clamp01(factors.z))};
}

} // namespace

void Vacuum::OnTriggerEnter(eng::Collider& other) {
    const eng::LayerMask mask{static_cast<std::uint32_t>(layerMask)};
    // A collider already switched off, as Suck leaves them, is refused, so it does not count its
    // piece again.
    if (!other.Enabled() || !mask.Contains(other.SceneObject().Layer())) {
        return;
    }
    Analytics::FirstClean();
    Torvik::AudioPlayer::Play(Factory::Sounds().playerAudioClips.suction);
    StartRoutine(Suck(eng::Ref<eng::SceneObject>(&other.SceneObject()), Config::StaticData().vacuum.duration));
}

eng::Routine Vacuum::Suck(eng::Ref<eng::SceneObject> object, float duration) {
    const Model::Vacuum& tuning = Config::StaticData().vacuum;
    eng::SceneObject* piece = object.Get();
    if (piece == nullptr) {
        co_return;
    }
    for (eng::Collider* collider : piece->GetComponents<eng::Collider>()) {
        collider->SetEnabled(false);
    }
    // Without its collider a body would fall through the floor; the routine moves it from now on,
    // and a piece left half way (the vacuum put away) stays where it was.
    if (eng::Rigidbody* body = piece->GetComponent<eng::Rigidbody>()) {
        body->SetIsKinematic(true);
    }
    Playground::AddPulledDirtyObject(1);
    const eng::Vector3 startScale = piece->Transform().LocalScale();
    float t = 0;
    // A duration of 0 or less skips the loop, and with it the division, and the piece is removed
    // at once.
    while (t < duration) {
        // The piece may be destroyed while the routine waits for a frame, so the reference is read
        // anew on each pass.
        piece = object.Get();
        if (piece == nullptr || !piece->Alive()) {
            co_return;
        }
        const float p = t / duration;
        eng::Transform& pose = piece->Transform();
        const eng::Vector3 target = Transform().Position() + tuning.positionOffset;
        // Position blends from where the piece is now, so the steps add up as it chases a moving
        // vacuum; scale blends from the starting scale and depends on p alone. With a scale blend
        // of 2, an axis reaches 0 at p = 0.5.
        pose.SetPosition(BlendAxes(pose.Position(), target, tuning.positionBlend * p));
        pose.SetLocalScale(BlendAxes(startScale, eng::Vector3::Zero(), tuning.scaleBlend * p));
        t += eng::Time::DeltaTime();
        co_await eng::NextFrame{};
    }
    piece = object.Get();
    if (piece == nullptr || !piece->Alive()) {
        co_return;
    }
    if (ExplodeSystem::IsFragment(*piece)) {
        piece->SetActive(false);
    } else {
        piece->World().Destroy(piece);
    }
}

} // namespace Orra
