#pragma once
// The game's sound-effect player: profiles (small JSON assets) played as one-shots on one 2-D source
// per channel, each routed to the mixer group of the channel's name, plus a cross-fading music
// operation and the channel volumes the settings screen writes.
//
// Start-up (`RegisterStartupHooks`, before the first scene loads): an object "AudioPlayer" in the
// persistent scene carries the player, which loads the mixer "Configs/AudioMixer". On the player's
// first frame each channel from Master to Narrator gets a child "AudioSource2D_<channel>" with a 2-D
// source on the channel's group (the first group whose path ends with the channel's name); a channel
// without a group is logged and skipped. Requests for a channel without a source (skipped, or before
// that first frame) are dropped.
//
// Pitch belongs to a source: Play sets the channel source's pitch before starting the one-shot, so it
// retunes every sound still playing on that channel. PlayMusic replaces the Music channel's source
// with a new one (see PlayMusic); from then on one-shots on the Music channel play on the music
// source, and Stop of a Music profile stops the music.
//
// Channel volumes (SetVolume) are a second volume model beside the music manager's: they drive the
// mixer's exposed parameter "<channel>Volume" from -80 dB at 0 to 0 dB at 1, and are kept in the
// preferences under "AudioPlayer_<channel>Volume", which read 0 when never written and are not
// applied at start-up (the mixer starts from its authored values).
//
// Randomness: eng::Random::Global(). Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/data/math_json.h"
#include "platform/math/min_max.h"
#include "platform/resources/asset_ref.h"

#include "audio/source_fades.h"

namespace Torvik {

struct AudioPlayerProfile;

class AudioPlayer final : public eng::Behaviour {
public:
    enum class Channel : int { Master = 0, VFX = 1, UI = 2, Music = 3, Ambient = 4, Narrator = 5, Count = 6 };

    static constexpr std::string_view kObjectName = "AudioPlayer";
    static constexpr std::string_view kMixerPath = "Configs/AudioMixer";
    // A replaced music source outlives its fade-out by this many seconds of game time.
    static constexpr float kFadedSourceGraceSeconds = 0.2f;

    AudioPlayer() : fades_(*this) {}

    // Creates the player in start-up phase 3 (BeforeSceneLoad).
    static void RegisterStartupHooks();
    // The player, created with its persistent object on first call.
    static AudioPlayer* Initialize();
    // The live player, or null before Initialize.
    static AudioPlayer* Instance();

    // Creates the channel sources.
    void Start() override;

    // A one-shot of the profile's clip on its channel, at `pitch` (else the profile's pitch drawn) and
    // `volume` (else the profile's volume drawn). Nothing without a profile or clip.
    static void Play(const AudioPlayerProfile* profile, std::optional<float> pitch = {},
                     std::optional<float> volume = {});
    static void Play(const eng::AssetRef<AudioPlayerProfile>& profile, std::optional<float> pitch = {},
                     std::optional<float> volume = {});
    // Play at a pitch drawn uniformly from [from, to] and the profile's volume.
    static void PlayWithRandomPitch(const AudioPlayerProfile* profile, float overridePitchFrom, float overridePitchTo);
    static void PlayWithRandomPitch(const eng::AssetRef<AudioPlayerProfile>& profile, float overridePitchFrom,
                                    float overridePitchTo);
    // Play of one element drawn uniformly; nothing for an empty list (an absent list is an empty span).
    static void PlayRandom(std::span<const eng::AssetRef<AudioPlayerProfile>> profiles);
    // Stops everything on the profile's channel. Nothing without a profile or clip.
    static void Stop(const AudioPlayerProfile* profile);
    static void Stop(const eng::AssetRef<AudioPlayerProfile>& profile);

    // Cross-fades the Music channel to the profile's clip: the channel's current source fades to 0
    // over `fadeOutTime` seconds and is destroyed `fadeOutTime` + 0.2 seconds later; a new source on
    // the channel's object (Music group, ignores the listener volume, the profile's pitch drawn, looping
    // if `isLoop`) starts at 0 and fades toward the profile's volume drawn once, at 1 / `fadeInTime` per
    // second of game time. Nothing without a profile, clip or Music channel source.
    static void PlayMusic(const AudioPlayerProfile* profile, float fadeInTime, float fadeOutTime, bool isLoop);
    static void PlayMusic(const eng::AssetRef<AudioPlayerProfile>& profile, float fadeInTime, float fadeOutTime,
                          bool isLoop);

    // Stores `value` and sets the channel's parameter to -80 + 80 * value dB (not clamped). Nothing for
    // Count or a value outside the enumeration.
    static void SetVolume(Channel channel, float value);
    // The stored value; 0 when never written.
    static float GetVolume(Channel channel);
    // The channel's mixer group; empty without a mixer or group.
    static eng::AudioMixerGroup GetMixer(Channel channel);
    // Blends the mixer to the snapshot named `state` over `timeToReach` seconds of unscaled time. An
    // unknown name logs "AudioPlayer: PlayMusic: AudioMixerSnapshot is null!" and changes nothing.
    static void TransitionTo(std::string_view state, float timeToReach);

    // "Master", "VFX", ...; empty for Count and values outside the enumeration.
    static std::string_view ChannelName(Channel channel);
    // "<channel>Volume", the mixer parameter.
    static std::string VolumeParameter(Channel channel);
    // "AudioPlayer_<channel>Volume", the preference.
    static std::string VolumeKey(Channel channel);

    // The mixer (null when "Configs/AudioMixer" did not load) and the channel's source (null when the
    // channel has none).
    const std::shared_ptr<eng::AudioMixer>& Mixer() const { return mixer_; }
    eng::AudioSource* ChannelSource(Channel channel) const;

    // The cross-fade of PlayMusic on `object` (also the PlayMusic component's): fades `old` (if any)
    // out and destroys it, adds and fades in the new source, which it returns. The profile must have
    // a clip.
    static eng::AudioSource* CrossFade(audio::SourceFades& fades, eng::SceneObject& object, eng::AudioSource* old,
                                       const AudioPlayerProfile& profile, bool loop, float spatialBlend,
                                       float fadeInTime, float fadeOutTime);

private:
    void PlayMusicOnChannel(const AudioPlayerProfile& profile, float fadeInTime, float fadeOutTime, bool isLoop);

    std::shared_ptr<eng::AudioMixer> mixer_;
    std::map<Channel, eng::Ref<eng::AudioSource>> audioSources_;
    eng::Ref<eng::SceneObject> musicObject_; // the Music channel's child, which carries the music sources
    audio::SourceFades fades_;
};

// What a sound is and how it plays. JSON, every member optional:
//   {"clip": {"asset": "Sounds/Player/Blade"}, "channel": 1, "volume": {"mode": 0, "constantMax": 0.8},
//    "pitch": {"mode": 3, "constantMin": 0.9, "constantMax": 1.1}, "isLoop": false}
// Loaded with Resources::Load<AudioPlayerProfile>("Sounds/Profiles/Blade"), or as a field
// AssetRef<AudioPlayerProfile> written {"asset": "Sounds/Profiles/Blade"} (after Torvik::audio::Register).
struct AudioPlayerProfile {
    eng::AssetRef<eng::AudioClip> clip;
    AudioPlayer::Channel channel = AudioPlayer::Channel::Master;
    eng::MinMaxValue volume = eng::MinMaxValue::FromConstant(1); // 0 to 1
    eng::MinMaxValue pitch = eng::MinMaxValue::FromConstant(1);  // playback speed factor
    // Read by the scene components; the music operation takes its own flag.
    bool isLoop = false;
    ENG_FIELDS(clip, channel, volume, pitch, isLoop)
};

} // namespace Torvik
