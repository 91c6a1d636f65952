#pragma once
// The game's background music and the player's music and sound volume settings.
//
// Music is chosen by tag: the files the resource list (Torvik::ResourceFiles) holds directly in
// "Musics/" carry tags; playing a tag plays the next of its files in turn (sorted by their first id),
// cross-fading from the previous track. Tracks do not loop: a watchdog on the runner checks every 5
// seconds of real time (the time scale does not slow it) and plays the current tag again when no
// music sounds, which steps through the tag's files. The first music of a run therefore starts about
// 5 seconds after start-up with the tag "menu" unless PlayMusic came first.
//
// Start-up (`RegisterStartupHooks`, before the first scene loads): an object "AudioManager" in the
// persistent scene carries the runner, which sets the global listener volume to SoundVolume() and
// adds the plain source that PlaySound uses.
//
// Volumes are a model of their own, beside AudioPlayer's mixer channels. Preferences, each 1 when never
// written: "AudioManager.MusicVolume" and "AudioManager.MusicVolumeFactor" scale the music,
// "AudioManager.SoundVolume" is the global listener volume, applied at start-up. Music sources ignore
// the listener volume and have no mixer group, so they bypass the mixer (Master included): neither
// SoundVolume nor AudioPlayer's Master channel silences them. "AudioManager.MusicIndex.<tag>" counts
// how often each tag was started; the count survives runs, so a new run goes on with the next file.
//
// Fades run at the end of every frame on the game clock (see source_fades.h) and a source has at most
// one: a replaced track fades out (its fade-in ends) and is destroyed once silent. The fade-in's target,
// requested volume x MusicVolume x MusicVolumeFactor, is read at every step, so a volume change made
// during a fade-in holds. Main thread only.

#include <span>
#include <string>
#include <string_view>

#include "audio/source_fades.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/resources/asset_ref.h"

namespace Torvik {

// The music now playing.
struct MusicSource {
    float targetVolume = 1; // what the caller asked for, before the volume settings
    eng::Ref<eng::AudioSource> source;
};

// The persistent component that runs the music's fades and the watchdog.
class AudioManagerRunner final : public eng::Behaviour {
public:
    AudioManagerRunner() : fades_(*this) {}

    // Applies SoundVolume to the listener and adds the sound source.
    void Awake() override;
    // Starts the watchdog.
    void Start() override;

    // Plays the next file of `tag` (see AudioManager::PlayMusic). Nothing changes when the list has no
    // file of that tag; a listed file that does not load is skipped, its turn used up.
    void Play(std::string_view tag, float volume, float fadeInTime, float fadeOutTime);

private:
    eng::Routine Watchdog();
    void CrossFade(eng::AudioClipPtr clip, float volume, float fadeInTime, float fadeOutTime);

    audio::SourceFades fades_;
};

class AudioManager {
public:
    static constexpr std::string_view kObjectName = "AudioManager";
    static constexpr std::string_view kMusicFolder = "Musics";
    static constexpr std::string_view kStartTag = "menu";
    static constexpr double kWatchdogSeconds = 5;
    // Fades of the music switches, seconds of game time per unit of volume.
    static constexpr float kFadeSeconds = 1;

    // Creates the runner in start-up phase 3 (BeforeSceneLoad).
    static void RegisterStartupHooks();
    // The runner, created with its persistent object on first call.
    static AudioManagerRunner* Initialize();
    // The live runner, or null before Initialize.
    static AudioManagerRunner* Runner();

    // Switches the music to `tag` at `volume` (fades of 1 s). Nothing when `tag` is already the
    // current tag, even with another volume. Before the runner exists only the tag and volume are
    // kept, for the watchdog.
    static void PlayMusic(std::string_view tag, float volume);

    // A one-shot on the sound source, then the source's pitch set to `pitch` (for every sound it
    // plays, the new one included). Nothing for a missing clip or before the runner exists.
    static void PlaySound(const eng::AudioClipPtr& soundClip, float pitch);
    static void PlaySound(const eng::AssetRef<eng::AudioClip>& soundClip, float pitch);
    // One of `soundClip`: an integer drawn uniformly from 0 to 99, modulo the count (so the first
    // clips come up slightly more often when the count does not divide 100). Nothing for none.
    static void PlaySound(std::span<const eng::AudioClipPtr> soundClip, float pitch);
    static void PlaySound(std::span<const eng::AssetRef<eng::AudioClip>> soundClip, float pitch);
    // The index PlaySound(clips) plays for the draw `draw` (0 to 99) among `count` clips.
    static int ClipIndexForDraw(int draw, int count);

    // The settings; writing the music ones sets the current music source's volume at once to
    // targetVolume x MusicVolume x MusicVolumeFactor, writing SoundVolume sets the listener volume.
    static float MusicVolume();
    static void SetMusicVolume(float value);
    static float MusicVolumeFactor();
    static void SetMusicVolumeFactor(float value);
    static float SoundVolume();
    static void SetSoundVolume(float value);

    // "AudioManager.MusicIndex.<tag>".
    static std::string MusicIndexKey(std::string_view tag);

    // State, for the runner and for tests.
    static MusicSource& CurrentSource();
    static const std::string& CurrentTag();
    static float CurrentVolume();
    // The sound source; null before the runner exists.
    static eng::AudioSource* SoundSource();

private:
    static void ApplyMusicVolume();
};

} // namespace Torvik
