#include "platform/audio/audio_clip.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/audio/audio_device.h"
#include "platform/base/log.h"
#include "platform/storage/files.h"
#include "platform/testing/world_fixture.h"

// A decoder that sized a buffer from a damaged header would ask for gigabytes: under ASan such a
// request ends the program instead of returning memory that is never touched.
// The sanitizer runtime looks this hook up by its exact name.
// NOLINTNEXTLINE(readability-identifier-naming,bugprone-reserved-identifier)
extern "C" __attribute__((used)) const char* __asan_default_options() {
    return "allocator_may_return_null=0:max_allocation_size_mb=512";
}

namespace eng::testing {
namespace {

// Offsets in the 44-byte header EncodeWav16 writes: RIFF, then "fmt " (16 bytes), then "data".
constexpr std::size_t kFmtLength = 16;
constexpr std::size_t kFormatTag = 20;
constexpr std::size_t kChannels = 22;
constexpr std::size_t kByteRate = 28;
constexpr std::size_t kBlockAlign = 32;
constexpr std::size_t kBits = 34;
constexpr std::size_t kDataTag = 36;
constexpr std::size_t kDataLength = 40;
constexpr std::size_t kHeader = 44;

void Put(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, int size = 4) {
    for (int i = 0; i < size; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The RIFF length field after the file's length changed.
void Reseal(std::vector<std::uint8_t>& bytes) {
    Put(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
}

// The six damaged files: a data chunk claiming far more than follows (667 bytes that once cost
// 2.3 GB), an empty one, one cut short, a format chunk claiming 4 GB, no data chunk at all, and a
// format no decoder should accept.
struct DamagedWav {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reason;
};

std::vector<DamagedWav> DamagedWavs() {
    std::vector<DamagedWav> out;
    auto huge = EncodeWav16(std::vector<float>(311, 0.25f), 1, 22050);
    huge.push_back(0);
    Put(huge, kDataLength, 0x8A000000u);
    out.push_back({"667 bytes whose data chunk claims 2.3 GB", huge, "declares 2315255808 bytes"});
    out.push_back({"an empty data chunk", EncodeWav16({}, 1, 22050), "empty data chunk"});
    auto cut = EncodeWav16(std::vector<float>(600, 0.25f), 2, 22050);
    cut.resize(kHeader + 300);
    out.push_back({"a data chunk cut short", cut, "declares 1200 bytes, 300 follow"});
    auto format = EncodeWav16(std::vector<float>(16, 0.25f), 1, 22050);
    Put(format, kFmtLength, 0xFFFFFFF0u);
    out.push_back({"a format chunk claiming 4 GB", format, "chunk 'fmt ' declares"});
    auto headless = EncodeWav16(std::vector<float>(16, 0.25f), 1, 22050);
    headless.resize(kDataTag);
    Reseal(headless);
    out.push_back({"no data chunk", headless, "no data chunk"});
    auto channels = EncodeWav16(std::vector<float>(16, 0.25f), 1, 22050);
    Put(channels, kChannels, 0, 2);
    out.push_back({"zero channels", channels, "WAV"});
    return out;
}

TEST(AudioClip, DecodesWavItWroteAtItsOwnRateAndChannels) {
    const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.0f, 0.25f, -1.0f};
    auto wav = EncodeWav16(samples, 2, 22050);
    auto clip = AudioClip::Decode(wav, "pair");
    ASSERT_TRUE(clip.IsOk()) << clip.Message();
    EXPECT_EQ((*clip)->Channels(), 2);
    EXPECT_EQ((*clip)->SampleRate(), 22050);
    EXPECT_EQ((*clip)->Frames(), 3);
    ASSERT_EQ((*clip)->Samples().size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_NEAR((*clip)->Samples()[i], samples[i], 1.0f / 32000.0f) << i;
    }
}

TEST(AudioClip, DamagedWavIsRefusedBeforeAnythingIsSizedFromIt) {
    for (const DamagedWav& wav : DamagedWavs()) {
        auto clip = DecodeAudioClip(wav.bytes);
        ASSERT_FALSE(clip) << wav.what;
        EXPECT_NE(clip.Message().find(wav.reason), std::string::npos) << wav.what << ": " << clip.Message();
    }
}

TEST(AudioClip, WellFormedWavLayoutsDecode) {
    // A chunk of odd length (padded to even) between the format and the data is stepped over.
    {
        const std::vector<float> samples = {0.5f, -0.25f, 0.125f};
        auto wav = EncodeWav16(samples, 1, 8000);
        const std::vector<std::uint8_t> extra = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
        wav.insert(wav.begin() + kDataTag, extra.begin(), extra.end());
        Reseal(wav);
        auto clip = DecodeAudioClip(wav);
        ASSERT_TRUE(clip) << clip.Message();
        ASSERT_EQ((*clip)->Frames(), 3);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            EXPECT_NEAR((*clip)->Samples()[i], samples[i], 1.0f / 32000.0f) << i;
        }
    }
    // Three channels keep the first two, frame by frame.
    {
        const std::vector<float> frames = {0.1f, 0.2f, 0.3f, -0.1f, -0.2f, -0.3f};
        auto clip = DecodeAudioClip(EncodeWav16(frames, 3, 44100));
        ASSERT_TRUE(clip) << clip.Message();
        EXPECT_EQ((*clip)->Channels(), 2);
        ASSERT_EQ((*clip)->Samples().size(), 4u);
        const float kept[] = {0.1f, 0.2f, -0.1f, -0.2f};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR((*clip)->Samples()[i], kept[i], 1.0f / 32000.0f) << i;
        }
    }
    // 32-bit float data: values beyond [-1, 1] are clamped and non-finite ones read silence, so that
    // one bad sample cannot poison the mix.
    {
        const float values[] = {0.5f, 3.0f, -7.0f, std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity()};
        const float expected[] = {0.5f, 1.0f, -1.0f, 0.0f, 0.0f};
        auto wav = EncodeWav16({}, 1, 48000);
        Put(wav, kFormatTag, 3, 2); // IEEE float
        Put(wav, kByteRate, 48000 * 4);
        Put(wav, kBlockAlign, 4, 2);
        Put(wav, kBits, 32, 2);
        Put(wav, kDataLength, sizeof(values));
        wav.resize(kHeader + sizeof(values));
        std::memcpy(wav.data() + kHeader, values, sizeof(values));
        Reseal(wav);
        auto clip = DecodeAudioClip(wav);
        ASSERT_TRUE(clip) << clip.Message();
        ASSERT_EQ((*clip)->Samples().size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ((*clip)->Samples()[i], expected[i]) << i;
        }
    }
}

TEST(AudioClip, RefusesDataThatIsNeitherWavNorOgg) {
    const std::vector<std::uint8_t> junk = {'R', 'I', 'F', 'F', 1, 2, 3};
    EXPECT_FALSE(AudioClip::Decode(junk, "short riff").IsOk());
    const std::vector<std::uint8_t> fakeOgg = {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0};
    EXPECT_FALSE(AudioClip::Decode(fakeOgg, "fake ogg").IsOk());
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_FALSE(AudioClip::Decode(text, "text").IsOk());
    EXPECT_FALSE(AudioClip::Load("/nonexistent/dir/clip.wav").IsOk());
}

class AudioClipFiles : public WorldTest {};

TEST_F(AudioClipFiles, LoadsAFileAndNamesTheClipAfterIt) {
    const auto path = Headless().DataDir() / "Beep.wav";
    auto wav = EncodeWav16(std::vector<float>(480, 0.5f), 1, 48000);
    ASSERT_TRUE(WriteAllBytes(path, wav).IsOk());
    auto clip = AudioClip::Load(path.string());
    ASSERT_TRUE(clip.IsOk()) << clip.Message();
    EXPECT_EQ((*clip)->Name(), "Beep");
    EXPECT_FLOAT_EQ((*clip)->Length(), 0.01f);
}

TEST_F(AudioClipFiles, ADamagedFileLoadsAsASilentClipAfterOneErrorNamingIt) {
    for (const DamagedWav& wav : DamagedWavs()) {
        const auto path = Headless().DataDir() / "Broken.wav";
        ASSERT_TRUE(WriteAllBytes(path, wav.bytes).IsOk());
        LogCapture log;
        auto clip = AudioClip::Load(path.string());
        ASSERT_TRUE(clip) << wav.what << ": " << clip.Message();
        EXPECT_EQ((*clip)->Name(), "Broken");
        EXPECT_EQ((*clip)->Frames(), 0) << wav.what;
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << wav.what;
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << wav.what;
        EXPECT_TRUE(log.Contains(LogLevel::Error, path.string())) << wav.what;
    }
}

TEST_F(AudioClipFiles, MissingDriverFallsBackToTheNullDeviceWithOneWarning) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture log;
    auto device = OpenAudioDevice({});
    EXPECT_FALSE(device->Audible());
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
    EXPECT_TRUE(device->Audible());
    EXPECT_GT(device->SampleRate(), 0);
    device->Close();
}

} // namespace
} // namespace eng::testing
