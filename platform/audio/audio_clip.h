#pragma once
// Decoded sound: interleaved 32-bit float samples in [-1, 1] at the clip's own rate.
//
// Clips are shared, immutable assets (`AudioClipPtr`; nothing changes a clip once built): the mixer thread reads
// them while the main thread may drop its last reference, so a playing voice keeps its clip alive.
// Decoding keeps the file's rate; the mixer resamples to the device rate while it plays (linear
// interpolation), which also gives pitch for free. Files with more than two channels keep the
// first two.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace eng {

class AudioClip;
using AudioClipPtr = std::shared_ptr<AudioClip>;

class AudioClip {
public:
    // `samples` are interleaved frames of `channels` (1 or 2) values each.
    AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    // Number of frames (one value per channel each).
    std::int64_t frames() const { return frames_; }
    // Seconds at the clip's own rate.
    float length() const { return static_cast<float>(static_cast<double>(frames_) / sampleRate_); }
    std::span<const float> samples() const { return samples_; }

    // Builds a clip from a generator; handy for tests and synthesised sounds.
    static AudioClipPtr FromSamples(std::string name, int channels, int sampleRate, std::vector<float> samples);

    // Decoders. `name` is kept for logs; the format is told by the data, not the name.
    static ResultOf<AudioClipPtr> DecodeWav(std::span<const std::uint8_t> data, std::string name);
    static ResultOf<AudioClipPtr> DecodeOgg(std::span<const std::uint8_t> data, std::string name);
    // Picks the decoder from the data's magic bytes ("RIFF" or "OggS").
    static ResultOf<AudioClipPtr> Decode(std::span<const std::uint8_t> data, std::string name);
    // Reads and decodes a file; the clip is named after the file without folder and extension.
    static ResultOf<AudioClipPtr> Load(const std::string& path);

private:
    std::string name_;
    int channels_;
    int sampleRate_;
    std::int64_t frames_;
    std::vector<float> samples_;
};

// Writes 16-bit PCM WAV bytes for interleaved float samples (clamped to [-1, 1]).
std::vector<std::uint8_t> EncodeWav16(std::span<const float> samples, int channels, int sampleRate);

} // namespace eng
