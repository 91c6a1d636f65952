#include "platform/audio/software_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace eng {

SoftwareMixer::SoftwareMixer(int sampleRate) : sampleRate_(std::max(sampleRate, 1)) {}

SoftwareMixer::SourceId SoftwareMixer::AddSource() {
    std::lock_guard lock(mutex_);
    SourceId id;
    if (!free_.empty()) {
        id = free_.back();
        free_.pop_back();
    } else {
        sources_.emplace_back();
        id = static_cast<SourceId>(sources_.size());
    }
    sources_[id - 1] = Source{};
    sources_[id - 1].used = true;
    return id;
}

void SoftwareMixer::RemoveSource(SourceId id) {
    std::lock_guard lock(mutex_);
    if (!Valid(id)) {
        return;
    }
    std::erase_if(voices_, [&](const Voice& v) { return v.source == id; });
    sources_[id - 1].used = false;
    free_.push_back(id);
}

void SoftwareMixer::SetSource(SourceId id, float gain, float pitch, bool paused) {
    std::lock_guard lock(mutex_);
    if (!Valid(id)) {
        return;
    }
    Source& s = sources_[id - 1];
    s.gain = std::isfinite(gain) ? std::max(gain, 0.0f) : 0.0f;
    s.pitch = std::isfinite(pitch) ? pitch : 1.0f;
    s.paused = paused;
}

void SoftwareMixer::Play(SourceId id, AudioClipPtr clip, float volumeScale, bool loop, bool primary,
                         double startSeconds) {
    if (!clip || clip->Frames() == 0) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (!Valid(id)) {
        return;
    }
    if (primary) {
        std::erase_if(voices_, [&](const Voice& v) { return v.source == id && v.primary; });
    }
    Voice v;
    v.rateRatio = static_cast<double>(clip->SampleRate()) / sampleRate_;
    v.position = std::clamp(startSeconds * clip->SampleRate(), 0.0, static_cast<double>(clip->Frames() - 1));
    v.clip = std::move(clip);
    v.source = id;
    v.volumeScale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f;
    v.loop = loop;
    v.primary = primary;
    voices_.push_back(std::move(v));
}

void SoftwareMixer::Stop(SourceId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [&](const Voice& v) { return v.source == id; });
}

void SoftwareMixer::SetPrimaryLoop(SourceId id, bool loop) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.source == id && v.primary) {
            v.loop = loop;
        }
    }
}

bool SoftwareMixer::HasVoices(SourceId id) const {
    std::lock_guard lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source == id; });
}

bool SoftwareMixer::HasPrimary(SourceId id) const {
    std::lock_guard lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source == id && v.primary; });
}

double SoftwareMixer::PrimaryTime(SourceId id) const {
    std::lock_guard lock(mutex_);
    for (const Voice& v : voices_) {
        if (v.source == id && v.primary) {
            return v.position / v.clip->SampleRate();
        }
    }
    return 0.0;
}

void SoftwareMixer::SetPaused(bool paused) {
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

bool SoftwareMixer::Paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

int SoftwareMixer::VoiceCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(voices_.size());
}

bool SoftwareMixer::MixVoice(Voice& v, float gain, double step, float* out, int frames) {
    const AudioClip& clip = *v.clip;
    const float* data = clip.Samples().data();
    const std::int64_t length = clip.Frames();
    const bool stereo = clip.Channels() == 2;
    double pos = v.position;
    for (int f = 0; f < frames; ++f) {
        if (pos >= static_cast<double>(length)) {
            if (!v.loop) {
                return false;
            }
            pos = std::fmod(pos, static_cast<double>(length));
        }
        const auto i = static_cast<std::int64_t>(pos);
        const float frac = static_cast<float>(pos - static_cast<double>(i));
        // The last frame of a one-shot holds its value rather than reading past the end.
        const std::int64_t j = i + 1 < length ? i + 1 : (v.loop ? 0 : i);
        float* const frame = out + 2 * static_cast<std::ptrdiff_t>(f);
        if (stereo) {
            const float l0 = data[2 * i], l1 = data[2 * j];
            const float r0 = data[2 * i + 1], r1 = data[2 * j + 1];
            frame[0] += (l0 + (l1 - l0) * frac) * gain;
            frame[1] += (r0 + (r1 - r0) * frac) * gain;
        } else {
            const float s0 = data[i], s1 = data[j];
            const float s = (s0 + (s1 - s0) * frac) * gain;
            frame[0] += s;
            frame[1] += s;
        }
        pos += step;
    }
    v.position = pos;
    if (pos >= static_cast<double>(length) && !v.loop) {
        return false;
    }
    return true;
}

void SoftwareMixer::Mix(float* out, int frames) {
    std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(frames) * kChannels);
    std::lock_guard lock(mutex_);
    if (paused_) {
        return;
    }
    for (std::size_t k = 0; k < voices_.size();) {
        Voice& v = voices_[k];
        const Source& s = sources_[v.source - 1];
        const double step = v.rateRatio * s.pitch;
        bool alive = true;
        if (!s.paused && step > 0.0) {
            alive = MixVoice(v, s.gain * v.volumeScale, step, out, frames);
        }
        if (alive) {
            ++k;
        } else {
            voices_[k] = std::move(voices_.back());
            voices_.pop_back();
        }
    }
}

} // namespace eng
