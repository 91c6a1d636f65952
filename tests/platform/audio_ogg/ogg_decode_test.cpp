// OGG Vorbis decoding: a tone encoded here with libvorbisenc comes back with its rate, channels,
// length and level. Encoding in the test keeps binary files out of the repository.

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include "platform/audio/audio_clip.h"

namespace eng {
namespace {

constexpr float kPi = 3.14159265358979f;

// Encodes `seconds` of a stereo sine at `hz` and amplitude `amp` into an OGG Vorbis stream in memory.
std::vector<std::uint8_t> EncodeTone(int rate, float hz, float amp, float seconds) {
    std::vector<std::uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    EXPECT_EQ(vorbis_encode_init_vbr(&vi, 2, rate, 0.5f), 0);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    auto emit = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) {
        emit(page);
    }
    const int total = static_cast<int>(seconds * static_cast<float>(rate));
    int written = 0;
    bool eos = false;
    while (!eos) {
        if (written < total) {
            const int n = std::min(1024, total - written);
            float** buffer = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i) {
                const float v =
                    amp * std::sin(2 * kPi * hz * static_cast<float>(written + i) / static_cast<float>(rate));
                buffer[0][i] = v;
                buffer[1][i] = v;
            }
            vorbis_analysis_wrote(&vd, n);
            written += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) {
                    emit(page);
                    eos = eos || ogg_page_eos(&page) != 0;
                }
            }
        }
        if (written >= total && !eos) {
            while (ogg_stream_flush(&os, &page) != 0) {
                emit(page);
                eos = eos || ogg_page_eos(&page) != 0;
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

TEST(OggDecode, AToneComesBackWithItsRateChannelsLengthAndLevel) {
    const auto bytes = EncodeTone(44100, 440.0f, 0.5f, 1.0f);
    ASSERT_GT(bytes.size(), 100u);
    auto clip = AudioClip::Decode(bytes, "tone.ogg");
    ASSERT_TRUE(clip) << clip.message();
    EXPECT_EQ((*clip)->channels(), 2);
    EXPECT_EQ((*clip)->sampleRate(), 44100);
    EXPECT_NEAR((*clip)->length(), 1.0f, 0.01f);
    // RMS of a sine of amplitude 0.5 is 0.354; lossy coding keeps it within a few per cent.
    double sum = 0;
    auto s = (*clip)->samples();
    for (float v : s) {
        sum += static_cast<double>(v) * v;
    }
    EXPECT_NEAR(std::sqrt(sum / static_cast<double>(s.size())), 0.354, 0.02);
}

TEST(OggDecode, TruncatedOrForeignDataIsRefusedWithAMessage) {
    auto bytes = EncodeTone(22050, 220.0f, 0.3f, 0.2f);
    bytes.resize(40);
    auto truncated = AudioClip::DecodeOgg(bytes, "cut.ogg");
    EXPECT_FALSE(truncated);
    EXPECT_FALSE(truncated.message().empty());
    const std::vector<std::uint8_t> junk(256, 0x5A);
    EXPECT_FALSE(AudioClip::Decode(junk, "junk.bin"));
}

} // namespace
} // namespace eng
