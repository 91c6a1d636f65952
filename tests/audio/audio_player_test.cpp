/*
 * Exercises the channel-based sound player: profiles loaded from JSON are played through the
 * source of their channel, each source being routed to a mixer group. The static calls act on one
 * player whose sources exist only after its first frame, so the tests start it and step once
 * before they expect sound. Volume settings go to the preferences and, in decibels, to the mixer,
 * while pitch belongs to the channel's source and so affects all that it plays. Music replaces the
 * channel's source and fades the old one out, and snapshots blend the mixer as a whole.
 */
#include "audio/audio_player.h"

#include <set>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/startup.h"
#include "platform/core/time.h"
#include "tests/audio/audio_fixture.h"

namespace audio_test {
namespace {

using Torvik::AudioPlayer;
using Torvik::AudioPlayerProfile;
using Channel = AudioPlayer::Channel;

// Channel 1 is VFX. Volume mode 0 is the constant 0.8, and pitch mode 3 draws between 0.9 and 1.1,
// so tests that need an exact pitch or level pass their own.
constexpr const char* kBladeJson =
    R"({"clip": {"asset": "Sounds/Blade"}, "channel": 1, "volume": {"mode": 0, "constantMax": 0.8},
        "pitch": {"mode": 3, "constantMin": 0.9, "constantMax": 1.1}, "isLoop": false})";

// Replaced music sources stay on the same object until they are destroyed, so the count reveals
// any left behind.
int SourcesOn(const eng::SceneObject& object) {
    return static_cast<int>(object.GetComponents<eng::AudioSource>().size());
}

class AudioPlayerTest : public AudioFixture {};

TEST_F(AudioPlayerTest, ProfileReadsItsJsonFormAndDefaults) {
    auto blade = Profile("Blade", kBladeJson);
    ASSERT_NE(blade, nullptr);
    ASSERT_TRUE(blade->clip);
    EXPECT_EQ(blade->clip.Path(), "Sounds/Blade");
    EXPECT_EQ(blade->channel, Channel::VFX);
    EXPECT_EQ(blade->volume.mode, eng::MinMaxMode::Constant);
    EXPECT_FLOAT_EQ(blade->volume.constantMax, 0.8f);
    EXPECT_EQ(blade->pitch.mode, eng::MinMaxMode::TwoConstants);
    EXPECT_FLOAT_EQ(blade->pitch.constantMin, 0.9f);
    EXPECT_FALSE(blade->isLoop);

    // An empty object is a valid profile: no clip, the Master channel, and volume and pitch of 1.
    auto bare = Profile("Bare", "{}");
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->clip);
    EXPECT_EQ(bare->channel, Channel::Master);
    eng::Random random(1);
    EXPECT_EQ(bare->volume.Evaluate(random), 1.0f);
    EXPECT_EQ(bare->pitch.Evaluate(random), 1.0f);
}

struct ProfileHolder {
    eng::AssetRef<AudioPlayerProfile> sound;
    ENG_FIELDS(sound)
};

TEST_F(AudioPlayerTest, ProfileFieldOfARecordLoadsThroughTheProfileLoader) {
    // Called for the file it writes; the record below finds the profile by its path.
    Profile("Blade", kBladeJson);
    ProfileHolder holder;
    ASSERT_TRUE(eng::FromJson(R"({"sound": {"asset": "Sounds/Profiles/Blade"}})", holder).IsOk());
    ASSERT_TRUE(holder.sound);
    EXPECT_EQ(holder.sound->channel, Channel::VFX);
    EXPECT_TRUE(holder.sound->clip);
}

TEST_F(AudioPlayerTest, StartCreatesOneRoutedTwoDimensionalSourcePerChannelAndSkipsAChannelWithoutGroup) {
    std::string mixer = kMixer;
    // The group text must occur in the mixer text character for character. Otherwise find returns
    // npos and erase throws std::out_of_range.
    mixer.erase(mixer.find(kNarratorGroup), kNarratorGroup.size());
    // The changed mixer has to be in place before the player starts, since the missing group is
    // noticed while the sources are created.
    WriteText("Configs/AudioMixer.json", mixer);
    eng::LogCapture log;
    AudioPlayer* player = Torvik::AudioPlayer::Initialize();
    EXPECT_EQ(player->ChannelSource(Channel::VFX), nullptr); // not before its first frame
    Step();
    for (int i = 0; i < static_cast<int>(Channel::Count); ++i) {
        const auto channel = static_cast<Channel>(i);
        const std::string name(AudioPlayer::ChannelName(channel));
        eng::AudioSource* source = player->ChannelSource(channel);
        if (channel == Channel::Narrator) {
            EXPECT_EQ(source, nullptr);
            EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "Narrator"));
            continue;
        }
        ASSERT_NE(source, nullptr) << name;
        EXPECT_EQ(source->SceneObject().Name(), "AudioSource2D_" + name);
        EXPECT_EQ(&source->Transform().Parent()->SceneObject(), &player->SceneObject());
        EXPECT_EQ(source->OutputAudioMixerGroup().Name(), name);
        EXPECT_EQ(source->SpatialBlend(), 0.0f);
    }
    // A sound for the skipped channel is dropped without harm.
    auto narrator = Profile("Narrator", R"({"clip": {"asset": "Sounds/Blade"}, "channel": 5})");
    // Channel 5 is Narrator, which has no source here, so both Play and Stop must cope with a null
    // channel source.
    AudioPlayer::Play(narrator.get());
    AudioPlayer::Stop(narrator.get());
    EXPECT_EQ(Audio().Mixer().VoiceCount(), 0);
}

// Requests are dropped and not queued: the step that creates the sources starts none of the three
// earlier sounds.
TEST_F(AudioPlayerTest, SoundsRequestedBeforeThePlayersFirstFrameAreDropped) {
    auto blade = Profile("Blade", kBladeJson);
    AudioPlayer::Play(blade.get()); // no player yet
    AudioPlayer::Initialize();
    AudioPlayer::Play(blade.get()); // no channel sources yet
    AudioPlayer::PlayMusic(blade.get(), 1, 1, true);
    Step();
    EXPECT_EQ(Audio().Mixer().VoiceCount(), 0);
}

TEST_F(AudioPlayerTest, PackagedMixerHasAGroupAndAParameterPerChannelAndBothSnapshots) {
    auto mixer = eng::AudioMixer::Load((PackagedResources() / "Configs/AudioMixer.json").string());
    ASSERT_TRUE(mixer.IsOk()) << mixer.Message();
    for (int i = 0; i < static_cast<int>(Channel::Count); ++i) {
        const auto channel = static_cast<Channel>(i);
        const std::string name(AudioPlayer::ChannelName(channel));
        EXPECT_FALSE((*mixer)->FindMatchingGroups(name).empty()) << name;
        // Starts at 1 so that a call that leaves the value unwritten cannot pass for a level of 0
        // dB.
        float db = 1;
        EXPECT_TRUE((*mixer)->GetFloat(AudioPlayer::VolumeParameter(channel), db)) << name;
        EXPECT_EQ(db, 0.0f) << name; // the start snapshot leaves every channel at full level
    }
    EXPECT_TRUE((*mixer)->HasSnapshot("Default"));
    EXPECT_TRUE((*mixer)->HasSnapshot("Paused"));
    // A transition time of 0 applies the snapshot at once, so the levels can be read without
    // running a frame.
    ASSERT_TRUE((*mixer)->TransitionTo("Paused", 0));
    for (const char* lowered : {"MusicVolume", "VFXVolume"}) {
        float db = 0;
        ASSERT_TRUE((*mixer)->GetFloat(lowered, db));
        EXPECT_LT(db, 0.0f) << lowered;
    }
}

// The mapping is 80 * value - 80 decibels: 0.25 gives -60 and 0.5 gives -40. The scale is linear
// in decibels, not in amplitude, so half the slider is far quieter than half the amplitude.
TEST_F(AudioPlayerTest, VolumeIsStoredAndMappedLinearlyToDecibels) {
    AudioPlayer* player = StartPlayer();
    // An unwritten volume reads as 0 although the mixer still plays the channel at the level of
    // its start snapshot.
    EXPECT_EQ(AudioPlayer::GetVolume(Channel::Music), 0.0f); // never written
    struct Case {
        float value;
        float decibels;
    };
    for (const Case& c : {Case{0, -80}, Case{0.5f, -40}, Case{1, 0}, Case{0.25f, -60}}) {
        AudioPlayer::SetVolume(Channel::Music, c.value);
        // The fallback of -1 tells a missing key from a stored 0.
        EXPECT_EQ(eng::Preferences::Current().GetFloat("AudioPlayer_MusicVolume", -1), c.value);
        EXPECT_EQ(AudioPlayer::GetVolume(Channel::Music), c.value);
        float db = 1;
        ASSERT_TRUE(player->Mixer()->GetFloat("MusicVolume", db));
        EXPECT_FLOAT_EQ(db, c.decibels) << "value " << c.value;
    }
    EXPECT_EQ(AudioPlayer::GetVolume(Channel::VFX), 0.0f); // other channels untouched
    AudioPlayer::SetVolume(Channel::Count, 1);             // not a channel: nothing stored
    // Keys are "AudioPlayer_" plus the channel name plus "Volume", so a channel without a name
    // would have ended up under this one.
    EXPECT_FALSE(eng::Preferences::Current().HasKey("AudioPlayer_Volume"));
}

// A stored 0 would mean -80 dB, yet the mixer stays at the 0 dB of its start snapshot. Whoever
// wants the saved levels has to pass them to SetVolume after the start.
TEST_F(AudioPlayerTest, StoredVolumesAreNotAppliedAtStartUp) {
    eng::Preferences::Current().SetFloat("AudioPlayer_MusicVolume", 0);
    AudioPlayer* player = StartPlayer();
    float db = -1;
    ASSERT_TRUE(player->Mixer()->GetFloat("MusicVolume", db));
    EXPECT_EQ(db, 0.0f); // the authored start snapshot
}

TEST_F(AudioPlayerTest, RangePitchIsDrawnAnewInsideTheRangeAtEveryPlay) {
    AudioPlayer* player = StartPlayer();
    auto blade = Profile("Blade", kBladeJson);
    // A set keeps distinct values, so more than one entry after eight plays shows that the pitch
    // is not drawn just once per profile.
    std::set<float> pitches;
    for (int i = 0; i < 8; ++i) {
        AudioPlayer::Play(blade.get());
        const float pitch = player->ChannelSource(Channel::VFX)->Pitch();
        EXPECT_GE(pitch, 0.9f);
        EXPECT_LE(pitch, 1.1f);
        pitches.insert(pitch);
    }
    EXPECT_GT(pitches.size(), 1u);
}

TEST_F(AudioPlayerTest, QuickPlaysOverlapAndTheLastPitchRetunesTheChannel) {
    AudioPlayer* player = StartPlayer();
    auto blade = Profile("Blade", kBladeJson);
    // The explicit volume and pitch take the place of the profile's own. If its 0.8 still counted,
    // the two voices would sum to 0.4 and not 0.5.
    AudioPlayer::Play(blade.get(), 0.5f, 1.0f);
    AudioPlayer::Play(blade.get(), 2.0f, 1.0f);
    eng::AudioSource* vfx = player->ChannelSource(Channel::VFX);
    EXPECT_EQ(Audio().Mixer().VoiceCount(), 2);
    EXPECT_TRUE(vfx->IsPlaying());
    EXPECT_EQ(vfx->Pitch(), 2.0f);
    // Both voices at volume scale 1 sum to twice the clip's 0.25; the second call's pitch plays both
    // through at twice the speed (1-second clips end after half a second).
    EXPECT_NEAR(PullOne(), 0.5f, 1e-3f);
    PullSeconds(0.51);
    EXPECT_FALSE(vfx->IsPlaying());
}

TEST_F(AudioPlayerTest, PlayWithRandomPitchDrawsInsideTheOverride) {
    AudioPlayer* player = StartPlayer();
    auto blade = Profile("Blade", kBladeJson);
    for (int i = 0; i < 4; ++i) {
        // The range 2 to 3 lies wholly outside the profile's 0.9 to 1.1, so a draw from the wrong
        // range cannot pass.
        AudioPlayer::PlayWithRandomPitch(blade.get(), 2.0f, 3.0f);
        const float pitch = player->ChannelSource(Channel::VFX)->Pitch();
        EXPECT_GE(pitch, 2.0f);
        EXPECT_LE(pitch, 3.0f);
    }
}

TEST_F(AudioPlayerTest, NothingPlaysWithoutAProfileAClipOrAListEntry) {
    StartPlayer();
    auto noClip = Profile("NoClip", R"({"channel": 1})");
    const std::vector<eng::AssetRef<AudioPlayerProfile>> empty;
    // Two entries that refer to no profile: the list is not empty, but whichever entry is drawn
    // has nothing to play.
    const std::vector<eng::AssetRef<AudioPlayerProfile>> onlyMissing(2);
    AudioPlayer::PlayRandom(empty);
    AudioPlayer::PlayRandom({});
    AudioPlayer::PlayRandom(onlyMissing);
    AudioPlayer::Play(noClip.get());
    AudioPlayer::Play(static_cast<const AudioPlayerProfile*>(nullptr));
    AudioPlayer::PlayWithRandomPitch(noClip.get(), 1, 2);
    AudioPlayer::PlayMusic(noClip.get(), 1, 1, true);
    AudioPlayer::Stop(static_cast<const AudioPlayerProfile*>(nullptr));
    Step();
    EXPECT_EQ(Audio().Mixer().VoiceCount(), 0);
}

TEST_F(AudioPlayerTest, PlayRandomPlaysOneOfTheList) {
    AudioPlayer* player = StartPlayer();
    Profile("Blade", kBladeJson);
    Profile("Click", R"({"clip": {"asset": "Sounds/Click"}, "channel": 2})");
    const std::vector<eng::AssetRef<AudioPlayerProfile>> list = {
        eng::AssetRef<AudioPlayerProfile>::Load("Sounds/Profiles/Blade"),
        eng::AssetRef<AudioPlayerProfile>::Load("Sounds/Profiles/Click")};
    std::set<Channel> heard;
    // With an even draw between two entries, sixteen rounds would miss one of them about once in
    // 32768 runs.
    for (int i = 0; i < 16; ++i) {
        AudioPlayer::PlayRandom(list);
        for (Channel c : {Channel::VFX, Channel::UI}) {
            if (player->ChannelSource(c)->IsPlaying()) {
                heard.insert(c);
            }
            // Stopping both channels after each round makes IsPlaying report the latest draw and
            // not an earlier one.
            player->ChannelSource(c)->Stop();
        }
    }
    EXPECT_EQ(heard, (std::set<Channel>{Channel::VFX, Channel::UI}));
}

TEST_F(AudioPlayerTest, StopEndsEverythingOnTheProfilesChannelOnly) {
    AudioPlayer* player = StartPlayer();
    auto blade = Profile("Blade", kBladeJson);
    auto click = Profile("Click", R"({"clip": {"asset": "Sounds/Click"}, "channel": 2})");
    AudioPlayer::Play(blade.get());
    AudioPlayer::Play(blade.get());
    AudioPlayer::Play(click.get());
    // Stop goes by the profile's channel, so one call ends both voices started from this profile,
    // and would end those of other VFX profiles too.
    AudioPlayer::Stop(blade.get());
    EXPECT_FALSE(player->ChannelSource(Channel::VFX)->IsPlaying());
    EXPECT_TRUE(player->ChannelSource(Channel::UI)->IsPlaying());
}

// Starts the player and a looping-capable music profile with target volume 0.5 for the fade tests.
// The music object is remembered separately because PlayMusic replaces the source on it while the
// object stays.
class PlayerMusicTest : public AudioPlayerTest {
protected:
    void SetUp() override {
        // The player must have had its first frame before the music channel's source is
        // dereferenced below.
        player = StartPlayer();
        music = Profile("Music", R"({"clip": {"asset": "Musics/Menu_4"}, "channel": 3,
                                     "volume": {"mode": 0, "constantMax": 0.5}})");
        musicObject = &player->ChannelSource(Channel::Music)->SceneObject();
    }
    // Looks the source up at each call, since a pointer taken before PlayMusic refers to the
    // source being faded out.
    eng::AudioSource* Current() { return player->ChannelSource(Channel::Music); }

    AudioPlayer* player = nullptr;
    std::shared_ptr<AudioPlayerProfile> music;
    eng::SceneObject* musicObject = nullptr;
};

TEST_F(PlayerMusicTest, FadeInFollowsTheScaledClockAndStopsAtTheProfileVolume) {
    AudioPlayer::PlayMusic(music.get(), 2, 1, true);
    eng::AudioSource* source = Current();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_TRUE(source->Loop());
    EXPECT_TRUE(source->IgnoreListenerVolume());
    EXPECT_EQ(source->OutputAudioMixerGroup().Name(), "Music");
    EXPECT_EQ(source->Volume(), 0.0f);
    eng::Time::SetTimeScale(0);
    RunFor(1);
    EXPECT_EQ(source->Volume(), 0.0f);
    eng::Time::SetTimeScale(1);
    RunFor(0.5);
    EXPECT_NEAR(source->Volume(), 0.25f, 1e-3f);
    RunFor(0.5);
    EXPECT_NEAR(source->Volume(), 0.5f, 1e-3f);
    RunFor(1);
    EXPECT_EQ(source->Volume(), 0.5f);
}

TEST_F(PlayerMusicTest, ReplacedSourceFadesOutAndIsDestroyedAFifthOfASecondAfterItsFade) {
    const eng::Ref<eng::AudioSource> channelSource = Current();
    // The third argument is the fade-out time of the replaced source: 0.5 s of fade plus 0.2 s of
    // delay removes it at 0.7 s.
    AudioPlayer::PlayMusic(music.get(), 0, 0.5f, true);
    eng::Ref<eng::AudioSource> first = Current();
    EXPECT_NE(first, channelSource);
    RunFor(0.75); // the channel's own source went at 0.7 s
    EXPECT_FALSE(channelSource);
    EXPECT_EQ(first->Volume(), 0.5f); // fade time 0 jumps to the target
    AudioPlayer::PlayMusic(music.get(), 0.5f, 0.5f, true);
    RunFor(0.5);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Volume(), 0.0f);
    // Now 0.65 s after the switch, the source is silent but still exists; the next step to 0.75 s
    // passes the 0.7 s mark.
    RunFor(0.15);
    EXPECT_TRUE(first);
    RunFor(0.1);
    EXPECT_FALSE(first);
    EXPECT_EQ(SourcesOn(*musicObject), 1);
}

// A replaced source lives for 0.1 + 0.2 = 0.3 seconds, but switches come every 0.15, so several
// removals overlap. Each source is replaced at a volume of about 0.15 / 2 = 0.075, in the middle
// of its rise. The pending removals must leave the newest source alone.
TEST_F(PlayerMusicTest, MusicSwitchesInsideFadesLeaveOneSourceAtItsTarget) {
    for (int i = 0; i < 4; ++i) {
        AudioPlayer::PlayMusic(music.get(), 2, 0.1f, false);
        RunFor(0.15);
    }
    eng::AudioSource* last = Current();
    RunFor(2.5);
    EXPECT_EQ(SourcesOn(*musicObject), 1);
    EXPECT_EQ(Current(), last);
    EXPECT_EQ(last->Volume(), 0.5f);
}

// After PlayMusic the channel's source is the music source. A one-shot therefore changes the pitch
// of the music as well, and stopping the one-shot's profile stops the music with it.
TEST_F(PlayerMusicTest, OneShotsOnTheMusicChannelPlayOnTheMusicSource) {
    AudioPlayer::PlayMusic(music.get(), 1, 1, true);
    eng::AudioSource* source = Current();
    auto jingle = Profile("Jingle", R"({"clip": {"asset": "Sounds/Click"}, "channel": 3})");
    AudioPlayer::Play(jingle.get(), 1.5f);
    EXPECT_EQ(source->Pitch(), 1.5f);
    AudioPlayer::Stop(jingle.get());
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioPlayerTest, TransitionToBlendsToANamedSnapshotAndLogsAnUnknownOne) {
    AudioPlayer* player = StartPlayer();
    eng::LogCapture log;
    // The test mixer has no snapshot of this name; the request ends in a log entry.
    AudioPlayer::TransitionTo("Nowhere", 1);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "AudioPlayer: PlayMusic: AudioMixerSnapshot is null!"));

    Torvik::audio::AudioTransition* transition =
        World().CreateObject("Transition")->AddComponent<Torvik::audio::AudioTransition>();
    transition->TransitionToImmediate(player->Mixer()->FindSnapshot("Quiet"));
    float db = 0;
    ASSERT_TRUE(player->Mixer()->GetFloat("MusicVolume", db));
    EXPECT_FLOAT_EQ(db, -20);

    transition->timeToReach = 2;
    // From -20 dB to 0 dB in 2 seconds, linear in decibels, gives -10 halfway. The tolerance
    // allows for the length of a frame.
    transition->TransitionTo(player->Mixer()->FindSnapshot("Loud"));
    RunFor(1);
    ASSERT_TRUE(player->Mixer()->GetFloat("MusicVolume", db));
    EXPECT_NEAR(db, -10, 0.5f);
    eng::AnimationEventArgs args;
    args.stringParameter = "Quiet";
    // An animation event names the method and carries the snapshot's name as its string, so the
    // component looks the snapshot up itself. A return of true means that the event was handled.
    EXPECT_TRUE(transition->OnAnimationEvent("TransitionToImmediate", args));
    ASSERT_TRUE(player->Mixer()->GetFloat("MusicVolume", db));
    EXPECT_FLOAT_EQ(db, -20);
}

// Registers the hooks and runs their phase by hand, as the start of the game would, then changes
// the scene. Both objects must survive the change, which they do by living in the persistent
// scene.
TEST_F(AudioPlayerTest, BothPlayersStartInThePersistentSceneWithTheStartUpHooks) {
    AudioPlayer::RegisterStartupHooks();
    Torvik::AudioManager::RegisterStartupHooks();
    eng::Startup::Run(eng::StartupPhase::BeforeSceneLoad);
    World().ChangeScene("Next");
    // At least one frame must pass before the channel sources checked below exist.
    Step(2);
    for (const char* name : {"AudioPlayer", "AudioManager"}) {
        eng::SceneObject* object = World().FindObject(name);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_TRUE(object->Scene()->Persistent()) << name;
    }
    ASSERT_NE(AudioPlayer::Instance(), nullptr);
    EXPECT_NE(AudioPlayer::Instance()->ChannelSource(Channel::VFX), nullptr);
    EXPECT_NE(Torvik::AudioManager::Runner(), nullptr);
}

} // namespace
} // namespace audio_test
