// Writes the seeds that are binary files into the folder given as the only argument (nothing binary
// is committed): images/ holds PNGs of a few shapes (through the screenshot encoder), a 24-bit BMP and
// an uncompressed TGA; sounds/ holds short OGG Vorbis tones, mono and stereo (the packaged sounds,
// synthesised at build time, are all WAV).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

#include "platform/render/bitmap.h"

namespace {

eng::Bitmap Gradient(int width, int height) {
    eng::Bitmap b;
    b.width = width;
    b.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            b.rgba.push_back(static_cast<std::uint8_t>(x * 255 / (width > 1 ? width - 1 : 1)));
            b.rgba.push_back(static_cast<std::uint8_t>(y * 255 / (height > 1 ? height - 1 : 1)));
            b.rgba.push_back(static_cast<std::uint8_t>((x + y) * 37));
            b.rgba.push_back(static_cast<std::uint8_t>(x % 2 == 0 ? 255 : 128));
        }
    }
    return b;
}

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, unsigned v) {
    Put16(out, v & 0xFFFFu);
    Put16(out, v >> 16);
}

// 2 x 2, 24 bits per pixel, rows padded to 4 bytes, bottom row first.
std::vector<std::uint8_t> Bmp() {
    const unsigned rowBytes = 8; // 2 * 3 bytes padded
    const unsigned pixelBytes = rowBytes * 2;
    std::vector<std::uint8_t> out = {'B', 'M'};
    Put32(out, 54 + pixelBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40); // BITMAPINFOHEADER
    Put32(out, 2);
    Put32(out, 2);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0); // no compression
    Put32(out, pixelBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    const std::uint8_t rows[2][8] = {{0, 0, 255, 0, 255, 0, 0, 0}, {255, 0, 0, 255, 255, 255, 0, 0}};
    for (const auto& row : rows) {
        out.insert(out.end(), row, row + 8);
    }
    return out;
}

// 2 x 2, uncompressed true colour with alpha, top row first.
std::vector<std::uint8_t> Tga() {
    std::vector<std::uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(out, 2);
    Put16(out, 2);
    out.push_back(32);
    out.push_back(0x28); // 8 alpha bits, top-left origin
    for (int i = 0; i < 4; ++i) {
        out.insert(out.end(), {static_cast<std::uint8_t>(i * 60), 80, 200, 255});
    }
    return out;
}

// A tone of `frames` frames at `rate` Hz, encoded at VBR quality 0.1; empty when the encoder refuses.
std::vector<std::uint8_t> OggTone(int channels, long rate, int frames) {
    std::vector<std::uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.1f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    ogg_page page;
    auto append = [&out](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    while (ogg_stream_flush(&stream, &page) != 0) {
        append(page);
    }

    constexpr int kChunk = 1024;
    for (int done = 0, count = -1; count != 0; done += count) {
        count = std::min(kChunk, frames - done); // writing 0 frames marks the end
        float** buffer = vorbis_analysis_buffer(&dsp, kChunk);
        for (int i = 0; i < count; ++i) {
            const double t = static_cast<double>(done + i) / static_cast<double>(rate);
            for (int c = 0; c < channels; ++c) {
                buffer[c][i] = static_cast<float>(0.5 * std::sin(2.0 * 3.14159265358979 * (440.0 + 220.0 * c) * t));
            }
        }
        vorbis_analysis_wrote(&dsp, count);
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append(page);
                }
            }
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) {
        append(page);
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

bool Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_writer FOLDER\n");
        return 2;
    }
    const std::filesystem::path images = std::filesystem::path(argv[1]) / "images";
    const std::filesystem::path sounds = std::filesystem::path(argv[1]) / "sounds";
    std::filesystem::create_directories(images);
    std::filesystem::create_directories(sounds);
    bool ok = true;
    const int shapes[][2] = {{1, 1}, {4, 3}, {17, 5}, {64, 64}};
    for (const auto& shape : shapes) {
        eng::ResultOf<std::vector<std::uint8_t>> png = Gradient(shape[0], shape[1]).EncodePng();
        ok = ok && png.IsOk() &&
             Write(images / ("gradient-" + std::to_string(shape[0]) + "x" + std::to_string(shape[1]) + ".png"), *png);
    }
    ok = ok && Write(images / "two-by-two.bmp", Bmp()) && Write(images / "two-by-two.tga", Tga());
    const std::vector<std::uint8_t> mono = OggTone(1, 22050, 2000);
    const std::vector<std::uint8_t> stereo = OggTone(2, 44100, 5000);
    ok = ok && !mono.empty() && !stereo.empty() && Write(sounds / "tone-mono.ogg", mono) &&
         Write(sounds / "tone-stereo.ogg", stereo);
    if (!ok) {
        std::fprintf(stderr, "fuzz_seed_writer: cannot write the seeds into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
