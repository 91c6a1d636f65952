#pragma once
// Volume fades of audio sources, shared by the sound-effect player, its music component and the music
// manager.
//
// A fade is a routine of its owner that wakes at the end of every frame and moves the source's volume
// toward its target by (game frame time / seconds), clamped at the target, so it freezes while the time
// scale is 0. A fade time of 0 or less (or not a number) jumps to the target at the first step. The
// target is read again at every step, so a target that depends on settings follows them.
//
// Each source has at most one fade: starting a fade on a source ends the one running on it, so a
// fade-in can never pull against the fade-out that replaced it. Fades hold handles, never pointers:
// a fade whose source is destroyed (by a timer, a scene change, anything) ends at its next step.
// Owner destroyed or deactivated: its routines, and with them its fades, are dropped. Main thread only.

#include <functional>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

namespace Torvik::audio {

// The volume a fade moves toward, 0 to 1.
using FadeTarget = std::function<float()>;
// Called once when the target is reached, with the source (still alive).
using FadeReached = std::function<void(eng::AudioSource&)>;

class SourceFades {
public:
    explicit SourceFades(eng::Behaviour& owner) : owner_(owner) {}
    SourceFades(const SourceFades&) = delete;
    SourceFades& operator=(const SourceFades&) = delete;

    // Starts a fade of `source` toward `target()` over `seconds` per unit of volume, ending any fade
    // already running on it. The first step comes at the end of the current frame. Nothing when the
    // source is gone.
    void FadeTo(const eng::Ref<eng::AudioSource>& source, FadeTarget target, float seconds, FadeReached reached = {});
    // Ends the fade of `source`, if one runs; its volume stays where it is.
    void Cancel(const eng::Ref<eng::AudioSource>& source);
    // True while a fade of `source` runs.
    bool IsFading(const eng::Ref<eng::AudioSource>& source) const;

    // A target that never changes.
    static FadeTarget Constant(float volume);
    // `seconds` as a fade or delay length: NaN and negatives read 0.
    static float Seconds(float seconds);

private:
    struct Entry {
        eng::Ref<eng::AudioSource> source;
        eng::RoutineHandle routine;
    };
    void Prune();

    eng::Behaviour& owner_;
    std::vector<Entry> entries_;
};

// How a new music source is set up.
struct MusicSourceSettings {
    eng::AudioClipPtr clip;
    float pitch = 1;
    bool loop = false;
    float spatialBlend = 0;
    eng::AudioMixerGroup group; // empty: the source bypasses the mixer
};

// Adds a source to `object` that ignores the global listener volume, plays `settings.clip` with linear
// roll-off and starts at volume 0, and starts it. The caller fades it in.
eng::AudioSource* AddMusicSource(eng::SceneObject& object, const MusicSourceSettings& settings);

} // namespace Torvik::audio
