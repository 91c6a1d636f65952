#pragma once
// The float voice mixer behind every audio device.
//
// A source here is a slot with a gain, a pitch and a paused flag; a voice is one clip playing on a
// source. Each output frame is the sum over voices of
//   clip sample (linearly interpolated) * source gain * voice volume scale
// and a voice advances by (clip rate / output rate) * source pitch frames per output frame, so the
// source's pitch retunes every voice it carries, one-shots included. Each source has at most one
// primary voice (what `Play` starts; starting another replaces it) and any number of one-shots.
// Output is interleaved stereo; mono clips go to both sides at full level. Nothing is clamped here:
// the device clamps when it converts.
//
// Thread-safety: every member locks one mutex, so the main thread may change sources while the
// device thread mixes. Gains change at buffer boundaries.

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace eng {

class SoftwareMixer {
public:
    using SourceId = std::uint32_t; // 0 is "none"

    explicit SoftwareMixer(int sampleRate = 48000);
    int SampleRate() const { return sampleRate_; }
    static constexpr int kChannels = 2;

    SourceId AddSource();
    // Ends the source's voices and frees its slot.
    void RemoveSource(SourceId id);
    void SetSource(SourceId id, float gain, float pitch, bool paused);

    // Starts `clip` at `startSeconds` into it. A primary voice replaces the source's previous one.
    void Play(SourceId id, AudioClipPtr clip, float volumeScale, bool loop, bool primary, double startSeconds = 0);
    // Ends every voice of the source.
    void Stop(SourceId id);
    void SetPrimaryLoop(SourceId id, bool loop);
    // True while the source has any voice.
    bool HasVoices(SourceId id) const;
    bool HasPrimary(SourceId id) const;
    // Seconds into the primary voice's clip; 0 without one.
    double PrimaryTime(SourceId id) const;

    // While paused the output is silence and no voice advances (the application is in the background).
    void SetPaused(bool paused);
    bool Paused() const;

    // Writes `frames` stereo frames (2 * frames floats) to `out`, overwriting it.
    void Mix(float* out, int frames);

    int VoiceCount() const;

private:
    struct Source {
        float gain = 1;
        float pitch = 1;
        bool paused = false;
        bool used = false;
    };
    struct Voice {
        AudioClipPtr clip;
        SourceId source = 0;
        double position = 0; // frames into the clip
        double rateRatio = 1;
        float volumeScale = 1;
        bool loop = false;
        bool primary = false;
    };
    bool Valid(SourceId id) const { return id != 0 && id <= sources_.size() && sources_[id - 1].used; }
    // Mixes one voice; false once it has ended.
    static bool MixVoice(Voice& v, float gain, double step, float* out, int frames);

    int sampleRate_;
    mutable std::mutex mutex_;
    std::vector<Source> sources_;
    std::vector<SourceId> free_;
    std::vector<Voice> voices_;
    bool paused_ = false;
};

} // namespace eng
