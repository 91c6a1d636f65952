#include "platform/audio/audio_system.h"

#include <algorithm>

#include "platform/audio/audio_source.h"
#include "platform/core/scene_object.h"

namespace eng {

namespace {
AudioSystem* currentSystem = nullptr;
std::uint64_t nextSerial = 1;
} // namespace

AudioSystem::AudioSystem(AudioSystemSettings settings)
    : device_(OpenAudioDevice(settings.device)), mixer_(device_->SampleRate()), serial_(nextSerial++),
      previous_(currentSystem) {
    currentSystem = this;
    device_->Start(mixer_);
}

AudioSystem::~AudioSystem() {
    // The world keeps plain pointers to its systems: leave it before going away.
    if (World::HasCurrent()) {
        World::Current().RemoveSystem(this);
    }
    device_->Close();
    for (AudioSource* s : sources_) {
        s->system_ = nullptr;
        s->id_ = 0;
    }
    if (currentSystem == this) {
        currentSystem = previous_;
    }
}

AudioSystem* AudioSystem::Current() {
    return currentSystem;
}

void AudioSystem::Register(AudioSource* source) {
    source->system_ = this;
    source->systemSerial_ = serial_;
    source->id_ = mixer_.AddSource();
    sources_.push_back(source);
}

void AudioSystem::Unregister(AudioSource* source) {
    mixer_.RemoveSource(source->id_);
    std::erase(sources_, source);
    source->system_ = nullptr;
    source->id_ = 0;
}

AudioListener* AudioSystem::Listener() {
    AudioListener* l = listener_.Get();
    if (l != nullptr && l->Alive() && l->IsActiveAndEnabled()) {
        return l;
    }
    // Searching walks every object: at most once a frame while there is no listener.
    if (!World::HasCurrent() || World::Current().Time().frameCount == lastSearchFrame_) {
        return nullptr;
    }
    lastSearchFrame_ = World::Current().Time().frameCount;
    l = World::Current().FindObjectOfType<AudioListener>();
    listener_ = l;
    return l;
}

float AudioSystem::ListenerDistance(const AudioSource& source) {
    if (source.SpatialBlend() <= 0.0f) {
        return 0.0f;
    }
    AudioListener* l = Listener();
    if (l == nullptr) {
        return -1.0f;
    }
    return Vector3::Distance(l->Transform().Position(), source.Transform().Position());
}

void AudioSystem::SyncSource(AudioSource& s) {
    mixer_.SetSource(s.id_, s.ComputeGain(ListenerDistance(s)), s.Pitch(), s.paused_);
}

void AudioSystem::Sync() {
    for (AudioSource* s : sources_) {
        SyncSource(*s);
    }
}

void AudioSystem::EndOfFrame() {
    Sync();
}

std::vector<float> AudioSystem::Pull(int frames) {
    auto* null = dynamic_cast<NullAudioDevice*>(device_.get());
    if (null == nullptr) {
        return {};
    }
    Sync();
    return null->Pull(frames);
}

void AudioSystem::SetListener(AudioListener* listener) {
    listener_ = listener;
    lastSearchFrame_ = -1;
}

} // namespace eng
