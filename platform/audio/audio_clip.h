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

    const std::string& Name() const { return name_; }
    int Channels() const { return channels_; }
    int SampleRate() const { return sampleRate_; }
    // Number of frames (one value per channel each).
    std::int64_t Frames() const { return frames_; }
    // Seconds at the clip's own rate.
    float Length() const { return static_cast<float>(static_cast<double>(frames_) / sampleRate_); }
    std::span<const float> Samples() const { return samples_; }

    // Builds a clip from a generator; handy for tests and synthesised sounds.
    static AudioClipPtr FromSamples(std::string name, int channels, int sampleRate, std::vector<float> samples);
    // A clip without frames (mono, 48 kHz): what a damaged sound file loads as. The mixer accepts it and
    // plays nothing.
    static AudioClipPtr Silent(std::string name);

    // What a sound file may declare. Sizes are checked against these before any sample memory is
    // reserved, so a damaged or hostile file costs at most what an honest one of its size would.
    // Values (frames x channels): 10 minutes of 48 kHz stereo, 230 MB of floats.
    static constexpr std::int64_t kMaxValues = std::int64_t{10} * 60 * 48000 * 2;
    // Channels a file may have (the first two are kept) and its rate in Hz.
    static constexpr int kMaxChannels = 8;
    static constexpr int kMaxSampleRate = 384000;
    // Values per byte of the file: Vorbis at its lowest rates stores about 100, long silence about 700,
    // compressed WAV codecs fewer than 30. A file declaring more is damaged, whatever the cap allows.
    static constexpr std::int64_t kMaxValuesPerByte = 4096;

    // Decoders. `name` is kept for logs; the format is told by the data, not the name. A WAV must be
    // "RIFF"/"WAVE" whose chunks all fit in the data, with a format chunk, then a data chunk of at least
    // one frame; an OGG must hold Vorbis and end with a whole page that closes the stream (a cut download
    // does not). An OGG chaining several streams one after another is refused rather than cut to its
    // first: a clip is one stream at one rate. An OGG yields at most the frames it declares. Samples are
    // float in [-1, 1] (values outside are clamped, non-finite ones read 0). Fail, with the reason, on
    // anything else and on sizes beyond the limits above.
    static ResultOf<AudioClipPtr> DecodeWav(std::span<const std::uint8_t> data, std::string name);
    static ResultOf<AudioClipPtr> DecodeOgg(std::span<const std::uint8_t> data, std::string name);
    // Picks the decoder from the data's magic bytes ("RIFF" or "OggS").
    static ResultOf<AudioClipPtr> Decode(std::span<const std::uint8_t> data, std::string name);
    // Reads and decodes a file; the clip is named `name`, or after the file without folder and extension
    // when that is empty. Fails, without logging, only when the file cannot be read: a file that does
    // not decode logs one error (its path and why) and loads as Silent().
    static ResultOf<AudioClipPtr> Load(const std::string& path, std::string name = {});

private:
    std::string name_;
    int channels_;
    int sampleRate_;
    std::int64_t frames_;
    std::vector<float> samples_;
};

// AudioClip::Decode on a memory buffer, named "memory" unless told: the entry point for damaged-data
// tests and fuzzing.
ResultOf<AudioClipPtr> DecodeAudioClip(std::span<const std::uint8_t> data, std::string name = "memory");

// Writes 16-bit PCM WAV bytes for interleaved float samples (clamped to [-1, 1]).
std::vector<std::uint8_t> EncodeWav16(std::span<const float> samples, int channels, int sampleRate);

} // namespace eng
