#include "platform/audio/audio_clip.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/audio/audio_device.h"
#include "platform/base/log.h"
#include "platform/storage/files.h"
#include "platform/testing/world_fixture.h"

namespace eng::testing {
namespace {

TEST(AudioClip, DecodesWavItWroteAtItsOwnRateAndChannels) {
    const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.0f, 0.25f, -1.0f};
    auto wav = EncodeWav16(samples, 2, 22050);
    auto clip = AudioClip::Decode(wav, "pair");
    ASSERT_TRUE(clip.ok()) << clip.message();
    EXPECT_EQ((*clip)->channels(), 2);
    EXPECT_EQ((*clip)->sampleRate(), 22050);
    EXPECT_EQ((*clip)->frames(), 3);
    ASSERT_EQ((*clip)->samples().size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_NEAR((*clip)->samples()[i], samples[i], 1.0f / 32000.0f) << i;
    }
}

TEST(AudioClip, RefusesDataThatIsNeitherWavNorOgg) {
    const std::vector<std::uint8_t> junk = {'R', 'I', 'F', 'F', 1, 2, 3};
    EXPECT_FALSE(AudioClip::Decode(junk, "short riff").ok());
    const std::vector<std::uint8_t> fakeOgg = {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0};
    EXPECT_FALSE(AudioClip::Decode(fakeOgg, "fake ogg").ok());
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_FALSE(AudioClip::Decode(text, "text").ok());
    EXPECT_FALSE(AudioClip::Load("/nonexistent/dir/clip.wav").ok());
}

class AudioClipFiles : public WorldTest {};

TEST_F(AudioClipFiles, LoadsAFileAndNamesTheClipAfterIt) {
    const auto path = headless().dataDir() / "Beep.wav";
    auto wav = EncodeWav16(std::vector<float>(480, 0.5f), 1, 48000);
    ASSERT_TRUE(WriteAllBytes(path, wav).ok());
    auto clip = AudioClip::Load(path.string());
    ASSERT_TRUE(clip.ok()) << clip.message();
    EXPECT_EQ((*clip)->name(), "Beep");
    EXPECT_FLOAT_EQ((*clip)->length(), 0.01f);
}

TEST_F(AudioClipFiles, MissingDriverFallsBackToTheNullDeviceWithOneWarning) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture log;
    auto device = OpenAudioDevice({});
    EXPECT_FALSE(device->audible());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    device->Close();
    if (before) {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
}

TEST_F(AudioClipFiles, DummyDriverOpensARealDevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto device = OpenAudioDevice({});
    EXPECT_TRUE(device->audible());
    EXPECT_GT(device->sampleRate(), 0);
    device->Close();
}

} // namespace
} // namespace eng::testing
