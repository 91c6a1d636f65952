#include "audio/audio_components.h"

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "tests/audio/audio_fixture.h"

namespace audio_test {
namespace {

using Torvik::AudioPlayer;
using Torvik::audio::PlayMusic;
using Torvik::audio::PlaySound;

class AudioComponentsTest : public AudioFixture {
protected:
    void SetUp() override {
        player = StartPlayer();
        Profile("Blade", R"({"clip": {"asset": "Sounds/Blade"}, "channel": 1, "volume": {"mode": 0, "constantMax": 0.8},
                            "pitch": {"mode": 0, "constantMax": 1.25}, "isLoop": true})");
        Profile("Theme",
                R"({"clip": {"asset": "Musics/Menu_4"}, "channel": 3, "volume": {"mode": 0, "constantMax": 0.5}})");
    }
    AudioPlayer* player = nullptr;
};

TEST_F(AudioComponentsTest, RegisteredUnderTheirNamesWithTheirFieldsBaseFieldsIncluded) {
    for (const char* name : {"PlaySound", "PlayMusic", "AudioTransition"}) {
        const eng::ComponentType* type = eng::ComponentRegistry::Global().Find(name);
        ASSERT_NE(type, nullptr) << name;
        EXPECT_TRUE(type->HasFields()) << name;
    }
    auto* music = World().CreateObject("Music")->AddComponent<PlayMusic>();
    ASSERT_TRUE(
        eng::FromJson(R"({"is3D": true, "playOnStart": true, "audioPlayerProfile": {"asset": "Sounds/Profiles/Theme"},
                                  "fadeInTime": 2})",
                      *music)
            .IsOk());
    EXPECT_TRUE(music->is3D);
    EXPECT_TRUE(music->playOnStart);
    ASSERT_TRUE(music->audioPlayerProfile);
    EXPECT_EQ(music->fadeInTime, 2.0f);
    EXPECT_EQ(music->fadeOutTime, 0.5f);
}

TEST_F(AudioComponentsTest, PlaySoundPlaysOnStartOnItsOwnConfiguredSourceAndLayersWhilePlaying) {
    eng::SceneObject* object = World().CreateObject("Door");
    auto* sound = object->AddComponent<PlaySound>();
    sound->playOnStart = true;
    sound->is3D = true;
    sound->audioPlayerProfile = eng::AssetRef<Torvik::AudioPlayerProfile>::Load("Sounds/Profiles/Blade");
    Step();
    eng::AudioSource* source = sound->AudioSource();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(&source->SceneObject(), object);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->SpatialBlend(), 1.0f);
    EXPECT_EQ(source->OutputAudioMixerGroup(), AudioPlayer::GetMixer(AudioPlayer::Channel::VFX));
    EXPECT_EQ(source->Pitch(), 1.25f);
    EXPECT_EQ(source->Volume(), 0.8f);
    EXPECT_TRUE(source->Loop());
    sound->Play(); // already playing: a one-shot on top
    EXPECT_EQ(Audio().Mixer().VoiceCount(), 2);
    sound->Stop();
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioComponentsTest, PlaySoundUsesTheSourceAlreadyOnItsObject) {
    eng::SceneObject* object = World().CreateObject("Lamp");
    auto* existing = object->AddComponent<eng::AudioSource>();
    auto* sound = object->AddComponent<PlaySound>();
    sound->audioPlayerProfile = eng::AssetRef<Torvik::AudioPlayerProfile>::Load("Sounds/Profiles/Blade");
    sound->Play();
    EXPECT_EQ(sound->AudioSource(), existing);
    EXPECT_EQ(object->GetComponents<eng::AudioSource>().size(), 1u);
}

TEST_F(AudioComponentsTest, MissingProfileOrClipIsLoggedByBothComponentsAndPlaysNothing) {
    auto noClip = Profile("NoClip", R"({"channel": 3})");
    eng::LogCapture log;
    World().CreateObject("Speaker")->AddComponent<PlaySound>()->PlayCustom(nullptr);
    World().CreateObject("Radio")->AddComponent<PlayMusic>()->Play();
    World().CreateObject("Mute")->AddComponent<PlayMusic>()->PlayCustom(noClip.get());
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "Speaker: PlayMusic: Audio Player Profile is null!"));
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "Radio: PlayMusic: Audio Player Profile is null!"));
    EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "Mute: PlayMusic: the Audio Player Profile has no clip"));
    EXPECT_EQ(World().FindObject("Mute")->GetComponent<eng::AudioSource>(), nullptr);
    EXPECT_EQ(Audio().Mixer().VoiceCount(), 0);
}

TEST_F(AudioComponentsTest, PlayMusicCrossFadesItsObjectAndDestroysTheReplacedSource) {
    eng::SceneObject* object = World().CreateObject("Jukebox");
    auto* music = object->AddComponent<PlayMusic>();
    music->audioPlayerProfile = eng::AssetRef<Torvik::AudioPlayerProfile>::Load("Sounds/Profiles/Theme");
    music->fadeInTime = 1;
    music->fadeOutTime = 0.5f;
    music->Play();
    eng::Ref<eng::AudioSource> first = music->AudioSource();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IgnoreListenerVolume());
    EXPECT_EQ(first->OutputAudioMixerGroup(), AudioPlayer::GetMixer(AudioPlayer::Channel::Music));
    RunFor(0.25);
    EXPECT_NEAR(first->Volume(), 0.25f, 1e-3f);
    music->Play(); // inside the fade-in
    eng::AudioSource* second = music->AudioSource();
    EXPECT_NE(second, first.Get());
    RunFor(0.65);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Volume(), 0.0f); // faded, not pulled back up by its own fade-in
    RunFor(0.1);
    EXPECT_FALSE(first);
    RunFor(0.5);
    EXPECT_EQ(second->Volume(), 0.5f);
    EXPECT_EQ(object->GetComponents<eng::AudioSource>().size(), 1u);
}

} // namespace
} // namespace audio_test
