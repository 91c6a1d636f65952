#pragma once
// Scene components of the audio layer: sources that play clips and the listener that hears them.
//
// AudioSource gain, recomputed whenever a setting changes and at the end of every frame:
//   volume (0 if muted)
//   * the output group's gain, parents included (a source without a group bypasses the mixer,
//     Master too, so silencing Master leaves it audible)
//   * the global listener volume, unless ignoreListenerVolume
//   * (1 - spatialBlend) + spatialBlend * roll-off, where the roll-off is linear in the distance d
//     to the listener: 1 up to minDistance, 0 from maxDistance on. Defaults 1 m and 30 m: full level
//     within arm's reach of the robot, silent beyond the far side of a level. Without a listener
//     3-D sources play as if at the listener.
// Pitch belongs to the source and applies to every voice it carries, one-shots included.
// `isPlaying()` is true while the source has a voice that is not paused by `Pause()`; pausing the
// application (OnApplicationPause) holds every voice and keeps it true.
// Disabling the component stops it; enabling it plays the clip when playOnAwake is set.

#include <memory>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/software_mixer.h"
#include "platform/core/component.h"
#include "platform/data/fields.h"
#include "platform/resources/asset_ref.h"

namespace eng {

class AudioSystem;

enum class AudioRolloff { Linear = 0 };

class AudioSource final : public Behaviour {
public:
    // Authored settings. Templates also name the clip, the mixer and the output group:
    //   {"volume": 0.5, "loop": true, "clip": {"asset": "Sounds/Player/Moving"},
    //    "mixer": {"asset": "Configs/AudioMixer"}, "outputGroup": "VFX"}
    struct SettingsType {
        float volume = 1;
        float pitch = 1;
        bool loop = false;
        bool mute = false;
        bool playOnAwake = false;
        bool ignoreListenerVolume = false;
        float spatialBlend = 0; // 0: 2-D, 1: fully 3-D
        float minDistance = 1;  // metres
        float maxDistance = 30; // metres
        ENG_FIELDS(volume, pitch, loop, mute, playOnAwake, ignoreListenerVolume, spatialBlend, minDistance, maxDistance)
    };

    AudioSource() = default;
    explicit AudioSource(const SettingsType& settings) : settings_(settings) {}

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    const AudioClipPtr& Clip() const { return clip_.Shared(); }
    void SetClip(AudioClipPtr clip) { clip_ = AssetRef<AudioClip>({}, std::move(clip)); }
    const AudioMixerGroup& OutputAudioMixerGroup() const { return group_; }
    void SetOutputAudioMixerGroup(AudioMixerGroup group);

    const SettingsType& Settings() const { return settings_; }
    float Volume() const { return settings_.volume; }
    void SetVolume(float volume);
    float Pitch() const { return settings_.pitch; }
    void SetPitch(float pitch);
    bool Loop() const { return settings_.loop; }
    void SetLoop(bool loop);
    bool Mute() const { return settings_.mute; }
    void SetMute(bool mute);
    bool PlayOnAwake() const { return settings_.playOnAwake; }
    void SetPlayOnAwake(bool play) { settings_.playOnAwake = play; }
    bool IgnoreListenerVolume() const { return settings_.ignoreListenerVolume; }
    void SetIgnoreListenerVolume(bool ignore);
    float SpatialBlend() const { return settings_.spatialBlend; }
    void SetSpatialBlend(float blend);
    AudioRolloff RolloffMode() const { return AudioRolloff::Linear; }
    void SetRolloffMode(AudioRolloff) {}
    float MinDistance() const { return settings_.minDistance; }
    float MaxDistance() const { return settings_.maxDistance; }
    void SetMinDistance(float metres);
    void SetMaxDistance(float metres);

    // Plays the clip from its start (replacing what Play started before; one-shots go on).
    void Play();
    // Ends every voice of this source, one-shots included.
    void Stop();
    void Pause();
    void UnPause();
    // Overlaps `clip` with whatever the source plays, at volume * volumeScale, never looping.
    void PlayOneShot(AudioClipPtr clip, float volumeScale = 1);
    bool IsPlaying() const;
    // Seconds into the clip started by Play.
    float Time() const;

    // Authored fields, for templates (see Settings).
    template <class V>
    void VisitFields(V& v) {
        settings_.VisitFields(v);
        v("clip", clip_);
        v("mixer", mixer_);
        v("outputGroup", outputGroupPath_);
    }
    template <class V>
    void VisitFields(V& v) const {
        settings_.VisitFields(v);
        v("clip", clip_);
        v("mixer", mixer_);
        v("outputGroup", outputGroupPath_);
    }

    // The gain the mixer applies (see the header comment); `listenerDistance` < 0 means no listener.
    float ComputeGain(float listenerDistance) const;

private:
    friend class AudioSystem;
    SoftwareMixer* Mixer() const;
    void Push();

    SettingsType settings_;
    AssetRef<AudioClip> clip_;
    AssetRef<AudioMixer> mixer_; // with outputGroupPath_, resolved into group_ in Awake
    std::string outputGroupPath_;
    AudioMixerGroup group_;
    AudioSystem* system_ = nullptr;
    std::uint64_t systemSerial_ = 0;
    SoftwareMixer::SourceId id_ = 0;
    bool paused_ = false;
};

// Marks where sound is heard from (the camera or the robot), and holds the global listener volume.
class AudioListener final : public Behaviour {
public:
    void OnEnable() override;

    // Scales every source that does not ignore it; 1 by default, clamped to >= 0.
    static float Volume();
    static void SetVolume(float volume);
};

} // namespace eng
