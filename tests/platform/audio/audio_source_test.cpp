#include "platform/audio/audio_source.h"

#include <numeric>

#include <gtest/gtest.h>

#include "tests/platform/audio/audio_test_helpers.h"

namespace eng::testing {
namespace {

class AudioSourceTest : public AudioTest {};

TEST_F(AudioSourceTest, OneShotsOverlapWithTheirOwnVolumeScale) {
    AudioSource* source = NewSource();
    source->SetVolume(0.5f);
    source->PlayOneShot(ConstantClip(1.0f), 1.0f);
    source->PlayOneShot(ConstantClip(1.0f), 0.5f);
    source->PlayOneShot(ConstantClip(1.0f, 10), 0.25f);
    EXPECT_FLOAT_EQ(PullOne(), 0.5f * (1.0f + 0.5f + 0.25f));
    PullLeft(20); // the short one ends
    EXPECT_FLOAT_EQ(PullOne(), 0.5f * (1.0f + 0.5f));
}

TEST_F(AudioSourceTest, PitchSetAfterAOneShotRetunesIt) {
    AudioSource* source = NewSource();
    source->PlayOneShot(RampClip(1000));
    source->SetPitch(2.0f);
    std::vector<float> out = PullLeft(600);
    EXPECT_FLOAT_EQ(out[10], 20.0f / 1000.0f);
    EXPECT_FLOAT_EQ(out[499], 998.0f / 1000.0f);
    EXPECT_EQ(out[500], 0.0f); // 1000 clip frames at two per output frame
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, PitchChangeAppliesToEveryVoiceStillPlaying) {
    AudioSource* source = NewSource();
    source->SetClip(RampClip(1000));
    source->Play();
    source->PlayOneShot(RampClip(1000));
    PullLeft(100);
    source->SetPitch(0.5f);
    std::vector<float> out = PullLeft(2);
    EXPECT_FLOAT_EQ(out[0], 2.0f * 100.0f / 1000.0f);
    EXPECT_FLOAT_EQ(out[1], 2.0f * 100.5f / 1000.0f);
}

TEST_F(AudioSourceTest, StoppedSourceEndsAllItsVoices) {
    AudioSource* source = NewSource();
    source->SetClip(ConstantClip(0.5f));
    source->SetLoop(true);
    source->Play();
    source->PlayOneShot(ConstantClip(0.5f));
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_FLOAT_EQ(PullOne(), 1.0f);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(Audio().Mixer().VoiceCount(), 0);
    EXPECT_EQ(PullOne(), 0.0f);
}

TEST_F(AudioSourceTest, ListenerVolumeScalesOnlySourcesThatDoNotIgnoreIt) {
    AudioSource* effect = NewSource("effect");
    effect->SetClip(ConstantClip(0.25f));
    effect->Play();
    AudioSource* music = NewSource("music");
    music->SetIgnoreListenerVolume(true);
    music->SetClip(ConstantClip(0.5f));
    music->Play();
    struct Case {
        float listener;
        float expected;
    };
    for (const Case& c : {Case{1.0f, 0.75f}, Case{0.5f, 0.625f}, Case{0.0f, 0.5f}}) {
        AudioListener::SetVolume(c.listener);
        EXPECT_FLOAT_EQ(PullOne(), c.expected) << "listener volume " << c.listener;
    }
}

TEST_F(AudioSourceTest, PlayReplacesTheClipStartedBeforeButNotOneShots) {
    AudioSource* source = NewSource();
    source->SetClip(ConstantClip(0.5f));
    source->Play();
    source->PlayOneShot(ConstantClip(0.25f));
    source->Play();
    EXPECT_FLOAT_EQ(PullOne(), 0.75f);
}

TEST_F(AudioSourceTest, ClipsAreResampledToTheOutputRate) {
    AudioSource* source = NewSource();
    source->SetClip(ConstantClip(0.5f, 100, kRate / 2));
    source->Play();
    std::vector<float> out = PullLeft(250);
    EXPECT_FLOAT_EQ(out[199], 0.5f);
    EXPECT_EQ(out[200], 0.0f);
}

TEST_F(AudioSourceTest, LoopingGoesOnUntilLoopIsTurnedOff) {
    AudioSource* source = NewSource();
    source->SetClip(ConstantClip(0.5f, 100));
    source->SetLoop(true);
    source->Play();
    PullLeft(1000);
    EXPECT_TRUE(source->IsPlaying());
    source->SetLoop(false);
    PullLeft(100);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, PauseHoldsThePositionAndReportsNotPlaying) {
    AudioSource* source = NewSource();
    source->SetClip(RampClip(1000));
    source->Play();
    PullLeft(100);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(PullOne(), 0.0f);
    source->UnPause();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_FLOAT_EQ(PullOne(), 100.0f / 1000.0f);
}

TEST_F(AudioSourceTest, ApplicationPauseSilencesButKeepsSourcesPlaying) {
    AudioSource* source = NewSource();
    source->SetClip(RampClip(1000));
    source->Play();
    PullLeft(10);
    World().SendApplicationPause(true);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(PullOne(), 0.0f);
    World().SendApplicationPause(false);
    EXPECT_FLOAT_EQ(PullOne(), 10.0f / 1000.0f);
}

TEST_F(AudioSourceTest, DestroyedOrDisabledSourceFallsSilent) {
    AudioSource* a = NewSource("a");
    a->SetClip(ConstantClip(0.5f));
    a->Play();
    AudioSource* b = NewSource("b");
    b->SetClip(ConstantClip(0.25f));
    b->Play();
    a->SetEnabled(false);
    EXPECT_FLOAT_EQ(PullOne(), 0.25f);
    World().Destroy(&b->SceneObject());
    Step();
    EXPECT_EQ(PullOne(), 0.0f);
    EXPECT_EQ(Audio().SourceCount(), 1u);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenEnabled) {
    SceneObject* o = CreateObject("jingle");
    o->SetActive(false);
    AudioSource::SettingsType settings;
    settings.playOnAwake = true;
    auto* source = o->AddComponent<AudioSource>(settings);
    source->SetClip(ConstantClip(0.5f));
    EXPECT_FALSE(source->IsPlaying());
    o->SetActive(true);
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(AudioSourceTest, PositionalSourcesRollOffLinearlyFromTheListener) {
    CreateObject("ears")->AddComponent<AudioListener>();
    AudioSource* source = NewSource();
    source->SetClip(ConstantClip(1.0f));
    source->SetLoop(true);
    source->SetMinDistance(1.0f);
    source->SetMaxDistance(30.0f);
    source->Play();
    struct Case {
        float blend;
        float distance;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 0.5f, 1.0f},  {1.0f, 15.5f, 0.5f}, {1.0f, 30.0f, 0.0f},
        {1.0f, 45.0f, 0.0f}, {0.0f, 45.0f, 1.0f}, {0.5f, 45.0f, 0.5f},
    };
    for (const Case& c : cases) {
        source->SetSpatialBlend(c.blend);
        source->Transform().SetPosition({c.distance, 0, 0});
        Step(); // positions are read at the end of the frame
        EXPECT_NEAR(PullOne(), c.expected, 1e-6f) << "blend " << c.blend << " at " << c.distance << " m";
    }
}

} // namespace
} // namespace eng::testing
