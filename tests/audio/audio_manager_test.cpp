/*
 * Runs the music manager and its runner in a headless world and checks which file a tag picks, how
 * its volume moves and what the preferences keep. A play request picks a file by the tag's stored
 * counter and puts a new source on the runner's object, while the replaced source fades out and is
 * destroyed. Two clocks matter here: running frames advances fades and the watchdog, but voices
 * move only when output is pulled from the null device. The runner therefore needs its first frame
 * before most checks, and a track ends only after a pull.
 */
#include "audio/audio_manager.h"

#include <array>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/core/time.h"
#include "platform/math/random.h"
#include "tests/audio/audio_fixture.h"

namespace audio_test {
namespace {

using Torvik::AudioManager;

int SourcesOn(const eng::SceneObject& object) {
    return static_cast<int>(object.GetComponents<eng::AudioSource>().size());
}

class AudioManagerTest : public AudioFixture {};

// The first run leaves the counter at 3. The second run picks index 3 modulo 3 = 0, so Song_1
// follows Song_3, and two plays bring the stored value to 5: the counter itself is not wrapped.
TEST_F(AudioManagerTest, TagRotationGoesOnAcrossRuns) {
    const std::array<const char*, 5> expected = {"Musics/Song_1_x", "Musics/Song_2_x", "Musics/Song_3_x",
                                                 "Musics/Song_1_x", "Musics/Song_2_x"};
    std::vector<std::string> played;
    for (int run = 0; run < 2; ++run) {
        if (run == 1) {
            Restart();
        }
        Torvik::AudioManagerRunner* runner = StartManager();
        for (int i = 0; i < (run == 0 ? 3 : 2); ++i) {
            // Asking the runner directly moves on at each call, whereas PlayMusic does nothing
            // when the tag is already current.
            runner->Play("x", 1, 1, 1);
            played.push_back(ClipName(Music()));
        }
    }
    EXPECT_EQ(played, std::vector<std::string>(expected.begin(), expected.end()));
    EXPECT_EQ(eng::Preferences::Current().GetInt(AudioManager::MusicIndexKey("x")), 5);
}

// The counter moves even when the load fails. Turn two lands on the removed Odd_8, so Odd_7 stays
// current while the counter goes from 1 to 2, and turn three can reach Odd_9 instead of being
// stuck on the missing file.
TEST_F(AudioManagerTest, AFileThatDoesNotLoadUsesUpItsTurn) {
    std::filesystem::remove(Root() / "Musics/Odd_8_y.wav"); // still in the list
    Torvik::AudioManagerRunner* runner = StartManager();
    struct Turn {
        const char* playing;
        int counter;
    };
    for (const Turn& t : {Turn{"Musics/Odd_7_y", 1}, Turn{"Musics/Odd_7_y", 2}, Turn{"Musics/Odd_9_y", 3}}) {
        runner->Play("y", 1, 1, 1);
        EXPECT_EQ(ClipName(Music()), t.playing) << "turn " << t.counter;
        EXPECT_EQ(eng::Preferences::Current().GetInt(AudioManager::MusicIndexKey("y")), t.counter);
    }
}

TEST_F(AudioManagerTest, UnknownTagChangesNothingAndANegativeCounterStillLandsOnAFile) {
    Torvik::AudioManagerRunner* runner = StartManager();
    runner->Play("a", 1, 1, 1);
    eng::AudioSource* alpha = Music();
    runner->Play("nothing", 1, 1, 1);
    EXPECT_EQ(Music(), alpha);
    EXPECT_FALSE(eng::Preferences::Current().HasKey(AudioManager::MusicIndexKey("nothing")));

    // In C++ -4 % 3 is -1, which is no valid index, so the remainder has to be brought into 0..2
    // before it selects a file.
    eng::Preferences::Current().SetInt(AudioManager::MusicIndexKey("x"), -4);
    runner->Play("x", 1, 1, 1);
    EXPECT_EQ(ClipName(Music()), "Musics/Song_3_x"); // -4 is 2 modulo 3
}

TEST_F(AudioManagerTest, PlayingTheCurrentTagIsANoOpAndTheWatchdogStartsTheMenuOnRealTime) {
    StartManager();
    // The current tag is already "menu" at this point although nothing plays, so the request is
    // dropped and the start is left to the watchdog.
    AudioManager::PlayMusic("menu", 1);
    EXPECT_EQ(Music(), nullptr);
    // With game time stopped, a start between 4.9 and 5.1 seconds can come only from a watchdog
    // that counts real time.
    eng::Time::SetTimeScale(0);
    RunFor(4.9);
    EXPECT_EQ(Music(), nullptr);
    RunFor(0.2);
    ASSERT_NE(Music(), nullptr);
    EXPECT_EQ(ClipName(Music()), "Musics/Menu_4");
    EXPECT_EQ(Music()->Volume(), 0.0f); // the fade waits for game time
    eng::Time::SetTimeScale(1);
    RunFor(1.05);
    EXPECT_EQ(Music()->Volume(), 1.0f);

    AudioManager::PlayMusic("a", 0.5f);
    eng::AudioSource* alpha = Music();
    // The repeated request is dropped as a whole: its volume of 1 does not replace the 0.5 already
    // in force.
    AudioManager::PlayMusic("a", 1);
    EXPECT_EQ(Music(), alpha);
    EXPECT_EQ(AudioManager::CurrentVolume(), 0.5f);
}

TEST_F(AudioManagerTest, AnEndedTrackIsFollowedByTheNextFileOfItsTagWithAOneSecondFadeIn) {
    StartManager();
    AudioManager::PlayMusic("x", 1);
    // A Ref, unlike a raw pointer, can be tested after the source is destroyed, which the last
    // check relies on.
    eng::Ref<eng::AudioSource> first = Music();
    EXPECT_EQ(ClipName(first.Get()), "Musics/Song_1_x");
    EXPECT_FALSE(first->Loop());
    RunFor(1);
    PullSeconds(0.3); // the 0.25-second track ends
    EXPECT_FALSE(first->IsPlaying());
    double waited = 0;
    // The watchdog looks about every 5 seconds and may be anywhere in that period when the track
    // ends, so the loop polls in steps of 0.1 s. The new track is then at most about 0.1 s into
    // its fade, which is why its volume must be below 0.2.
    while (Music() == first.Get() && waited < 5.1) {
        RunFor(0.1);
        waited += 0.1;
    }
    ASSERT_NE(Music(), first.Get()) << "no new track within 5 s";
    EXPECT_EQ(ClipName(Music()), "Musics/Song_2_x");
    EXPECT_LT(Music()->Volume(), 0.2f);
    RunFor(0.5);
    EXPECT_NEAR(Music()->Volume(), 0.6f, 0.12f);
    RunFor(0.6);
    EXPECT_EQ(Music()->Volume(), 1.0f);
    EXPECT_FALSE(first); // the ended track faded out and was destroyed
}

TEST_F(AudioManagerTest, TheWatchdogKeepsTheTrackWhileTheApplicationIsPaused) {
    StartManager();
    AudioManager::PlayMusic("a", 1);
    eng::AudioSource* alpha = Music();
    World().SendApplicationPause(true);
    RunFor(5.5);
    EXPECT_EQ(Music(), alpha);
    // Tag "a" has a single file, so a restart would show the same clip name. The unchanged pointer
    // and a counter of 1 prove that no second play took place.
    EXPECT_EQ(eng::Preferences::Current().GetInt(AudioManager::MusicIndexKey("a")), 1);
    World().SendApplicationPause(false);
}

// Volume 0 silences the source but does not suppress the play, so the counter still moves. The
// target keeps the requested 0.5 without the factor, and switching back on gives 0.5 * 0.8 * 1 =
// 0.4 with no new fade.
TEST_F(AudioManagerTest, SilencedMusicStillAdvancesAndComesBackAtOnce) {
    StartManager();
    AudioManager::SetMusicVolumeFactor(0.8f);
    AudioManager::SetMusicVolume(0);
    AudioManager::PlayMusic("x", 0.5f);
    RunFor(2);
    ASSERT_NE(Music(), nullptr);
    EXPECT_EQ(Music()->Volume(), 0.0f);
    EXPECT_EQ(eng::Preferences::Current().GetInt(AudioManager::MusicIndexKey("x")), 1);
    AudioManager::SetMusicVolume(1);
    EXPECT_FLOAT_EQ(Music()->Volume(), 0.5f * 0.8f);
    EXPECT_FLOAT_EQ(AudioManager::CurrentSource().targetVolume, 0.5f);
}

TEST_F(AudioManagerTest, VolumeSettingsDefaultToOneAndSoundVolumeIsTheListenerVolumeFromStartUp) {
    EXPECT_EQ(AudioManager::MusicVolume(), 1.0f);
    EXPECT_EQ(AudioManager::MusicVolumeFactor(), 1.0f);
    EXPECT_EQ(AudioManager::SoundVolume(), 1.0f);
    // Stored before the runner exists, so the listener can get 0.25 only from the manager's start.
    eng::Preferences::Current().SetFloat("AudioManager.SoundVolume", 0.25f);
    StartManager();
    EXPECT_EQ(eng::AudioListener::Volume(), 0.25f);
    AudioManager::SetSoundVolume(0.75f);
    EXPECT_EQ(eng::AudioListener::Volume(), 0.75f);
    EXPECT_EQ(eng::Preferences::Current().GetFloat("AudioManager.SoundVolume"), 0.75f);
}

TEST_F(AudioManagerTest, SoundSwitchesSilenceEffectsButNotTheMusic) {
    Torvik::AudioPlayer* player = StartPlayer();
    StartManager();
    AudioManager::PlayMusic("a", 1);
    RunFor(1.1);
    eng::AudioSource* vfx = player->ChannelSource(Torvik::AudioPlayer::Channel::VFX);
    // The settings screen's Sound switch: the listener volume and the player's Master channel.
    AudioManager::SetSoundVolume(0);
    Torvik::AudioPlayer::SetVolume(Torvik::AudioPlayer::Channel::Master, 0);
    Step();
    EXPECT_EQ(AudioManager::SoundSource()->ComputeGain(-1), 0.0f);
    EXPECT_EQ(vfx->ComputeGain(-1), 0.0f);
    EXPECT_EQ(Music()->ComputeGain(-1), 1.0f);
    // The clip's constant 0.125 at gain 1; anything audible from the other sources would add to
    // it.
    EXPECT_FLOAT_EQ(PullOne(), 0.125f); // the music alone
}

TEST_F(AudioManagerTest, TagSwitchInsideTheFadeInLeavesOneSourceAndDestroysTheOld) {
    Torvik::AudioManagerRunner* runner = StartManager();
    struct Case {
        const char* name;
        std::vector<const char*> tags; // switched to, a third of a second apart
    };
    for (const Case& c : {Case{"spotted", {"a", "b"}}, Case{"spotted and lost", {"a", "b", "a"}}}) {
        AudioManager::PlayMusic("menu", 1);
        RunFor(1.5);
        std::vector<eng::Ref<eng::AudioSource>> replaced;
        for (const char* tag : c.tags) {
            // In the first case "menu" is already the current tag, so the request above starts
            // nothing and there is no source to record yet. In the second case "b" is current and
            // the menu does start.
            if (Music() != nullptr) {
                replaced.emplace_back(Music());
            }
            AudioManager::PlayMusic(tag, 1);
            RunFor(1.0 / 3.0);
        }
        RunFor(1.1);
        // In the second case "a" returns a third of a second after its first source was replaced.
        // That source must still go, so the return has to use a new one.
        for (const auto& old : replaced) {
            EXPECT_FALSE(old) << c.name;
        }
        EXPECT_EQ(SourcesOn(runner->SceneObject()), 2) << c.name; // the sound source and the music
        ASSERT_NE(Music(), nullptr) << c.name;
        EXPECT_EQ(Music()->Volume(), 1.0f) << c.name;
    }
}

TEST_F(AudioManagerTest, MusicSwitchedOffDuringAFadeInStaysSilent) {
    StartManager();
    AudioManager::PlayMusic("a", 1);
    RunFor(0.3);
    ASSERT_GT(Music()->Volume(), 0.0f);
    AudioManager::SetMusicVolume(0);
    float loudest = 0;
    // Watches frame by frame, because the fade-in still under way could otherwise raise the volume
    // again after the switch-off.
    for (int i = 0; i < 90; ++i) {
        Step();
        loudest = std::max(loudest, Music()->Volume());
    }
    EXPECT_EQ(loudest, 0.0f);
    AudioManager::SetMusicVolume(1);
    EXPECT_EQ(Music()->Volume(), 1.0f);
}

// Tallies all draws from 0 to 99. For 7 clips, 100 = 7 * 14 + 2, so the first two clips get 15
// draws and the rest 14.
TEST_F(AudioManagerTest, ClipDrawsFavourTheFirstClipsWhenTheCountDoesNotDivideAHundred) {
    struct Case {
        int count;
        std::vector<int> tally;
    };
    for (const Case& c :
         {Case{3, {34, 33, 33}}, Case{4, {25, 25, 25, 25}}, Case{1, {100}}, Case{7, {15, 15, 14, 14, 14, 14, 14}}}) {
        std::vector<int> tally(static_cast<std::size_t>(c.count));
        for (int draw = 0; draw < 100; ++draw) {
            ++tally.at(static_cast<std::size_t>(AudioManager::ClipIndexForDraw(draw, c.count)));
        }
        EXPECT_EQ(tally, c.tally) << c.count << " clips";
    }
}

TEST_F(AudioManagerTest, PlaySoundPlaysTheDrawnClipAndThenSetsThePitch) {
    StartManager();
    const std::vector<eng::AudioClipPtr> clips = {
        eng::AudioClip::FromSamples("first", 1, kRate, std::vector<float>(kRate, 0.25f)),
        eng::AudioClip::FromSamples("second", 1, kRate, std::vector<float>(kRate, 0.5f)),
        eng::AudioClip::FromSamples("third", 1, kRate, std::vector<float>(kRate, 0.75f))};
    eng::AudioSource* sound = AudioManager::SoundSource();
    ASSERT_NE(sound, nullptr);
    // An empty list and a null clip return before the pitch is set, so it stays at 1 and not 2.
    AudioManager::PlaySound(std::span<const eng::AudioClipPtr>(), 2);
    AudioManager::PlaySound(eng::AudioClipPtr(), 2);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(sound->Pitch(), 1.0f);

    for (std::uint64_t seed : {3u, 11u, 29u}) {
        eng::Random::InitGlobal(seed);
        // A second generator with the same seed repeats the draw that PlaySound will take from the
        // global one. Each clip holds one constant value, so a single output frame tells which
        // clip was chosen.
        eng::Random predicted(seed);
        const int index = AudioManager::ClipIndexForDraw(predicted.Range(0, 100), 3);
        AudioManager::PlaySound(clips, 1.5f);
        EXPECT_EQ(sound->Pitch(), 1.5f);
        EXPECT_FLOAT_EQ(PullOne(), clips[static_cast<std::size_t>(index)]->Samples()[0]) << "seed " << seed;
        sound->Stop();
    }
}

TEST_F(AudioManagerTest, MusicBeforeTheRunnerIsKeptForTheWatchdog) {
    // Without a runner the request just records tag and volume; the watchdog later starts the
    // track with both.
    AudioManager::PlayMusic("b", 0.5f);
    EXPECT_EQ(AudioManager::CurrentTag(), "b");
    StartManager();
    RunFor(5.1);
    EXPECT_EQ(ClipName(Music()), "Musics/Beta_6_b");
    RunFor(1.1);
    EXPECT_EQ(Music()->Volume(), 0.5f);
}

} // namespace
} // namespace audio_test
