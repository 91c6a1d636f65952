#include "platform/audio/audio_device.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <SDL.h>

#include "platform/base/log.h"

namespace eng {

std::vector<float> NullAudioDevice::Pull(int frames) {
    if (mixer_ == nullptr || frames <= 0) {
        return {};
    }
    std::vector<float> out(static_cast<std::size_t>(frames) * SoftwareMixer::kChannels);
    mixer_->Mix(out.data(), frames);
    return out;
}

namespace {

class SdlAudioDevice final : public AudioDevice {
public:
    SdlAudioDevice(SDL_AudioDeviceID device, int sampleRate, bool ownsSubsystem)
        : device_(device), sampleRate_(sampleRate), ownsSubsystem_(ownsSubsystem) {}
    ~SdlAudioDevice() override { Close(); }
    int SampleRate() const override { return sampleRate_; }
    bool Audible() const override { return true; }
    void Start(SoftwareMixer& mixer) override {
        SDL_LockAudioDevice(device_);
        mixer_ = &mixer;
        SDL_UnlockAudioDevice(device_);
        SDL_PauseAudioDevice(device_, 0);
    }
    void Close() override {
        if (device_ != 0) {
            SDL_CloseAudioDevice(device_); // waits for a callback in flight
            device_ = 0;
            if (ownsSubsystem_) {
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        }
    }
    static void Callback(void* user, Uint8* stream, int bytes) {
        auto* self = static_cast<SdlAudioDevice*>(user);
        auto* out = reinterpret_cast<float*>(stream);
        const int frames = bytes / static_cast<int>(sizeof(float) * SoftwareMixer::kChannels);
        if (self->mixer_ == nullptr) {
            std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * SoftwareMixer::kChannels, 0.0f);
            return;
        }
        self->mixer_->Mix(out, frames);
        for (int i = 0; i < frames * SoftwareMixer::kChannels; ++i) {
            out[i] = std::clamp(out[i], -1.0f, 1.0f);
        }
    }
    void SetDevice(SDL_AudioDeviceID device, int sampleRate) {
        device_ = device;
        sampleRate_ = sampleRate;
    }

private:
    SDL_AudioDeviceID device_;
    int sampleRate_;
    bool ownsSubsystem_;
    SoftwareMixer* mixer_ = nullptr;
};

#ifdef __linux__
// True when this machine plainly has nowhere to play sound: no sound server socket and no ALSA
// card. Asking SDL anyway would make the ALSA library print its own errors before SDL gives up.
bool NoAudioOutputHere() {
    if (std::getenv("SDL_AUDIODRIVER") != nullptr || std::getenv("PULSE_SERVER") != nullptr) {
        return false; // the user chose; let SDL try
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        for (const char* socket : {"pulse/native", "pipewire-0"}) {
            if (fs::exists(fs::path(runtime) / socket, ec)) {
                return false;
            }
        }
    }
    std::ifstream cards("/proc/asound/cards");
    if (!cards) {
        return true;
    }
    std::string first;
    std::getline(cards, first);
    return first.find("no soundcards") != std::string::npos;
}
#endif

std::unique_ptr<AudioDevice> FallBack(const AudioDeviceSettings& settings, const std::string& why) {
    Log::Warning("Audio: no output device (" + why + "); sound is off for this run");
    return std::make_unique<NullAudioDevice>(settings.sampleRate);
}

} // namespace

std::unique_ptr<AudioDevice> OpenAudioDevice(const AudioDeviceSettings& settings) {
    if (settings.kind == AudioDeviceKind::Null) {
        return std::make_unique<NullAudioDevice>(settings.sampleRate);
    }
#ifdef __linux__
    if (NoAudioOutputHere()) {
        return FallBack(settings, "no sound card or sound server found");
    }
#endif
    const bool wasInitialised = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    if (!wasInitialised && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return FallBack(settings, SDL_GetError());
    }
    auto device = std::make_unique<SdlAudioDevice>(0, settings.sampleRate, !wasInitialised);
    SDL_AudioSpec want{};
    want.freq = settings.sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = SoftwareMixer::kChannels;
    want.samples = static_cast<Uint16>(std::clamp(settings.bufferFrames, 64, 8192));
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    // SDL converts format and channels for us; only the rate may differ, and the mixer adapts to it.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        const std::string why = SDL_GetError();
        if (!wasInitialised) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        return FallBack(settings, why);
    }
    device->SetDevice(id, have.freq);
    Log::Info("Audio: " + std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") + " device at " +
              std::to_string(have.freq) + " Hz");
    return device;
}

} // namespace eng
