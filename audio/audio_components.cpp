#include "audio/audio_components.h"

#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/math/random.h"
#include "platform/resources/resources.h"

namespace Torvik::audio {

void Register(eng::ComponentRegistry& registry) {
    eng::Resources::RegisterJsonAsset<AudioPlayerProfile>();
    registry.Register<PlaySound>("PlaySound");
    registry.Register<PlayMusic>("PlayMusic");
    registry.Register<AudioTransition>("AudioTransition");
}

// --- PlaySound ---

void PlaySound::Start() {
    if (playOnStart && audioPlayerProfile) {
        PlayCustom(audioPlayerProfile.Get());
    }
}

bool PlaySound::CheckProfile(const AudioPlayerProfile* profile) const {
    if (profile == nullptr) {
        eng::Log::Error(Name() + ": PlayMusic: Audio Player Profile is null!");
        return false;
    }
    if (!profile->clip) {
        eng::Log::Warning(Name() + ": PlayMusic: the Audio Player Profile has no clip");
        return false;
    }
    return true;
}

eng::AudioSource& PlaySound::EnsureSource() {
    eng::AudioSource* source = AudioSource();
    if (source == nullptr) {
        source = SceneObject().GetComponent<eng::AudioSource>();
        if (source == nullptr || !source->Alive()) {
            source = SceneObject().AddComponent<eng::AudioSource>();
        }
        audioSource = source;
    }
    return *source;
}

void PlaySound::PlayCustom(const AudioPlayerProfile* profile) {
    if (!CheckProfile(profile)) {
        return;
    }
    eng::AudioSource& source = EnsureSource();
    eng::Random& random = eng::Random::Global();
    source.SetSpatialBlend(is3D ? 1.0f : 0.0f);
    source.SetRolloffMode(eng::AudioRolloff::Linear);
    source.SetOutputAudioMixerGroup(AudioPlayer::GetMixer(profile->channel));
    source.SetPitch(profile->pitch.Evaluate(random));
    source.SetVolume(profile->volume.Evaluate(random));
    source.SetLoop(profile->isLoop);
    if (source.IsPlaying()) {
        source.PlayOneShot(profile->clip.Shared());
    } else {
        source.SetClip(profile->clip.Shared());
        source.Play();
    }
}

void PlaySound::Stop() {
    if (eng::AudioSource* source = AudioSource()) {
        source->Stop();
    }
}

// --- PlayMusic ---

void PlayMusic::PlayCustom(const AudioPlayerProfile* profile) {
    if (!CheckProfile(profile)) {
        return;
    }
    audioSource = AudioPlayer::CrossFade(fades_, SceneObject(), AudioSource(), *profile, profile->isLoop,
                                         is3D ? 1.0f : 0.0f, fadeInTime, fadeOutTime);
}

// --- AudioTransition ---

void AudioTransition::TransitionTo(const eng::AudioMixerSnapshot& snapshot) const {
    AudioPlayer::TransitionTo(snapshot.ToString(), timeToReach);
}

void AudioTransition::TransitionToImmediate(const eng::AudioMixerSnapshot& snapshot) const {
    AudioPlayer::TransitionTo(snapshot.ToString(), 0);
}

bool AudioTransition::OnAnimationEvent(std::string_view function, const eng::AnimationEventArgs& args) {
    if (function == "TransitionTo") {
        AudioPlayer::TransitionTo(args.stringParameter, timeToReach);
        return true;
    }
    if (function == "TransitionToImmediate") {
        AudioPlayer::TransitionTo(args.stringParameter, 0);
        return true;
    }
    return false;
}

} // namespace Torvik::audio
