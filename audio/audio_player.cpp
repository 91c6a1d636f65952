/*
 * Plays profiles as one-shots on per-channel sources, cross-fades music and drives the mixer's
 * volumes and snapshots. Initialize creates the player and loads its mixer; Start then builds the
 * sources that the static calls look up through Instance() and ChannelSource. A call that finds no
 * player or source returns without queuing anything. Music replaces the Music entry in
 * audioSources_, so later lookups for that channel reach the new source. Volume, group and
 * snapshot calls go through CurrentMixer instead, and so can also work before the player exists.
 */
#include "audio/audio_player.h"

#include <array>
#include <utility>

#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/startup.h"
#include "platform/core/static_reset.h"
#include "platform/core/world.h"
#include "platform/math/random.h"
#include "platform/resources/resources.h"
#include "platform/storage/preferences.h"

namespace Torvik {

namespace {

using Channel = AudioPlayer::Channel;

// Indexed by the value of Channel, so the order must follow the enumeration. The same words select
// the mixer groups and form the volume parameters and preference keys, so renaming one also
// requires a matching mixer and leaves the saved volume under the old key.
constexpr std::array<std::string_view, static_cast<int>(Channel::Count)> kChannelNames = {
    "Master", "VFX", "UI", "Music", "Ambient", "Narrator"};

// An enum class with an int base can hold any int through a cast, so the value is checked before
// it indexes the names. Count (6) and -1 are both refused.
bool IsChannel(Channel channel) {
    const int index = static_cast<int>(channel);
    return index >= 0 && index < static_cast<int>(Channel::Count);
}

eng::Ref<AudioPlayer>& StoredInstance() {
    static eng::Ref<AudioPlayer> instance;
    static const bool resetRegistered = (eng::RegisterStaticReset([] { instance.Reset(); }), true);
    (void)resetRegistered;
    return instance;
}

// The player's mixer, or the mixer asset itself before the player exists.
std::shared_ptr<eng::AudioMixer> CurrentMixer() {
    // Once a player exists its mixer is the answer even when null, so a failed load is not tried
    // again here. Callers must handle null.
    if (AudioPlayer* player = AudioPlayer::Instance()) {
        return player->Mixer();
    }
    return eng::Resources::Load<eng::AudioMixer>(AudioPlayer::kMixerPath);
}

} // namespace

void AudioPlayer::RegisterStartupHooks() {
    eng::Startup::Add(eng::StartupPhase::BeforeSceneLoad, "AudioPlayer.Initialize", [] { Initialize(); });
}

AudioPlayer* AudioPlayer::Initialize() {
    eng::Ref<AudioPlayer>& stored = StoredInstance();
    if (stored.Alive()) {
        return stored.Get();
    }
    eng::World& world = eng::World::Current();
    eng::SceneObject* object = world.CreateObject(std::string(kObjectName));
    world.MakePersistent(object);
    auto* player = object->AddComponent<AudioPlayer>();
    auto mixer = eng::Resources::TryLoad<eng::AudioMixer>(kMixerPath);
    if (mixer) {
        player->mixer_ = std::move(*mixer);
    } else {
        // The player is kept without a mixer. GetMixer then returns empty groups, Start creates no
        // sources, and play requests are dropped instead of failing.
        eng::Log::Error(std::string(kObjectName) + ": no mixer: " + mixer.Message());
    }
    stored = player;
    return player;
}

AudioPlayer* AudioPlayer::Instance() {
    eng::Ref<AudioPlayer>& stored = StoredInstance();
    return stored.Alive() ? stored.Get() : nullptr;
}

// Channels are independent: one without a group is logged and left out of audioSources_, and the
// loop goes on. If Music is the one left out, musicObject_ stays empty too and PlayMusicOnChannel
// does nothing.
void AudioPlayer::Start() {
    for (int i = 0; i < static_cast<int>(Channel::Count); ++i) {
        const auto channel = static_cast<Channel>(i);
        const std::string_view name = ChannelName(channel);
        eng::AudioMixerGroup group = GetMixer(channel);
        if (!group) {
            eng::Log::Error(Name() + ": no mixer group for the channel " + std::string(name) + "; it is skipped");
            continue;
        }
        eng::SceneObject* child =
            SceneObject().World().CreateObject("AudioSource2D_" + std::string(name), &Transform());
        auto* source = child->AddComponent<eng::AudioSource>();
        source->SetOutputAudioMixerGroup(std::move(group));
        source->SetSpatialBlend(0);
        source->SetRolloffMode(eng::AudioRolloff::Linear);
        audioSources_[channel] = source;
        // The child object is remembered, not its source, because each cross-fade replaces the
        // source while the object stays as the place for the next one.
        if (channel == Channel::Music) {
            musicObject_ = child;
        }
    }
}

eng::AudioSource* AudioPlayer::ChannelSource(Channel channel) const {
    // Uses find rather than operator[], which would insert an empty entry for a skipped channel
    // and could not be called in a const method. A reference to a destroyed source also gives
    // null.
    const auto it = audioSources_.find(channel);
    if (it == audioSources_.end() || !it->second.Alive()) {
        return nullptr;
    }
    return it->second.Get();
}

void AudioPlayer::Play(const AudioPlayerProfile* profile, std::optional<float> pitch, std::optional<float> volume) {
    if (profile == nullptr || !profile->clip) {
        return;
    }
    AudioPlayer* player = Instance();
    // The source is looked up before pitch and volume are evaluated, so a dropped request draws
    // nothing from the generator here.
    eng::AudioSource* source = player != nullptr ? player->ChannelSource(profile->channel) : nullptr;
    if (source == nullptr) {
        return;
    }
    eng::Random& random = eng::Random::Global();
    // A value given by the caller replaces the profile's and skips its evaluation. Pitch comes
    // before volume; swapping them would change the results for a given random sequence.
    const float p = pitch ? *pitch : profile->pitch.Evaluate(random);
    const float v = volume ? *volume : profile->volume.Evaluate(random);
    source->SetPitch(p);
    source->PlayOneShot(profile->clip.Shared(), v);
}

void AudioPlayer::Play(const eng::AssetRef<AudioPlayerProfile>& profile, std::optional<float> pitch,
                       std::optional<float> volume) {
    Play(profile.Get(), pitch, volume);
}

void AudioPlayer::PlayWithRandomPitch(const AudioPlayerProfile* profile, float overridePitchFrom,
                                      float overridePitchTo) {
    // Play makes the same check, but it is needed here too: the pitch is drawn before Play is
    // entered, and a missing clip should not use up a random number.
    if (profile == nullptr || !profile->clip) {
        return;
    }
    Play(profile, eng::Random::Global().Range(overridePitchFrom, overridePitchTo));
}

void AudioPlayer::PlayWithRandomPitch(const eng::AssetRef<AudioPlayerProfile>& profile, float overridePitchFrom,
                                      float overridePitchTo) {
    PlayWithRandomPitch(profile.Get(), overridePitchFrom, overridePitchTo);
}

void AudioPlayer::PlayRandom(std::span<const eng::AssetRef<AudioPlayerProfile>> profiles) {
    if (profiles.empty()) {
        return;
    }
    // The upper bound is exclusive: 3 profiles give an index from 0 to 2. If the chosen profile is
    // unset or has no clip, Play drops it and no other is picked.
    const int index = eng::Random::Global().Range(0, static_cast<int>(profiles.size()));
    Play(profiles[static_cast<std::size_t>(index)]);
}

void AudioPlayer::Stop(const AudioPlayerProfile* profile) {
    // The clip is only tested for presence, not compared with what is playing; beyond that the
    // profile serves just to name the channel.
    if (profile == nullptr || !profile->clip) {
        return;
    }
    AudioPlayer* player = Instance();
    if (eng::AudioSource* source = player != nullptr ? player->ChannelSource(profile->channel) : nullptr) {
        source->Stop();
    }
}

void AudioPlayer::Stop(const eng::AssetRef<AudioPlayerProfile>& profile) {
    Stop(profile.Get());
}

void AudioPlayer::PlayMusic(const AudioPlayerProfile* profile, float fadeInTime, float fadeOutTime, bool isLoop) {
    if (profile == nullptr || !profile->clip) {
        return;
    }
    if (AudioPlayer* player = Instance()) {
        player->PlayMusicOnChannel(*profile, fadeInTime, fadeOutTime, isLoop);
    }
}

void AudioPlayer::PlayMusic(const eng::AssetRef<AudioPlayerProfile>& profile, float fadeInTime, float fadeOutTime,
                            bool isLoop) {
    PlayMusic(profile.Get(), fadeInTime, fadeOutTime, isLoop);
}

void AudioPlayer::PlayMusicOnChannel(const AudioPlayerProfile& profile, float fadeInTime, float fadeOutTime,
                                     bool isLoop) {
    eng::SceneObject* object = musicObject_.Alive() ? musicObject_.Get() : nullptr;
    if (object == nullptr) {
        return; // before the first frame, or the mixer has no Music group
    }
    // The returned source takes over the map entry, so the next call fades out this one. If the
    // previous source is already gone, ChannelSource gives null and only the fade-in happens.
    audioSources_[Channel::Music] =
        CrossFade(fades_, *object, ChannelSource(Channel::Music), profile, isLoop, 0, fadeInTime, fadeOutTime);
}

// Static, with the fades and the object passed in, so that the PlayMusic component can run the
// same steps on its own object. The caller must keep the returned source, since it is what has to
// be passed as `old` next time.
eng::AudioSource* AudioPlayer::CrossFade(audio::SourceFades& fades, eng::SceneObject& object, eng::AudioSource* old,
                                         const AudioPlayerProfile& profile, bool loop, float spatialBlend,
                                         float fadeInTime, float fadeOutTime) {
    if (old != nullptr) {
        fades.FadeTo(old, audio::SourceFades::Constant(0), fadeOutTime);
        // Destruction is timed rather than tied to the end of the fade: with a fadeOutTime of 1.5
        // the source goes after 1.7 seconds. The extra time keeps it from being removed while its
        // last fade step is still due.
        object.World().Destroy(old, audio::SourceFades::Seconds(fadeOutTime) + kFadedSourceGraceSeconds);
    }
    eng::Random& random = eng::Random::Global();
    audio::MusicSourceSettings settings;
    settings.clip = profile.clip.Shared();
    settings.pitch = profile.pitch.Evaluate(random);
    settings.loop = loop;
    settings.spatialBlend = spatialBlend;
    settings.group = GetMixer(Channel::Music);
    eng::AudioSource* source = audio::AddMusicSource(object, settings);
    // The volume is evaluated once, before the fade begins, so a random profile volume gives one
    // fixed target instead of a new one at each step.
    fades.FadeTo(source, audio::SourceFades::Constant(profile.volume.Evaluate(random)), fadeInTime);
    return source;
}

void AudioPlayer::SetVolume(Channel channel, float value) {
    if (!IsChannel(channel)) {
        return;
    }
    // Saved before the mixer is looked up, so the setting is kept even when there is no mixer to
    // apply it to.
    eng::Preferences::Current().SetFloat(VolumeKey(channel), value);
    if (auto mixer = CurrentMixer()) {
        // Linear in decibels, not in amplitude: with silence at -80 dB, 0.25 gives -60 dB, 0.5
        // gives -40 dB and 1 gives 0 dB.
        mixer->SetFloat(VolumeParameter(channel), eng::kSilenceDecibels - eng::kSilenceDecibels * value);
    }
}

float AudioPlayer::GetVolume(Channel channel) {
    if (!IsChannel(channel)) {
        return 0;
    }
    return eng::Preferences::Current().GetFloat(VolumeKey(channel), 0.0f);
}

eng::AudioMixerGroup AudioPlayer::GetMixer(Channel channel) {
    const auto mixer = CurrentMixer();
    if (!mixer || !IsChannel(channel)) {
        return {};
    }
    // A name can match several groups; the first one returned is used. An empty result is a normal
    // answer that callers test for, as Start does.
    auto groups = mixer->FindMatchingGroups(ChannelName(channel));
    return groups.empty() ? eng::AudioMixerGroup() : groups.front();
}

void AudioPlayer::TransitionTo(std::string_view state, float timeToReach) {
    const auto mixer = CurrentMixer();
    // A missing mixer is turned into an empty snapshot, so it ends in the same logged error as an
    // unknown name.
    const eng::AudioMixerSnapshot snapshot = mixer ? mixer->FindSnapshot(state) : eng::AudioMixerSnapshot();
    if (!snapshot) {
        AudioPlayer* player = Instance();
        const std::string name = player != nullptr ? player->Name() : std::string(kObjectName);
        eng::Log::Error(name + ": PlayMusic: AudioMixerSnapshot is null!");
        return;
    }
    snapshot.TransitionTo(timeToReach);
}

std::string_view AudioPlayer::ChannelName(Channel channel) {
    return IsChannel(channel) ? kChannelNames[static_cast<std::size_t>(channel)] : std::string_view();
}

// Does not check the channel itself: Count would give just "Volume". SetVolume and GetVolume
// refuse such values before building a name.
std::string AudioPlayer::VolumeParameter(Channel channel) {
    return std::string(ChannelName(channel)) + "Volume";
}

std::string AudioPlayer::VolumeKey(Channel channel) {
    // For Music this gives "AudioPlayer_MusicVolume", which is separate from the music manager's
    // "AudioManager.MusicVolume"; writing one does not change the other.
    return "AudioPlayer_" + VolumeParameter(channel);
}

} // namespace Torvik
