#include "platform/audio/audio_assets.h"

#include <gtest/gtest.h>

#include "platform/resources/component_registry.h"
#include "platform/resources/resources.h"
#include "platform/storage/files.h"
#include "tests/platform/audio/audio_test_helpers.h"

namespace eng::testing {
namespace {

class AudioAssetsTest : public AudioTest {
protected:
    AudioAssetsTest() {
        root_ = Headless().DataDir() / "resources";
        Write("Configs/AudioMixer.json", kTestMixer);
        auto wav = EncodeWav16(std::vector<float>(4800, 0.5f), 1, kRate);
        EXPECT_TRUE(CreateDirectories(root_ / "Sounds").IsOk());
        EXPECT_TRUE(WriteAllBytes(root_ / "Sounds/Hum.wav", wav).IsOk());
        Resources::SetRoot(root_);
        audio::Register(ComponentRegistry::Global());
    }
    void Write(const std::string& path, std::string_view text) {
        EXPECT_TRUE(CreateDirectories((root_ / path).parent_path()).IsOk());
        EXPECT_TRUE(WriteAllText(root_ / path, text).IsOk());
    }
    std::filesystem::path root_;
};

TEST_F(AudioAssetsTest, TemplateSourcePlaysItsClipThroughItsGroup) {
    Write("Speaker.json", R"({"root": {"name": "Speaker", "components": [
        {"type": "AudioListener"},
        {"type": "AudioSource", "fields": {"volume": 0.5, "loop": true, "playOnAwake": true,
          "clip": {"asset": "Sounds/Hum"}, "mixer": {"asset": "Configs/AudioMixer"}, "outputGroup": "Music"}}]}})");
    SceneObject* speaker = Resources::Instantiate("Speaker");
    ASSERT_NE(speaker, nullptr);
    auto* source = speaker->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->Clip(), nullptr);
    EXPECT_EQ(source->Clip()->Frames(), 4800);
    EXPECT_EQ(source->OutputAudioMixerGroup().Path(), "Master/Music");
    EXPECT_TRUE(source->IsPlaying());
    auto mixer = Resources::Load<AudioMixer>("Configs/AudioMixer");
    ASSERT_NE(mixer, nullptr);
    mixer->SetFloat("MusicVolume", -80.0f);
    EXPECT_EQ(PullOne(), 0.0f);
    mixer->SetFloat("MusicVolume", 0.0f);
    EXPECT_NEAR(PullOne(), 0.25f, 1e-4f);
}

TEST_F(AudioAssetsTest, ADamagedClipLogsOneErrorAndPlaysSilence) {
    auto wav = EncodeWav16(std::vector<float>(4800, 0.5f), 1, kRate);
    wav.resize(wav.size() / 2); // a download cut half-way
    ASSERT_TRUE(WriteAllBytes(root_ / "Sounds/Cut.wav", wav).IsOk());
    Write("Speaker.json", R"({"root": {"name": "Speaker", "components": [
        {"type": "AudioListener"},
        {"type": "AudioSource", "fields": {"loop": true, "playOnAwake": true, "clip": {"asset": "Sounds/Cut"}}}]}})");
    LogCapture log;
    SceneObject* speaker = Resources::Instantiate("Speaker");
    ASSERT_NE(speaker, nullptr);
    auto* source = speaker->GetComponent<AudioSource>();
    ASSERT_NE(source->Clip(), nullptr);
    EXPECT_EQ(source->Clip()->Frames(), 0);
    EXPECT_EQ(source->Clip()->Name(), "Sounds/Cut");
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Cut.wav"));
    source->PlayOneShot(source->Clip());
    EXPECT_EQ(PullOne(), 0.0f);
    // Cached like any clip: asking again neither reads nor logs again.
    EXPECT_EQ(Resources::Load<AudioClip>("Sounds/Cut"), source->Clip());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(AudioAssetsTest, UnknownGroupWarnsAndLeavesTheSourceUngrouped) {
    Write("Speaker.json", R"({"root": {"components": [{"type": "AudioSource", "fields": {
        "mixer": {"asset": "Configs/AudioMixer"}, "outputGroup": "Nope"}}]}})");
    LogCapture log;
    SceneObject* speaker = Resources::Instantiate("Speaker");
    ASSERT_NE(speaker, nullptr);
    EXPECT_FALSE(speaker->GetComponent<AudioSource>()->OutputAudioMixerGroup().Valid());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Nope"));
}

} // namespace
} // namespace eng::testing
