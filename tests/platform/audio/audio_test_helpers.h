#pragma once
// A world with an audio system on the null device, and clips whose samples make sums easy to check.

#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/scene_object.h"
#include "platform/testing/world_fixture.h"

namespace eng::testing {

inline constexpr int kRate = 48000;

// Every sample has the same value, so any interpolation reads it back exactly.
inline AudioClipPtr ConstantClip(float value, int frames = kRate, int rate = kRate) {
    return AudioClip::FromSamples("constant", 1, rate, std::vector<float>(static_cast<std::size_t>(frames), value));
}

// Sample i is i / frames: the output tells how far the voice has advanced.
inline AudioClipPtr RampClip(int frames) {
    std::vector<float> s(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        s[static_cast<std::size_t>(i)] = static_cast<float>(i) / static_cast<float>(frames);
    }
    return AudioClip::FromSamples("ramp", 1, kRate, std::move(s));
}

inline const char* kTestMixer = R"({
  "name": "TestMixer",
  "groups": [{"name": "Master"}, {"name": "Music", "parent": "Master"}, {"name": "VFX", "parent": "Master"},
             {"name": "MusicBox", "parent": "Master/VFX"}],
  "exposed": [{"name": "MasterVolume", "group": "Master"}, {"name": "MusicVolume", "group": "Master/Music"},
              {"name": "VFXVolume", "group": "Master/VFX"}],
  "snapshots": [{"name": "Loud", "values": {"MusicVolume": 0}}, {"name": "Quiet", "values": {"MusicVolume": -20}}],
  "startSnapshot": "Loud"
})";

class AudioTest : public WorldTest {
protected:
    AudioTest() {
        AudioSystemSettings settings;
        settings.device.kind = AudioDeviceKind::Null;
        settings.device.sampleRate = kRate;
        audio_ = std::make_unique<AudioSystem>(settings);
        World().AddSystem(audio_.get(), AudioSystem::kOrder);
    }
    ~AudioTest() override {
        World().RemoveSystem(audio_.get());
        DestroyWorld();
        audio_.reset();
    }

    AudioSystem& Audio() { return *audio_; }

    AudioSource* NewSource(const char* name = "source") { return CreateObject(name)->AddComponent<AudioSource>(); }

    std::shared_ptr<AudioMixer> TestMixer() {
        auto mixer = AudioMixer::FromJson(kTestMixer);
        EXPECT_TRUE(mixer.IsOk()) << mixer.Message();
        return *mixer;
    }

    // The left channel of the next `frames` frames.
    std::vector<float> PullLeft(int frames) {
        std::vector<float> both = audio_->Pull(frames);
        std::vector<float> left(both.size() / 2);
        for (std::size_t i = 0; i < left.size(); ++i) {
            left[i] = both[2 * i];
        }
        return left;
    }
    float PullOne() { return PullLeft(1).at(0); }

private:
    std::unique_ptr<AudioSystem> audio_;
};

} // namespace eng::testing
