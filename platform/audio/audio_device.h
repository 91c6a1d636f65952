#pragma once
// Where mixed samples go: an SDL2 audio device whose callback pulls from the mixer, or the null
// device, which pulls the same samples only when asked (tests, servers, machines without sound).

#include <memory>
#include <vector>

#include "platform/audio/software_mixer.h"

namespace eng {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual int SampleRate() const = 0;
    // False for the null device.
    virtual bool Audible() const = 0;
    // Starts pulling from the mixer (which must outlive the device); called once.
    virtual void Start(SoftwareMixer& mixer) = 0;
    // Stops and releases the output; no pull happens after this returns.
    virtual void Close() = 0;
};

class NullAudioDevice final : public AudioDevice {
public:
    explicit NullAudioDevice(int sampleRate = 48000) : sampleRate_(sampleRate) {}
    int SampleRate() const override { return sampleRate_; }
    bool Audible() const override { return false; }
    void Start(SoftwareMixer& mixer) override { mixer_ = &mixer; }
    void Close() override { mixer_ = nullptr; }
    // Mixes `frames` stereo frames, as a device callback would; empty before Start.
    std::vector<float> Pull(int frames);

private:
    int sampleRate_;
    SoftwareMixer* mixer_ = nullptr;
};

enum class AudioDeviceKind { Automatic, Null };

struct AudioDeviceSettings {
    AudioDeviceKind kind = AudioDeviceKind::Automatic;
    int sampleRate = 48000;
    int bufferFrames = 1024; // about 21 ms at 48 kHz
};

// Opens the SDL device (Automatic) or the null one. When SDL cannot open any device, logs one
// warning and returns the null device, so the game goes on silently.
std::unique_ptr<AudioDevice> OpenAudioDevice(const AudioDeviceSettings& settings);

} // namespace eng
