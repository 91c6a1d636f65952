#pragma once
// The audio layer's engine system: owns the float mixer and the output device, keeps every audio
// source's gain and pitch in step with its settings, the mixer groups and the listener.
//
// The app creates one and registers it with `world.AddSystem(&audio, AudioSystem::kOrder)`; sources
// find it through `AudioSystem::Current()`. With no system, sources are silent no-ops. Gains are
// pushed to the mixer at the end of every frame (step 9) and whenever a source changes, so a mixer
// parameter or a moving listener takes effect within a frame. Tests use the null device and pull
// samples with `Pull`, which brings every gain up to date first.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/software_mixer.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace eng {

class AudioSource;
class AudioListener;

struct AudioSystemSettings {
    AudioDeviceSettings device{};
};

class AudioSystem final : public EngineSystem {
public:
    static constexpr int kOrder = 500;

    explicit AudioSystem(AudioSystemSettings settings = {});
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The live system created last, or null.
    static AudioSystem* Current();

    void EndOfFrame() override;

    SoftwareMixer& Mixer() { return mixer_; }
    AudioDevice& Device() { return *device_; }
    // False when sound goes nowhere (the null device).
    bool Audible() const { return device_->Audible(); }

    // Brings every source up to date with its settings, groups and the listener.
    void Sync();
    void SyncSource(AudioSource& source);
    // With the null device: syncs, then mixes `frames` stereo frames. Empty with a real device.
    std::vector<float> Pull(int frames);

    // Holds every voice (output silent) while the application is in the background.
    void SetApplicationPaused(bool paused) { mixer_.SetPaused(paused); }
    void ApplicationPause(bool paused) override { SetApplicationPaused(paused); }

    void SetListener(AudioListener* listener);
    // The listener 3-D sources are heard from: the one set, else the first active one found.
    AudioListener* Listener();

    std::size_t SourceCount() const { return sources_.size(); }
    std::uint64_t Serial() const { return serial_; }

private:
    friend class AudioSource;
    void Register(AudioSource* source);
    void Unregister(AudioSource* source);
    float ListenerDistance(const AudioSource& source);

    std::unique_ptr<AudioDevice> device_; // opened first: the mixer runs at the device's rate
    SoftwareMixer mixer_;
    std::vector<AudioSource*> sources_; // registered in Awake, removed in OnDestroy
    Ref<AudioListener> listener_;
    std::int64_t lastSearchFrame_ = -1;
    std::uint64_t serial_;
    AudioSystem* previous_ = nullptr;
};

} // namespace eng
