#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_system.h"
#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/static_reset.h"

namespace eng {

namespace {

float listenerVolume = 1.0f;
const bool listenerResetRegistered = (RegisterStaticReset([] { listenerVolume = 1.0f; }), true);

float Sanitised(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

} // namespace

float AudioListener::Volume() {
    return listenerVolume;
}

void AudioListener::SetVolume(float volume) {
    (void)listenerResetRegistered;
    listenerVolume = std::max(Sanitised(volume, 1.0f), 0.0f);
    if (AudioSystem* system = AudioSystem::Current()) {
        system->Sync();
    }
}

void AudioListener::OnEnable() {
    if (AudioSystem* system = AudioSystem::Current()) {
        if (system->Listener() == nullptr) {
            system->SetListener(this);
        }
    }
}

void AudioSource::Awake() {
    if (!group_ && mixer_ && !outputGroupPath_.empty()) {
        auto groups = mixer_->FindMatchingGroups(outputGroupPath_);
        if (groups.empty()) {
            Log::Warning("AudioSource on '" + SceneObject().Name() + "': mixer " + mixer_->Name() + " has no group " +
                         outputGroupPath_);
        } else {
            group_ = groups.front();
        }
    }
    if (AudioSystem* system = AudioSystem::Current()) {
        system->Register(this);
    }
}

void AudioSource::OnEnable() {
    if (settings_.playOnAwake) {
        Play();
    }
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    if (system_ != nullptr && AudioSystem::Current() == system_ && system_->Serial() == systemSerial_) {
        system_->Unregister(this);
    }
}

void AudioSource::OnApplicationPause(bool paused) {
    if (SoftwareMixer* m = Mixer()) {
        m->SetPaused(paused);
    }
}

SoftwareMixer* AudioSource::Mixer() const {
    if (system_ == nullptr || id_ == 0 || AudioSystem::Current() != system_ || system_->Serial() != systemSerial_) {
        return nullptr;
    }
    return &system_->Mixer();
}

float AudioSource::ComputeGain(float listenerDistance) const {
    if (settings_.mute) {
        return 0.0f;
    }
    float gain = std::max(settings_.volume, 0.0f);
    if (group_) {
        gain *= group_.Gain();
    }
    if (!settings_.ignoreListenerVolume) {
        gain *= AudioListener::Volume();
    }
    const float blend = std::clamp(settings_.spatialBlend, 0.0f, 1.0f);
    if (blend > 0.0f && listenerDistance >= 0.0f) {
        const float lo = std::max(settings_.minDistance, 0.0f);
        const float hi = std::max(settings_.maxDistance, lo);
        float rolloff = 1.0f;
        if (listenerDistance >= hi) {
            rolloff = listenerDistance > lo ? 0.0f : 1.0f;
        } else if (listenerDistance > lo) {
            rolloff = (hi - listenerDistance) / (hi - lo);
        }
        gain *= (1.0f - blend) + blend * rolloff;
    }
    return gain;
}

void AudioSource::Push() {
    if (Mixer() != nullptr) {
        system_->SyncSource(*this);
    }
}

void AudioSource::SetOutputAudioMixerGroup(AudioMixerGroup group) {
    group_ = std::move(group);
    Push();
}

void AudioSource::SetVolume(float volume) {
    settings_.volume = std::max(Sanitised(volume, 0.0f), 0.0f);
    Push();
}

void AudioSource::SetPitch(float pitch) {
    settings_.pitch = Sanitised(pitch, 1.0f);
    Push();
}

void AudioSource::SetLoop(bool loop) {
    settings_.loop = loop;
    if (SoftwareMixer* m = Mixer()) {
        m->SetPrimaryLoop(id_, loop);
    }
}

void AudioSource::SetMute(bool mute) {
    settings_.mute = mute;
    Push();
}

void AudioSource::SetIgnoreListenerVolume(bool ignore) {
    settings_.ignoreListenerVolume = ignore;
    Push();
}

void AudioSource::SetSpatialBlend(float blend) {
    settings_.spatialBlend = std::clamp(Sanitised(blend, 0.0f), 0.0f, 1.0f);
    Push();
}

void AudioSource::SetMinDistance(float metres) {
    settings_.minDistance = std::max(Sanitised(metres, 1.0f), 0.0f);
    Push();
}

void AudioSource::SetMaxDistance(float metres) {
    settings_.maxDistance = std::max(Sanitised(metres, 30.0f), 0.0f);
    Push();
}

void AudioSource::Play() {
    SoftwareMixer* m = Mixer();
    if (m == nullptr || !clip_ || !IsActiveAndEnabled()) {
        return;
    }
    paused_ = false;
    system_->SyncSource(*this);
    m->Play(id_, clip_.Shared(), 1.0f, settings_.loop, true);
}

void AudioSource::Stop() {
    paused_ = false;
    if (SoftwareMixer* m = Mixer()) {
        m->Stop(id_);
    }
}

void AudioSource::Pause() {
    if (Mixer() != nullptr && !paused_) {
        paused_ = true;
        Push();
    }
}

void AudioSource::UnPause() {
    if (paused_) {
        paused_ = false;
        Push();
    }
}

void AudioSource::PlayOneShot(AudioClipPtr clip, float volumeScale) {
    SoftwareMixer* m = Mixer();
    if (m == nullptr || !clip || !IsActiveAndEnabled()) {
        return;
    }
    system_->SyncSource(*this);
    m->Play(id_, std::move(clip), Sanitised(volumeScale, 0.0f), false, false);
}

bool AudioSource::IsPlaying() const {
    SoftwareMixer* m = Mixer();
    return m != nullptr && !paused_ && m->HasVoices(id_);
}

float AudioSource::Time() const {
    SoftwareMixer* m = Mixer();
    return m != nullptr ? static_cast<float>(m->PrimaryTime(id_)) : 0.0f;
}

} // namespace eng
