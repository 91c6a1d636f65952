#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <SDL.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "platform/storage/files.h"

namespace eng {

AudioClip::AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)), channels_(std::clamp(channels, 1, 2)), sampleRate_(std::max(sampleRate, 1)),
      frames_(static_cast<std::int64_t>(samples.size()) / channels_), samples_(std::move(samples)) {
    samples_.resize(static_cast<std::size_t>(frames_ * channels_));
}

AudioClipPtr AudioClip::FromSamples(std::string name, int channels, int sampleRate, std::vector<float> samples) {
    return std::make_shared<AudioClip>(std::move(name), channels, sampleRate, std::move(samples));
}

namespace {

// Keeps the first two channels of interleaved frames.
std::vector<float> KeepTwoChannels(const float* in, std::size_t frames, int channels) {
    const int kept = std::min(channels, 2);
    std::vector<float> out(frames * static_cast<std::size_t>(kept));
    for (std::size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < kept; ++c) {
            out[f * kept + c] = in[f * channels + c];
        }
    }
    return out;
}

} // namespace

ResultOf<AudioClipPtr> AudioClip::DecodeWav(std::span<const std::uint8_t> data, std::string name) {
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    if (rw == nullptr) {
        return ResultOf<AudioClipPtr>::Fail("WAV " + name + ": " + SDL_GetError());
    }
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length) == nullptr) {
        return ResultOf<AudioClipPtr>::Fail("WAV " + name + ": " + SDL_GetError());
    }
    // Converts the sample format only; rate and channels stay (the mixer resamples as it plays).
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, spec.channels, spec.freq) < 0) {
        SDL_FreeWAV(buffer);
        return ResultOf<AudioClipPtr>::Fail("WAV " + name + ": " + SDL_GetError());
    }
    std::vector<std::uint8_t> work(static_cast<std::size_t>(length) *
                                   static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(work.data(), buffer, length);
    SDL_FreeWAV(buffer);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed != 0 && SDL_ConvertAudio(&cvt) < 0) {
        return ResultOf<AudioClipPtr>::Fail("WAV " + name + ": " + SDL_GetError());
    }
    const int bytes = cvt.needed != 0 ? cvt.len_cvt : static_cast<int>(length);
    const std::size_t values = static_cast<std::size_t>(bytes) / sizeof(float);
    std::vector<float> samples(values);
    std::memcpy(samples.data(), work.data(), values * sizeof(float));
    const int channels = std::max<int>(spec.channels, 1);
    if (channels > 2) {
        samples = KeepTwoChannels(samples.data(), values / channels, channels);
    }
    return AudioClipPtr(FromSamples(std::move(name), std::min(channels, 2), spec.freq, std::move(samples)));
}

ResultOf<AudioClipPtr> AudioClip::DecodeOgg(std::span<const std::uint8_t> data, std::string name) {
    int error = 0;
    stb_vorbis* vorbis = stb_vorbis_open_memory(data.data(), static_cast<int>(data.size()), &error, nullptr);
    if (vorbis == nullptr) {
        return ResultOf<AudioClipPtr>::Fail("OGG " + name + ": not a Vorbis stream (error " + std::to_string(error) +
                                            ")");
    }
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    const int channels = std::max(info.channels, 1);
    std::vector<float> interleaved;
    const unsigned int expected = stb_vorbis_stream_length_in_samples(vorbis);
    interleaved.reserve(static_cast<std::size_t>(expected) * channels);
    std::vector<float> chunk(4096 * static_cast<std::size_t>(channels));
    for (;;) {
        const int frames =
            stb_vorbis_get_samples_float_interleaved(vorbis, channels, chunk.data(), static_cast<int>(chunk.size()));
        if (frames <= 0) {
            break;
        }
        interleaved.insert(interleaved.end(), chunk.begin(), chunk.begin() + frames * channels);
    }
    stb_vorbis_close(vorbis);
    if (channels > 2) {
        interleaved = KeepTwoChannels(interleaved.data(), interleaved.size() / channels, channels);
    }
    return AudioClipPtr(FromSamples(std::move(name), std::min(channels, 2), static_cast<int>(info.sample_rate),
                                    std::move(interleaved)));
}

ResultOf<AudioClipPtr> AudioClip::Decode(std::span<const std::uint8_t> data, std::string name) {
    if (data.size() >= 4 && std::memcmp(data.data(), "RIFF", 4) == 0) {
        return DecodeWav(data, std::move(name));
    }
    if (data.size() >= 4 && std::memcmp(data.data(), "OggS", 4) == 0) {
        return DecodeOgg(data, std::move(name));
    }
    return ResultOf<AudioClipPtr>::Fail("audio " + name + ": neither WAV nor OGG data");
}

ResultOf<AudioClipPtr> AudioClip::Load(const std::string& path) {
    auto bytes = ReadAllBytes(path);
    if (!bytes) {
        return ResultOf<AudioClipPtr>::Fail(bytes.message());
    }
    return Decode(*bytes, std::filesystem::path(path).stem().string());
}

namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

} // namespace

std::vector<std::uint8_t> EncodeWav16(std::span<const float> samples, int channels, int sampleRate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutU32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    PutU16(out, 1); // PCM
    PutU16(out, static_cast<std::uint16_t>(channels));
    PutU32(out, static_cast<std::uint32_t>(sampleRate));
    PutU32(out, static_cast<std::uint32_t>(sampleRate * channels * 2));
    PutU16(out, static_cast<std::uint16_t>(channels * 2));
    PutU16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, dataBytes);
    for (float s : samples) {
        const float c = std::clamp(s, -1.0f, 1.0f);
        PutU16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767.0f))));
    }
    return out;
}

} // namespace eng
