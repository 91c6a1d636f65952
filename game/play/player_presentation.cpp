/*
 * Dresses the robot and gives it sound and animation. A worn skin index is wrapped into the config
 * list and its record is spread over the renderers as colours and a body choice. The audio part
 * keeps two looping sources and lets at most one fade routine at a time write the mode source's
 * volume, so a new mode has to stop the old routine first. The animation part finds its animator
 * on first use and passes switches on to it.
 */
#include "game/play/player_presentation.h"

#include <algorithm>

#include "audio/audio_player.h"
#include "game/config/factory.h"
#include "game/config/profile.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/core/world.h"

namespace Orra {

namespace {

const SoundEffects::PlayerAudioClip& Sounds() {
    return Factory::Sounds().playerAudioClips;
}

void Tint(eng::MeshRenderer& renderer, int slot, eng::Color color) {
    // A negative slot is skipped like one past the end, so setting a slot field to -1 leaves that
    // part uncoloured.
    if (slot >= 0 && slot < renderer.MaterialCount()) {
        renderer.Material(slot)->SetColor(color);
    }
}

void TintAll(const std::vector<eng::Ref<eng::MeshRenderer>>& renderers, eng::Color color) {
    for (const eng::Ref<eng::MeshRenderer>& ref : renderers) {
        if (eng::MeshRenderer* renderer = ref.Get()) {
            for (int slot = 0; slot < renderer->MaterialCount(); ++slot) {
                Tint(*renderer, slot, color);
            }
        }
    }
}

} // namespace

// --- SkinConfig ---

void SkinConfig::OnInitialize() {
    // An empty list would make Clamp take a remainder by zero, so one entry has to exist before an
    // index is wrapped.
    if (skins.empty()) {
        eng::Log::Error("[Skins] Configs/SkinConfig lists no skin; a plain skin 0 stands in");
        skins.push_back({.name = "Default"});
    }
}

std::vector<SkinConfig::SkinModel>& SkinConfig::Skins() {
    return Instance().skins;
}

int SkinConfig::Clamp(int id) {
    const int count = static_cast<int>(Skins().size());
    // The second remainder brings negatives into range. With 5 skins, 7 gives 2, and -1 gives (-1
    // + 5) % 5 = 4.
    return ((id % count) + count) % count;
}

// --- VisualSkin ---

void VisualSkin::Wear(int id) {
    worn_ = SkinConfig::Clamp(id);
    // SetConfig gets the list's own record, not a copy, so the wrapped bodyIndex it writes stays
    // in the loaded config.
    SetConfig(SkinConfig::Skins()[static_cast<std::size_t>(worn_)]);
}

void VisualSkin::Start() {
    // A template shown without the game's profile record (a content check, a tool) wears skin 0.
    const bool profile = Infrastructure::Profile::GetData<ProfileModel>() != nullptr;
    Wear(profile ? Profile::SkinId() : 0);
}

void VisualSkin::SetConfig(SkinConfig::SkinModel& skin) {
    TintAll(bodyRenderers, skin.body);
    TintAll(blades, skin.blade);
    const int count = static_cast<int>(bodies.size());
    if (count == 0) {
        return;
    }
    // With 3 bodies, 4 becomes 1 and -1 becomes 2. The early return above keeps count from being
    // zero here.
    skin.bodyIndex = ((skin.bodyIndex % count) + count) % count;
    for (int i = 0; i < count; ++i) {
        eng::MeshRenderer* body = bodies[static_cast<std::size_t>(i)].Get();
        // An empty entry keeps its place in the numbering, so the other bodies still answer to
        // their own index.
        if (body == nullptr) {
            continue;
        }
        body->SceneObject().SetActive(i == skin.bodyIndex);
        // Runs after TintAll, so a body that is also in bodyRenderers ends with its frame colours
        // instead of the body colour in every slot. Hidden bodies are coloured too.
        Tint(*body, bodyMatIndex, skin.body);
        Tint(*body, mainFrameMatIndex, skin.mainFrame);
        Tint(*body, minorFrameMatIndex, skin.minorFrame);
    }
    eng::MeshRenderer* chosen = bodies[static_cast<std::size_t>(skin.bodyIndex)].Get();
    if (eng::SceneObject* f = face.Get(); f != nullptr && chosen != nullptr && chosen->Transform().ChildCount() > 0) {
        f->Transform().SetPosition(chosen->Transform().GetChild(0).Position());
    }
}

// --- PlayerAudioController ---

float PlayerAudioController::ProfileVolume(const SoundProfile& profile) {
    return profile ? profile->volume.Evaluate(1.0f, 1.0f) : 0.0f;
}

// Fills in only the missing sources, so it can be called before each use. Sources the template
// supplies keep their own settings.
void PlayerAudioController::MakeSources() {
    auto make = [this](const char* name) {
        eng::SceneObject* holder = SceneObject().World().CreateObject(name, &Transform());
        eng::AudioSource::SettingsType settings;
        settings.loop = true;
        return holder->AddComponent<eng::AudioSource>(settings);
    };
    if (!movingSource.Alive()) {
        movingSource = make("MovingSound");
    }
    if (!modeSource.Alive()) {
        modeSource = make("ModeSound");
    }
}

void PlayerAudioController::StartPlaying() {
    MakeSources();
    eng::AudioSource* moving = movingSource.Get();
    const SoundProfile& profile = Sounds().moving;
    if (profile && profile->clip) {
        moving->SetClip(profile->clip.Shared());
        moving->SetOutputAudioMixerGroup(Torvik::AudioPlayer::GetMixer(profile->channel));
    }
    // Silent until SetMovingVolume raises it.
    moving->SetVolume(0);
    moving->Play();
    modeSource.Get()->Play();
    const Player* robot = SceneObject().GetComponent<Player>();
    // An object without a Player component hums the cleaner sound.
    PlaySoundByPlayerMode(robot != nullptr ? robot->Mode() : PlayerMode::Cleaner);
}

void PlayerAudioController::PlaySoundByPlayerMode(PlayerMode mode) {
    MakeSources();
    const SoundProfile& profile = mode == PlayerMode::Killer ? Sounds().killerMode : Sounds().cleanerMode;
    // Two fades running together would both write the same source's volume each frame.
    if (fade_) {
        StopRoutine(fade_);
    }
    eng::AudioSource* source = modeSource.Get();
    if (profile) {
        source->SetOutputAudioMixerGroup(Torvik::AudioPlayer::GetMixer(profile->channel));
    }
    // Without a profile the target volume is 0 and the clip is null, so the old hum still fades
    // out and nothing replaces it.
    fade_ = StartRoutine(FadingEffect(modeSource, profile && profile->clip ? profile->clip.Shared() : nullptr,
                                      ProfileVolume(profile), kFadeSeconds));
}

void PlayerAudioController::StopPlaying() {
    // The fade goes first, since a routine left running would reach its Play call and start the
    // hum again.
    if (fade_) {
        StopRoutine(fade_);
    }
    for (eng::AudioSource* source : {movingSource.Get(), modeSource.Get()}) {
        if (source != nullptr) {
            source->Stop();
        }
    }
}

void PlayerAudioController::SetMovingVolume(float volume) {
    if (eng::AudioSource* moving = movingSource.Get()) {
        // With a profile volume of 0.5, a request for 0.8 gives 0.5. Without a profile the cap is
        // 0.
        moving->SetVolume(std::min(volume, ProfileVolume(Sounds().moving)));
    }
}

// The arguments are taken by value because the routine outlives the call that started it. The
// source can be destroyed during any wait, so it is checked again after each one.
eng::Routine PlayerAudioController::FadingEffect(eng::Ref<eng::AudioSource> source, eng::AudioClipPtr clip,
                                                 float volume, float duration) {
    // A silent source (never started, or stopped) has nothing to fade out: it switches at once.
    const bool sounding = source.Alive() && source.Get()->IsPlaying();
    const float from = sounding ? source.Get()->Volume() : FADED_OUT_VOLUME;
    for (float t = 0; sounding && t < duration && source.Alive(); t += eng::Time::DeltaTime()) {
        // Fading from 0.6 over 0.5 s, the volume at 0.25 s is halfway to 0.01, which is 0.305.
        source.Get()->SetVolume(eng::Mathf::Lerp(from, FADED_OUT_VOLUME, t / duration));
        co_await eng::NextFrame{};
    }
    if (!source.Alive()) {
        co_return;
    }
    // The loop ends before it applies the last step, so the end value is set here.
    source.Get()->SetVolume(FADED_OUT_VOLUME);
    source.Get()->SetClip(std::move(clip));
    if (sounding) {
        co_await eng::WaitForSeconds{kSwitchPause};
        if (!source.Alive()) {
            co_return;
        }
    }
    source.Get()->Play();
    for (float t = 0; t < duration && source.Alive(); t += eng::Time::DeltaTime()) {
        source.Get()->SetVolume(eng::Mathf::Lerp(FADED_OUT_VOLUME, volume, t / duration));
        co_await eng::NextFrame{};
    }
    if (source.Alive()) {
        source.Get()->SetVolume(volume);
    }
}

// --- RobotAnimationController ---

eng::Animator* RobotAnimationController::Machine() {
    // The lookup repeats while no animator is found. The result can be null, and the switches then
    // do nothing.
    if (!animator.Alive()) {
        animator = SceneObject().GetComponent<eng::Animator>();
    }
    return animator.Get();
}

void RobotAnimationController::Start() {
    Machine();
}

void RobotAnimationController::SetActiveKiller(bool killer) {
    if (eng::Animator* machine = Machine()) {
        machine->SetBool(ANIM_STATE_BOOL_KEY, killer);
    }
}

void RobotAnimationController::ToggleGun() {
    if (eng::Animator* machine = Machine()) {
        machine->SetTrigger(ANIM_STATE_TRIGGER_GUN);
    }
}

} // namespace Orra
