#include "platform/audio/audio_mixer.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tests/platform/audio/audio_test_helpers.h"

namespace eng::testing {
namespace {

TEST(Decibels, ConvertToAmplitudeWithSilenceAtMinus80) {
    struct Case {
        float db;
        float linear;
    };
    const Case cases[] = {{0, 1.0f}, {-6.0206f, 0.5f}, {-20, 0.1f}, {6.0206f, 2.0f}, {-80, 0.0f}, {-200, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(DecibelToLinear(c.db), c.linear, 1e-4f) << c.db << " dB";
    }
    EXPECT_EQ(DecibelToLinear(-80.0f), 0.0f);
    EXPECT_EQ(DecibelToLinear(std::nanf("")), 0.0f);
    EXPECT_EQ(LinearToDecibel(0.0f), -80.0f);
    EXPECT_NEAR(LinearToDecibel(0.5f), -6.0206f, 1e-3f);
}

TEST(AudioMixer, RefusesMalformedTrees) {
    struct Case {
        const char* what;
        const char* json;
    };
    const Case cases[] = {
        {"two roots", R"({"groups":[{"name":"Master"},{"name":"Other"}]})"},
        {"no root", R"({"groups":[{"name":"A","parent":"B"},{"name":"B","parent":"A"}]})"},
        {"unknown parent", R"({"groups":[{"name":"Master"},{"name":"Music","parent":"Master/Nope"}]})"},
        {"duplicate path",
         R"({"groups":[{"name":"Master"},{"name":"X","parent":"Master"},{"name":"X","parent":"Master"}]})"},
        {"parameter on unknown group", R"({"groups":[{"name":"Master"}],"exposed":[{"name":"V","group":"Music"}]})"},
        {"snapshot sets unknown parameter",
         R"({"groups":[{"name":"Master"}],"snapshots":[{"name":"S","values":{"V":0}}]})"},
        {"unknown start snapshot", R"({"groups":[{"name":"Master"}],"startSnapshot":"S"})"},
        {"wrong member type", R"({"groups":[{"name":"Master","volume":"loud"}]})"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(AudioMixer::FromJson(c.json).IsOk()) << c.what;
    }
}

TEST(AudioMixer, ResolvesParentsDeclaredAfterTheirChildren) {
    auto mixer = AudioMixer::FromJson(
        R"({"groups":[{"name":"Hits","parent":"Master/VFX"},{"name":"VFX","parent":"Master","volume":-6.0206},{"name":"Master"}]})");
    ASSERT_TRUE(mixer.IsOk()) << mixer.Message();
    auto hits = (*mixer)->FindMatchingGroups("Hits");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].Path(), "Master/VFX/Hits");
    EXPECT_NEAR(hits[0].Gain(), 0.5f, 1e-4f);
}

TEST(AudioMixer, FindsGroupsByWholePathSegments) {
    auto mixer = AudioMixer::FromJson(kTestMixer);
    ASSERT_TRUE(mixer.IsOk());
    auto music = (*mixer)->FindMatchingGroups("Music");
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0].Path(), "Master/Music");
    EXPECT_EQ((*mixer)->FindMatchingGroups("Master").size(), 1u);
    EXPECT_EQ((*mixer)->FindMatchingGroups("VFX/MusicBox").size(), 1u);
    EXPECT_TRUE((*mixer)->FindMatchingGroups("usic").empty());
    EXPECT_TRUE((*mixer)->FindMatchingGroups("").empty());
}

class MixerLevels : public AudioTest {};

TEST_F(MixerLevels, GroupVolumeScalesTheAmplitudeOfItsSources) {
    auto mixer = TestMixer();
    AudioSource* source = NewSource();
    source->SetOutputAudioMixerGroup(mixer->FindMatchingGroups("Music")[0]);
    source->SetClip(ConstantClip(0.5f));
    source->SetLoop(true);
    source->Play();
    struct Case {
        const char* parameter;
        float db;
        float expected;
    };
    const Case cases[] = {
        {"MusicVolume", 0.0f, 0.5f},
        {"MusicVolume", -6.0f, 0.5f * DecibelToLinear(-6.0f)}, // about half the amplitude
        {"MusicVolume", -80.0f, 0.0f},
        {"MusicVolume", 0.0f, 0.5f},
        {"MasterVolume", -80.0f, 0.0f}, // the parent silences its children
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(mixer->SetFloat(c.parameter, c.db));
        EXPECT_FLOAT_EQ(PullOne(), c.expected) << c.parameter << " at " << c.db << " dB";
    }
    EXPECT_NEAR(DecibelToLinear(-6.0f), 0.5f, 0.002f);
}

TEST_F(MixerLevels, SourceWithoutGroupBypassesMaster) {
    auto mixer = TestMixer();
    mixer->SetFloat("MasterVolume", -80.0f);
    AudioSource* effect = NewSource("effect");
    effect->SetOutputAudioMixerGroup(mixer->FindMatchingGroups("VFX")[0]);
    effect->SetClip(ConstantClip(0.25f));
    effect->Play();
    AudioSource* music = NewSource("music");
    music->SetClip(ConstantClip(0.5f));
    music->Play();
    EXPECT_FLOAT_EQ(PullOne(), 0.5f);
}

TEST_F(MixerLevels, SnapshotTransitionIsHalfwayAtHalfItsTime) {
    auto mixer = TestMixer();
    AudioSource* source = NewSource();
    source->SetOutputAudioMixerGroup(mixer->FindMatchingGroups("Music")[0]);
    source->SetClip(ConstantClip(1.0f, kRate * 4));
    source->Play();
    ASSERT_TRUE(mixer->TransitionTo("Quiet", 1.0f));
    // Unscaled time: a paused game still blends.
    World().Time().timeScale = 0.0f;
    RunFor(0.5, 0.05);
    float db = 0;
    ASSERT_TRUE(mixer->GetFloat("MusicVolume", db));
    EXPECT_NEAR(db, -10.0f, 1e-3f);
    EXPECT_NEAR(PullOne(), DecibelToLinear(-10.0f), 1e-4f);
    RunFor(0.6, 0.05);
    ASSERT_TRUE(mixer->GetFloat("MusicVolume", db));
    EXPECT_FLOAT_EQ(db, -20.0f);
}

TEST_F(MixerLevels, TransitionOfZeroSecondsJumpsAndUnknownSnapshotChangesNothing) {
    auto mixer = TestMixer();
    EXPECT_TRUE(mixer->TransitionTo("Quiet", 0.0f));
    float db = 0;
    mixer->GetFloat("MusicVolume", db);
    EXPECT_FLOAT_EQ(db, -20.0f);
    EXPECT_FALSE(mixer->TransitionTo("Nope", 1.0f));
    EXPECT_FALSE(mixer->HasSnapshot("Nope"));
    EXPECT_FALSE(mixer->FindSnapshot("Nope").Valid());
    // A snapshot passed on as text finds itself again.
    const AudioMixerSnapshot loud = mixer->FindSnapshot("Loud");
    ASSERT_TRUE(loud.Valid());
    EXPECT_TRUE(mixer->FindSnapshot(loud.ToString()).TransitionTo(0.0f));
    mixer->GetFloat("MusicVolume", db);
    EXPECT_FLOAT_EQ(db, 0.0f);
    mixer->TransitionTo("Quiet", 0.0f);
    mixer->GetFloat("MusicVolume", db);
    EXPECT_FLOAT_EQ(db, -20.0f);
}

TEST_F(MixerLevels, SetFloatHoldsAgainstSnapshotsUntilCleared) {
    auto mixer = TestMixer();
    mixer->SetFloat("MusicVolume", -40.0f);
    mixer->TransitionTo("Quiet", 0.0f);
    float db = 0;
    mixer->GetFloat("MusicVolume", db);
    EXPECT_FLOAT_EQ(db, -40.0f);
    mixer->ClearFloat("MusicVolume");
    mixer->GetFloat("MusicVolume", db);
    EXPECT_FLOAT_EQ(db, -20.0f);
    EXPECT_FALSE(mixer->SetFloat("NoSuchVolume", 0.0f));
    EXPECT_FALSE(mixer->GetFloat("NoSuchVolume", db));
}

TEST_F(MixerLevels, SnapshotSendsUnlistedParametersToTheirAuthoredVolume) {
    auto mixer = AudioMixer::FromJson(R"({"groups":[{"name":"Master"},{"name":"UI","parent":"Master","volume":-3}],
        "exposed":[{"name":"UIVolume","group":"Master/UI"}],
        "snapshots":[{"name":"Muted","values":{"UIVolume":-80}},{"name":"Plain","values":{}}]})");
    ASSERT_TRUE(mixer.IsOk());
    float db = 0;
    (*mixer)->GetFloat("UIVolume", db);
    EXPECT_FLOAT_EQ(db, -3.0f);
    (*mixer)->TransitionTo("Muted", 0);
    (*mixer)->TransitionTo("Plain", 0);
    (*mixer)->GetFloat("UIVolume", db);
    EXPECT_FLOAT_EQ(db, -3.0f);
}

} // namespace
} // namespace eng::testing
