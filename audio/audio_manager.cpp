/*
 * Keeps one current music track going and plays short sounds on a separate shared source. The tag,
 * the volume and the references to both sources sit in one State reached through Shared(), which
 * the static calls and the runner use alike. PlayMusic and the watchdog both lead to
 * AudioManagerRunner::Play, which picks a file and hands its clip to CrossFade. Volume settings
 * are read back from the preferences on each use, so there is no cached copy to keep in step.
 * Initialize has to come before music or sounds can be heard.
 */
#include "audio/audio_manager.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/http/resource_files.h"
#include "platform/core/scene_object.h"
#include "platform/core/startup.h"
#include "platform/core/static_reset.h"
#include "platform/core/world.h"
#include "platform/math/mathf.h"
#include "platform/math/random.h"
#include "platform/resources/resources.h"
#include "platform/storage/preferences.h"

namespace Torvik {

namespace {

// These strings are the stored names of the player's settings: changing one makes values already
// saved under it read as the default 1.
constexpr std::string_view kMusicVolumeKey = "AudioManager.MusicVolume";
constexpr std::string_view kMusicVolumeFactorKey = "AudioManager.MusicVolumeFactor";
constexpr std::string_view kSoundVolumeKey = "AudioManager.SoundVolume";
// PlaySound(clips) draws from [0, kClipDraws).
constexpr int kClipDraws = 100;

// The members' initial values are also what a static reset restores, so a new member needs an
// initializer that suits a fresh start.
struct State {
    eng::Ref<AudioManagerRunner> runner;
    eng::Ref<eng::AudioSource> soundSource;
    MusicSource currentSource;
    std::string currentTag{AudioManager::kStartTag};
    float currentVolume = 1;
};

State& Shared() {
    static State state;
    // A static initializer runs once, so the reset is registered on the first call and not again.
    // It assigns a fresh State to the same object, which keeps references returned earlier valid.
    static const bool resetRegistered = (eng::RegisterStaticReset([] { state = State(); }), true);
    (void)resetRegistered;
    return state;
}

float VolumeSetting(std::string_view key) {
    return eng::Preferences::Current().GetFloat(key, 1.0f);
}

// Shared by both list overloads. The empty check comes before the draw, so an empty list takes no
// number from the global generator.
template <class Clip>
void PlayOneOf(std::span<const Clip> clips, float pitch) {
    if (clips.empty()) {
        return;
    }
    const int draw = eng::Random::Global().Range(0, kClipDraws);
    AudioManager::PlaySound(
        clips[static_cast<std::size_t>(AudioManager::ClipIndexForDraw(draw, static_cast<int>(clips.size())))], pitch);
}

} // namespace

// --- AudioManagerRunner ---

void AudioManagerRunner::Awake() {
    eng::AudioListener::SetVolume(AudioManager::SoundVolume());
    Shared().soundSource = SceneObject().AddComponent<eng::AudioSource>();
}

void AudioManagerRunner::Start() {
    StartRoutine(Watchdog());
}

eng::Routine AudioManagerRunner::Watchdog() {
    while (true) {
        // The wait comes first, so a PlayMusic call made in the first five seconds starts its
        // track before the first check.
        co_await eng::WaitForSecondsRealtime{AudioManager::kWatchdogSeconds};
        const State& state = Shared();
        const eng::AudioSource* source = state.currentSource.source.Get();
        // Covers no track yet, a destroyed source and a track that has ended. If Play then finds
        // no file or clip, nothing is recorded as playing and the next pass tries again.
        if (source == nullptr || !source->Alive() || !source->IsPlaying()) {
            Play(state.currentTag, state.currentVolume, AudioManager::kFadeSeconds, AudioManager::kFadeSeconds);
        }
    }
}

void AudioManagerRunner::Play(std::string_view tag, float volume, float fadeInTime, float fadeOutTime) {
    std::vector<ResourceFiles::File> files =
        ResourceFiles::FindAll(AudioManager::kMusicFolder, false, [&](const ResourceFiles::File& file) {
            return std::find(file.tags.begin(), file.tags.end(), tag) != file.tags.end();
        });
    if (files.empty()) {
        return;
    }
    eng::Preferences& prefs = eng::Preferences::Current();
    const std::string key = AudioManager::MusicIndexKey(tag);
    const int index = prefs.GetInt(key, 0);
    // The count is stored before the clip is loaded, so a file that fails to load does not hold up
    // the rotation: the next call moves on to the following file. The saturating add keeps a count
    // at the largest int from overflowing.
    prefs.SetInt(key, eng::Mathf::SaturatingAdd(index, 1));
    // A stored count may be negative (edited or damaged): the turn still lands on a file.
    const int count = static_cast<int>(files.size());
    // The remainder of a negative number is negative in C++, hence the second step. With 3 files,
    // a count of 7 gives 1, and a count of -1 gives -1, then 2, then 2.
    const int turn = ((index % count) + count) % count;
    eng::AudioClipPtr clip = eng::Resources::Load<eng::AudioClip>(files[static_cast<std::size_t>(turn)].path);
    // Returning before CrossFade leaves the old track untouched, so a missing clip does not fade
    // the music to silence.
    if (!clip) {
        return;
    }
    CrossFade(std::move(clip), volume, fadeInTime, fadeOutTime);
}

void AudioManagerRunner::CrossFade(eng::AudioClipPtr clip, float volume, float fadeInTime, float fadeOutTime) {
    // A reference into the shared state: the old source must be given its fade-out before
    // current.source is overwritten below, or nothing would fade and destroy it.
    MusicSource& current = Shared().currentSource;
    if (current.source.Alive()) {
        // Ends the fade-in still running on it, if any: one fade per source.
        fades_.FadeTo(current.source, audio::SourceFades::Constant(0), fadeOutTime,
                      [](eng::AudioSource& silent) { eng::Destroy(&silent); });
    }
    audio::MusicSourceSettings settings;
    settings.clip = std::move(clip);
    eng::AudioSource* source = audio::AddMusicSource(SceneObject(), settings);
    current.source = source;
    // Kept without the settings' factors so that ApplyMusicVolume can recompute the product from
    // scratch instead of scaling an already scaled volume.
    current.targetVolume = volume;
    // The lambda captures the requested volume by value but reads both settings when called. A
    // request of 0.5 with MusicVolume 0.8 and a factor of 1 aims at 0.4.
    fades_.FadeTo(
        source, [volume] { return volume * AudioManager::MusicVolume() * AudioManager::MusicVolumeFactor(); },
        fadeInTime);
}

// --- AudioManager ---

void AudioManager::RegisterStartupHooks() {
    eng::Startup::Add(eng::StartupPhase::BeforeSceneLoad, "AudioManager.Initialize", [] { Initialize(); });
}

AudioManagerRunner* AudioManager::Initialize() {
    State& state = Shared();
    // Makes repeated calls harmless: a live runner is returned as it is, and a new object is made
    // only when there is none or it has been destroyed.
    if (state.runner.Alive()) {
        return state.runner.Get();
    }
    eng::World& world = eng::World::Current();
    eng::SceneObject* object = world.CreateObject(std::string(kObjectName));
    world.MakePersistent(object);
    auto* runner = object->AddComponent<AudioManagerRunner>();
    state.runner = runner;
    return runner;
}

AudioManagerRunner* AudioManager::Runner() {
    const State& state = Shared();
    return state.runner.Alive() ? state.runner.Get() : nullptr;
}

void AudioManager::PlayMusic(std::string_view tag, float volume) {
    State& state = Shared();
    // The stored tag starts as "menu", so a first request for "menu" also ends here and its start
    // is left to the watchdog.
    if (tag == state.currentTag) {
        return;
    }
    // Stored before the runner is asked, and kept even if Play finds nothing to start, so the
    // watchdog goes on trying the new tag.
    state.currentTag = std::string(tag);
    state.currentVolume = volume;
    if (AudioManagerRunner* runner = Runner()) {
        runner->Play(state.currentTag, volume, kFadeSeconds, kFadeSeconds);
    }
}

void AudioManager::PlaySound(const eng::AudioClipPtr& soundClip, float pitch) {
    eng::AudioSource* source = SoundSource();
    if (!soundClip || source == nullptr) {
        return;
    }
    source->PlayOneShot(soundClip);
    source->SetPitch(pitch);
}

void AudioManager::PlaySound(const eng::AssetRef<eng::AudioClip>& soundClip, float pitch) {
    PlaySound(soundClip.Shared(), pitch);
}

void AudioManager::PlaySound(std::span<const eng::AudioClipPtr> soundClip, float pitch) {
    PlayOneOf(soundClip, pitch);
}

void AudioManager::PlaySound(std::span<const eng::AssetRef<eng::AudioClip>> soundClip, float pitch) {
    PlayOneOf(soundClip, pitch);
}

int AudioManager::ClipIndexForDraw(int draw, int count) {
    // Maps any int draw into range, negative ones included: draw 99 among 3 clips gives 0, so clip
    // 0 has 34 of the 100 draws and the others 33 each. A count of zero or less gives 0 without
    // dividing.
    return count > 0 ? ((draw % count) + count) % count : 0;
}

float AudioManager::MusicVolume() {
    return VolumeSetting(kMusicVolumeKey);
}

void AudioManager::SetMusicVolume(float value) {
    eng::Preferences::Current().SetFloat(kMusicVolumeKey, value);
    ApplyMusicVolume();
}

float AudioManager::MusicVolumeFactor() {
    return VolumeSetting(kMusicVolumeFactorKey);
}

void AudioManager::SetMusicVolumeFactor(float value) {
    eng::Preferences::Current().SetFloat(kMusicVolumeFactorKey, value);
    ApplyMusicVolume();
}

float AudioManager::SoundVolume() {
    return VolumeSetting(kSoundVolumeKey);
}

void AudioManager::SetSoundVolume(float value) {
    eng::Preferences::Current().SetFloat(kSoundVolumeKey, value);
    eng::AudioListener::SetVolume(value);
}

void AudioManager::ApplyMusicVolume() {
    const MusicSource& current = Shared().currentSource;
    if (eng::AudioSource* source = current.source.Alive() ? current.source.Get() : nullptr) {
        // Sets the volume directly, without a fade. A replaced track that is still fading out is
        // not affected, because the shared state already points to its successor.
        source->SetVolume(current.targetVolume * MusicVolume() * MusicVolumeFactor());
    }
}

std::string AudioManager::MusicIndexKey(std::string_view tag) {
    return "AudioManager.MusicIndex." + std::string(tag);
}

MusicSource& AudioManager::CurrentSource() {
    return Shared().currentSource;
}

const std::string& AudioManager::CurrentTag() {
    return Shared().currentTag;
}

float AudioManager::CurrentVolume() {
    return Shared().currentVolume;
}

eng::AudioSource* AudioManager::SoundSource() {
    const State& state = Shared();
    return state.soundSource.Alive() ? state.soundSource.Get() : nullptr;
}

} // namespace Torvik
