// Cost of the float mixer: one second of 48 kHz stereo in device-sized buffers.
// The figure to watch is the share of one core, reported as "core%" (time spent / audio time).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/audio/software_mixer.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBuffer = 1024;

// A 2 s looping tone at 44.1 kHz, so every voice takes the resampling path.
eng::AudioClipPtr Tone(float hz, int channels) {
    const int rate = 44100;
    const int frames = rate * 2;
    std::vector<float> s(static_cast<std::size_t>(frames * channels));
    for (int f = 0; f < frames; ++f) {
        const float v = 0.1f * std::sin(2.0f * std::numbers::pi_v<float> * hz * static_cast<float>(f) / rate);
        for (int c = 0; c < channels; ++c) {
            s[static_cast<std::size_t>(f) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = v;
        }
    }
    return eng::AudioClip::FromSamples("tone", channels, rate, std::move(s));
}

void MixVoices(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    eng::SoftwareMixer mixer(kRate);
    const auto mono = Tone(440.0f, 1);
    const auto stereo = Tone(330.0f, 2);
    for (int i = 0; i < voices; ++i) {
        const auto id = mixer.AddSource();
        mixer.SetSource(id, 0.5f, 0.8f + 0.01f * static_cast<float>(i % 40), false);
        mixer.Play(id, i % 4 == 0 ? stereo : mono, 1.0f, true, true);
    }
    std::vector<float> buffer(static_cast<std::size_t>(kBuffer) * eng::SoftwareMixer::kChannels);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int done = 0; done < kRate; done += kBuffer) {
            mixer.Mix(buffer.data(), kBuffer);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    // Each iteration renders one second of audio, so seconds per iteration is the share of a core.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["core%"] = 100.0 * seconds / static_cast<double>(state.iterations());
}
BENCHMARK(MixVoices)->Arg(8)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

} // namespace
