#pragma once
// The audio module's scene components and their registration.
//
// The components live in Torvik::audio, beside Register, because the players' static operations
// carry the same names (AudioPlayer::PlayMusic, AudioManager::PlaySound); templates name them
// "PlaySound", "PlayMusic" and "AudioTransition".
//
// Register (call at start-up after eng::audio::Register, and in a test's set-up after resetting
// resources): the loader of AudioPlayerProfile (".json"), so that Resources::Load and
// AssetRef<AudioPlayerProfile> fields read profiles, and the three components with their fields.

#include <string_view>

#include "audio/audio_player.h"
#include "audio/source_fades.h"
#include "platform/animation/animation_events.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/data/fields.h"
#include "platform/resources/asset_ref.h"
#include "platform/resources/component_registry.h"

namespace Torvik::audio {

void Register(eng::ComponentRegistry& registry);

// Plays a profile from its own place in the scene, on its own source: the one set, else the first
// source on its object, else one added there on first use.
class PlaySound : public eng::Behaviour {
public:
    bool is3D = false; // positional (spatial blend 1) rather than 2-D
    bool playOnStart = false;
    eng::AssetRef<AudioPlayerProfile> audioPlayerProfile;
    eng::Ref<eng::AudioSource> audioSource;
    ENG_FIELDS(is3D, playOnStart, audioPlayerProfile, audioSource)

    // Plays its profile when playOnStart is set and it has one.
    void Start() override;

    void Play() { PlayCustom(audioPlayerProfile.Get()); }
    // Sets the source up from the profile (spatial blend, linear roll-off, the channel's group, pitch
    // and volume drawn, loop flag) and plays the clip: as a one-shot when the source is already
    // playing, else as its clip. A missing profile logs the error "<object>: PlayMusic: Audio Player
    // Profile is null!", a profile without a clip a warning; neither plays.
    virtual void PlayCustom(const AudioPlayerProfile* profile);
    void Stop();

    eng::AudioSource* AudioSource() const { return audioSource.Alive() ? audioSource.Get() : nullptr; }
    void SetAudioSource(eng::AudioSource* source) { audioSource = source; }

protected:
    // The source to play on, found or added.
    eng::AudioSource& EnsureSource();
    // Logs a missing profile or clip; true when the profile can play.
    bool CheckProfile(const AudioPlayerProfile* profile) const;
};

// A PlaySound whose PlayCustom cross-fades its object to the profile: its current source fades out
// over fadeOutTime and is destroyed fadeOutTime + 0.2 s later, a new source (Music group, ignores the
// listener volume) starts at 0 and fades in toward the profile's volume at 1 / fadeInTime per second.
class PlayMusic final : public PlaySound {
public:
    float fadeOutTime = 0.5f; // seconds of game time per unit of volume
    float fadeInTime = 0.5f;
    ENG_FIELDS(is3D, playOnStart, audioPlayerProfile, audioSource, fadeOutTime, fadeInTime)

    PlayMusic() : fades_(*this) {}
    void PlayCustom(const AudioPlayerProfile* profile) override;

private:
    SourceFades fades_;
};

// Switches mixer snapshots from UI or animation events. Animation events "TransitionTo" and
// "TransitionToImmediate" name the snapshot in their string parameter.
class AudioTransition final : public eng::Behaviour, public eng::AnimationEventReceiver {
public:
    float timeToReach = 1; // seconds of unscaled time
    ENG_FIELDS(timeToReach)

    // AudioPlayer::TransitionTo with the snapshot's text form (its name) over timeToReach, or at once.
    void TransitionTo(const eng::AudioMixerSnapshot& snapshot) const;
    void TransitionToImmediate(const eng::AudioMixerSnapshot& snapshot) const;

    bool OnAnimationEvent(std::string_view function, const eng::AnimationEventArgs& args) override;
};

} // namespace Torvik::audio
