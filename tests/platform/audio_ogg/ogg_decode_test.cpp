// OGG Vorbis decoding: a tone encoded here with libvorbisenc comes back with its rate, channels,
// length and level; damaged copies of it (a cut stream, a last page declaring a huge length, broken
// headers) are refused before any sample memory is sized from them, and without leaking what the
// decoder set up. Encoding in the test keeps binary files out of the repository.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include "platform/audio/audio_clip.h"
#include "platform/base/log.h"
#include "platform/storage/files.h"

// A decoder that sized a buffer from a damaged header would ask for gigabytes: under ASan such a
// request ends the program instead of returning memory that is never touched.
// The sanitizer runtime looks this hook up by its exact name.
// NOLINTNEXTLINE(readability-identifier-naming,bugprone-reserved-identifier)
extern "C" __attribute__((used)) const char* __asan_default_options() {
    return "allocator_may_return_null=0:max_allocation_size_mb=512";
}

namespace eng {
namespace {

constexpr float kPi = 3.14159265358979f;

// Encodes `seconds` of a sine at `hz` and amplitude `amp` into an OGG Vorbis stream in memory, with
// logical stream number `serial`. The first two channels carry the sine, any further ones silence.
std::vector<std::uint8_t> EncodeTone(int rate, float hz, float amp, float seconds, int channels = 2, int serial = 1) {
    std::vector<std::uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    EXPECT_EQ(vorbis_encode_init_vbr(&vi, channels, rate, 0.5f), 0);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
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
                for (int c = 0; c < channels; ++c) {
                    buffer[c][i] = c < 2 ? v : 0.0f;
                }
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
    ASSERT_TRUE(clip) << clip.Message();
    EXPECT_EQ((*clip)->Channels(), 2);
    EXPECT_EQ((*clip)->SampleRate(), 44100);
    EXPECT_NEAR((*clip)->Length(), 1.0f, 0.01f);
    // RMS of a sine of amplitude 0.5 is 0.354; lossy coding keeps it within a few per cent.
    double sum = 0;
    auto s = (*clip)->Samples();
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
    EXPECT_FALSE(truncated.Message().empty());
    const std::vector<std::uint8_t> junk(256, 0x5A);
    EXPECT_FALSE(AudioClip::Decode(junk, "junk.bin"));
}

// Where a page of a stream starts, and how long it is.
struct PageSpan {
    std::size_t start = 0;
    std::size_t length = 0;
};

// The pages of a whole stream, in order.
std::vector<PageSpan> Pages(const std::vector<std::uint8_t>& bytes) {
    std::vector<PageSpan> pages;
    for (std::size_t p = 0; p + 27 <= bytes.size();) {
        EXPECT_TRUE(bytes[p] == 'O' && bytes[p + 1] == 'g' && bytes[p + 2] == 'g' && bytes[p + 3] == 'S') << p;
        std::size_t length = 27 + bytes[p + 26];
        for (std::size_t i = 0; i < bytes[p + 26]; ++i) {
            length += bytes[p + 27 + i];
        }
        pages.push_back({p, length});
        p += length;
    }
    EXPECT_FALSE(pages.empty()) << "no page";
    return pages;
}

PageSpan LastPage(const std::vector<std::uint8_t>& bytes) {
    return Pages(bytes).back();
}

// The page checksum: CRC-32, polynomial 0x04C11DB7, most significant bit first, starting from 0,
// over the page with its checksum field zeroed.
std::uint32_t PageChecksum(const std::uint8_t* page, std::size_t length) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= static_cast<std::uint32_t>(i >= 22 && i < 26 ? 0 : page[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

// Writes the page's checksum for its current bytes.
void Seal(std::vector<std::uint8_t>& bytes, const PageSpan& page) {
    const std::uint32_t crc = PageChecksum(bytes.data() + page.start, page.length);
    for (int i = 0; i < 4; ++i) {
        bytes[page.start + 22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
}

// Rewrites the granule position of the last page (the frame count of the stream up to its end) and
// seals the page again, so that only the declared length is wrong.
void DeclareLength(std::vector<std::uint8_t>& bytes, std::uint64_t frames) {
    const PageSpan page = LastPage(bytes);
    for (int i = 0; i < 8; ++i) {
        bytes[page.start + 6 + i] = static_cast<std::uint8_t>(frames >> (8 * i));
    }
    Seal(bytes, page);
}

std::uint64_t DeclaredLength(const std::vector<std::uint8_t>& bytes) {
    const PageSpan page = LastPage(bytes);
    std::uint64_t frames = 0;
    for (int i = 0; i < 8; ++i) {
        frames |= static_cast<std::uint64_t>(bytes[page.start + 6 + i]) << (8 * i);
    }
    return frames;
}

TEST(OggDecode, ALastPageDeclaringAHugeLengthIsRefusedWithoutReservingIt) {
    const auto tone = EncodeTone(22050, 220.0f, 0.3f, 0.05f);
    ASSERT_LT(tone.size(), 6000u) << "a file of a few kilobytes";
    {
        // Sealing the page again with its own length must give back the encoder's bytes.
        auto resealed = tone;
        DeclareLength(resealed, DeclaredLength(tone));
        ASSERT_EQ(resealed, tone);
    }
    struct Case {
        const char* what;
        std::uint64_t frames;
    };
    const Case cases[] = {
        {"4 Gi frames of stereo: 32 GiB of floats, beyond the absolute cap", std::uint64_t{1} << 32},
        {"9 minutes at 48 kHz: within the cap, far beyond what a few kilobytes hold", 9ull * 60 * 48000},
        {"the largest length a page can carry", ~std::uint64_t{0} >> 1},
    };
    for (const Case& c : cases) {
        auto bytes = tone;
        DeclareLength(bytes, c.frames);
        auto clip = AudioClip::Decode(bytes, "long.ogg");
        ASSERT_FALSE(clip) << c.what;
        EXPECT_NE(clip.Message().find("declares"), std::string::npos) << c.what << ": " << clip.Message();
    }
    // The honest file still decodes: the checks refuse the length, not the stream.
    auto honest = AudioClip::Decode(tone, "short.ogg");
    ASSERT_TRUE(honest) << honest.Message();
    EXPECT_NEAR((*honest)->Length(), 0.05f, 0.01f);
}

TEST(OggDecode, AStreamCutAnywhereIsRefused) {
    const auto tone = EncodeTone(22050, 220.0f, 0.3f, 0.5f);
    const std::size_t lastPage = LastPage(tone).start;
    const std::size_t cuts[] = {40, tone.size() / 2, lastPage, lastPage + 30, tone.size() - 1};
    for (std::size_t cut : cuts) {
        const std::vector<std::uint8_t> bytes(tone.begin(), tone.begin() + static_cast<std::ptrdiff_t>(cut));
        auto clip = AudioClip::Decode(bytes, "cut.ogg");
        EXPECT_FALSE(clip) << "cut at " << cut << " of " << tone.size();
        EXPECT_NE(clip.Message().find("cut"), std::string::npos) << clip.Message();
    }
}

// Where the setup header (packet type 5) starts in the second page of an encoded stream.
std::size_t SetupHeader(const std::vector<std::uint8_t>& bytes) {
    const PageSpan page = Pages(bytes).at(1);
    const char tag[] = "\x05vorbis";
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(page.start);
    const auto found = std::search(begin, begin + static_cast<std::ptrdiff_t>(page.length), tag, tag + 7);
    EXPECT_NE(found, begin + static_cast<std::ptrdiff_t>(page.length)) << "no setup header";
    return static_cast<std::size_t>(found - bytes.begin());
}

// An encoded tone whose headers are damaged in one of the ways damaged downloads and fuzzing show:
// the page holding the comment and setup headers fails its checksum (the decoder drops it and never
// sees a setup), the first codebook has lost its sync pattern, or the identification header declares
// no channels or no rate. Each makes the decoder give up after it has set up part of its state.
struct DamagedHeader {
    const char* what;
    std::vector<std::uint8_t> bytes;
};

std::vector<DamagedHeader> DamagedHeaders() {
    const auto tone = EncodeTone(22050, 220.0f, 0.3f, 0.2f);
    const std::vector<PageSpan> pages = Pages(tone);
    std::vector<DamagedHeader> out;
    auto add = [&](const char* what, auto damage) {
        auto bytes = tone;
        damage(bytes);
        out.push_back({what, std::move(bytes)});
    };
    add("header page with a wrong checksum", [&](auto& b) { b[pages[1].start + pages[1].length - 100] ^= 0x55; });
    add("codebook without its sync pattern", [&](auto& b) {
        // Type, "vorbis", codebook count, then the first codebook's "BCV".
        b[SetupHeader(b) + 8] = 'X';
        Seal(b, pages[1]);
    });
    // The identification header: type, "vorbis", version (4 bytes), channels (1), rate (4).
    const std::size_t identification = pages[0].start + 27 + tone[pages[0].start + 26];
    add("identification declaring no channels", [&](auto& b) {
        b[identification + 11] = 0;
        Seal(b, pages[0]);
    });
    add("identification declaring a rate of 0", [&](auto& b) {
        std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(identification + 12), 4, 0);
        Seal(b, pages[0]);
    });
    return out;
}

// The dev suite runs under LeakSanitizer, so whatever the decoder set up before it gave up must have
// been released by the time the test ends.
TEST(OggDecode, DamagedHeadersAreRefusedWithoutLeaking) {
    for (const DamagedHeader& d : DamagedHeaders()) {
        auto clip = AudioClip::Decode(d.bytes, "headers.ogg");
        ASSERT_FALSE(clip) << d.what;
        EXPECT_NE(clip.Message().find("headers.ogg"), std::string::npos) << d.what << ": " << clip.Message();
    }
}

TEST(OggDecode, ChainedStreamsAreRefused) {
    auto chained = EncodeTone(22050, 220.0f, 0.3f, 0.2f, 2, 1);
    const auto second = EncodeTone(44100, 440.0f, 0.3f, 0.2f, 1, 2);
    chained.insert(chained.end(), second.begin(), second.end());
    auto clip = AudioClip::Decode(chained, "chained.ogg");
    ASSERT_FALSE(clip);
    EXPECT_NE(clip.Message().find("chained"), std::string::npos) << clip.Message();
}

TEST(OggDecode, MoreThanTwoChannelsKeepTheFirstTwo) {
    // Channels 0 and 1 carry a sine of amplitude 0.5 (RMS 0.354), channels 2 and 3 silence.
    const auto bytes = EncodeTone(22050, 220.0f, 0.5f, 0.5f, 4);
    auto clip = AudioClip::Decode(bytes, "quad.ogg");
    ASSERT_TRUE(clip) << clip.Message();
    ASSERT_EQ((*clip)->Channels(), 2);
    EXPECT_NEAR((*clip)->Length(), 0.5f, 0.01f);
    auto s = (*clip)->Samples();
    for (std::size_t c = 0; c < 2; ++c) {
        double sum = 0;
        for (std::size_t i = c; i < s.size(); i += 2) {
            sum += static_cast<double>(s[i]) * s[i];
        }
        EXPECT_NEAR(std::sqrt(sum / (static_cast<double>(s.size()) / 2)), 0.354, 0.02) << "channel " << c;
    }
}

TEST(OggDecode, AStreamNeverYieldsMoreThanItsDeclaredLength) {
    auto bytes = EncodeTone(22050, 220.0f, 0.3f, 0.5f);
    ASSERT_GT(DeclaredLength(bytes), 10000u);
    DeclareLength(bytes, 5000);
    auto clip = AudioClip::Decode(bytes, "short.ogg");
    ASSERT_TRUE(clip) << clip.Message();
    EXPECT_GT((*clip)->Frames(), 0);
    EXPECT_LE((*clip)->Frames(), 5000);
}

TEST(OggDecode, ADamagedFileLoadsAsASilentClipAfterOneError) {
    const auto dir = std::filesystem::temp_directory_path() / ("orra_ogg_" + std::to_string(::getpid()));
    ASSERT_TRUE(CreateDirectories(dir).IsOk());
    auto tone = EncodeTone(22050, 220.0f, 0.3f, 0.05f);
    auto huge = tone;
    DeclareLength(huge, std::uint64_t{1} << 32);
    const std::vector<std::uint8_t> cut(tone.begin(), tone.end() - 1);
    const auto headers = DamagedHeaders().front().bytes;
    for (const auto& [file, bytes] :
         {std::pair{"Huge.ogg", huge}, std::pair{"Cut.ogg", cut}, std::pair{"Headers.ogg", headers}}) {
        const auto path = dir / file;
        ASSERT_TRUE(WriteAllBytes(path, bytes).IsOk());
        LogCapture log;
        auto clip = AudioClip::Load(path.string());
        ASSERT_TRUE(clip) << clip.Message();
        EXPECT_EQ((*clip)->Frames(), 0) << file;
        EXPECT_EQ((*clip)->Name(), path.stem().string());
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << file;
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << file;
        EXPECT_TRUE(log.Contains(LogLevel::Error, file));
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace eng
