#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include <sndfile.h>
// Only the memory callbacks here are used, not the header's stdio ones.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "platform/base/log.h"
#include "platform/storage/files.h"

namespace eng {

AudioClip::AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)), channels_(std::clamp(channels, 1, 2)), sampleRate_(std::max(sampleRate, 1)),
      frames_(static_cast<std::int64_t>(samples.size()) / channels_), samples_(std::move(samples)) {
    samples_.resize(static_cast<std::size_t>(frames_ * channels_));
}

AudioClipPtr AudioClip::FromSamples(std::string name, int channels, int sampleRate, std::vector<float> samples) {
    return std::make_shared<AudioClip>(std::move(name), channels, sampleRate, std::move(samples));
}

AudioClipPtr AudioClip::Silent(std::string name) {
    return FromSamples(std::move(name), 1, 48000, {});
}

namespace {

using ClipResult = ResultOf<AudioClipPtr>;

std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A chunk or page tag for messages: printable ASCII kept, anything else shown as '?'.
std::string Tag(const std::uint8_t* p) {
    std::string out(4, '?');
    for (std::size_t i = 0; i < 4; ++i) {
        if (p[i] >= 0x20 && p[i] < 0x7F) {
            out[i] = static_cast<char>(p[i]);
        }
    }
    return out;
}

// The RIFF layout up to the samples: every chunk before "data" fits in the file, a "fmt " chunk comes
// first, and the data chunk is not empty and fits too. The decoder would otherwise size its work from
// what the header claims, or hand on a chunk that has no samples.
Result CheckRiff(std::span<const std::uint8_t> data) {
    if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 || std::memcmp(data.data() + 8, "WAVE", 4) != 0) {
        return Result::Fail("not a RIFF WAVE file");
    }
    bool format = false;
    std::size_t pos = 12;
    while (data.size() - pos >= 8) {
        const std::uint8_t* chunk = data.data() + pos;
        const std::size_t length = ReadU32(chunk + 4);
        const std::size_t left = data.size() - pos - 8;
        if (length > left) {
            return Result::Fail("chunk '" + Tag(chunk) + "' declares " + std::to_string(length) + " bytes, " +
                                std::to_string(left) + " follow");
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!format) {
                return Result::Fail("data chunk before the format chunk");
            }
            if (length == 0) {
                return Result::Fail("empty data chunk");
            }
            return Result::Ok();
        }
        // Chunks are padded to an even length; the pad of a chunk that ends the file may be missing.
        pos += 8 + length + (length & 1);
        if (pos > data.size()) {
            break;
        }
    }
    return Result::Fail("no data chunk");
}

// The last page of an OGG stream: it must end exactly at the end of the data and carry the
// end-of-stream flag. A cut download fails this, and the decoder would otherwise guess the length
// of the stream from whatever page it finds last. `endFrames` is the page's granule position: the
// length the stream declares, in frames.
Result CheckOggEnd(std::span<const std::uint8_t> data, std::uint64_t& endFrames) {
    constexpr std::size_t kHeader = 27;     // fixed part of a page header
    constexpr std::size_t kMaxPage = 65307; // 27 + 255 lacing values + 255 x 255 body bytes
    constexpr std::uint8_t kEndOfStream = 0x04;
    const std::size_t lowest = data.size() > kMaxPage ? data.size() - kMaxPage : 0;
    for (std::size_t p = data.size() >= kHeader ? data.size() - kHeader + 1 : 0; p-- > lowest;) {
        const std::uint8_t* page = data.data() + p;
        if (std::memcmp(page, "OggS", 4) != 0) {
            continue;
        }
        const std::size_t segments = page[26];
        if (data.size() - p < kHeader + segments) {
            continue;
        }
        std::size_t length = kHeader + segments;
        for (std::size_t i = 0; i < segments; ++i) {
            length += page[kHeader + i];
        }
        if (length != data.size() - p) {
            continue;
        }
        if ((page[5] & kEndOfStream) == 0) {
            return Result::Fail("the last page does not close the stream (a cut file)");
        }
        endFrames = 0;
        for (int i = 7; i >= 0; --i) {
            endFrames = endFrames << 8 | page[6 + i];
        }
        return Result::Ok();
    }
    return Result::Fail("the data does not end with a whole page (a cut file)");
}

// A read-only file over a byte span, for the decoders' I/O callbacks: seeks past the end read nothing.
struct MemoryFile {
    std::span<const std::uint8_t> data;
    std::int64_t position = 0;

    static MemoryFile& Of(void* user) { return *static_cast<MemoryFile*>(user); }
    std::int64_t Length() const { return static_cast<std::int64_t>(data.size()); }
    // The new position, or -1 (and no move) when it would be negative or overflow.
    std::int64_t SeekTo(std::int64_t offset, int whence) {
        const std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position : Length();
        std::int64_t target = 0;
        if (__builtin_add_overflow(base, offset, &target) || target < 0) {
            return -1;
        }
        position = target;
        return target;
    }
    // Copies up to `count` items of `size` bytes, whole items only; returns how many.
    std::size_t ReadItems(void* out, std::size_t size, std::size_t count) {
        const auto left = static_cast<std::size_t>(std::max<std::int64_t>(Length() - position, 0));
        const std::size_t items = size == 0 ? 0 : std::min(count, left / size);
        if (items > 0) {
            std::memcpy(out, data.data() + position, items * size);
            position += static_cast<std::int64_t>(items * size);
        }
        return items;
    }
};

// libsndfile's virtual I/O over a MemoryFile (read-only).
SF_VIRTUAL_IO SndFileIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* user) -> sf_count_t { return MemoryFile::Of(user).Length(); };
    io.seek = [](sf_count_t offset, int whence, void* user) -> sf_count_t {
        return MemoryFile::Of(user).SeekTo(offset, whence);
    };
    io.read = [](void* out, sf_count_t count, void* user) -> sf_count_t {
        return static_cast<sf_count_t>(
            MemoryFile::Of(user).ReadItems(out, 1, static_cast<std::size_t>(std::max<sf_count_t>(count, 0))));
    };
    io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
    io.tell = [](void* user) -> sf_count_t { return MemoryFile::Of(user).position; };
    return io;
}

// libvorbisfile's callbacks over a MemoryFile. The span belongs to the caller: there is nothing to
// close, which a null close callback tells the library.
ov_callbacks VorbisIo() {
    ov_callbacks io{};
    io.read_func = [](void* out, std::size_t size, std::size_t count, void* user) {
        return MemoryFile::Of(user).ReadItems(out, size, count);
    };
    io.seek_func = [](void* user, ogg_int64_t offset, int whence) {
        return MemoryFile::Of(user).SeekTo(offset, whence) < 0 ? -1 : 0;
    };
    io.close_func = nullptr;
    io.tell_func = [](void* user) { return static_cast<long>(MemoryFile::Of(user).position); };
    return io;
}

// Why a stream header is unusable: its channel count or its rate (Hz), or nothing.
std::optional<std::string> UnusableFormat(int channels, long rate) {
    if (channels < 1 || channels > AudioClip::kMaxChannels) {
        return std::to_string(channels) + " channels";
    }
    if (rate < 1 || rate > AudioClip::kMaxSampleRate) {
        return "a rate of " + std::to_string(rate) + " Hz";
    }
    return std::nullopt;
}

// Why a declared length (frames of `channels`) is refused in a file of `bytes`, or nothing. Checked
// before anything is reserved for it.
std::optional<std::string> Oversized(std::uint64_t frames, std::int64_t channels, std::size_t bytes) {
    const auto limit = static_cast<std::uint64_t>(AudioClip::kMaxValues / channels);
    if (frames > limit) {
        return "declares " + std::to_string(frames) + " frames of " + std::to_string(channels) +
               " channels, more than the limit of " + std::to_string(AudioClip::kMaxValues) + " values";
    }
    const auto values = static_cast<std::int64_t>(frames) * channels;
    if (values / AudioClip::kMaxValuesPerByte >= static_cast<std::int64_t>(bytes)) {
        return "declares " + std::to_string(frames) + " frames in " + std::to_string(bytes) + " bytes";
    }
    return std::nullopt;
}

float CleanSample(float v) {
    return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

// Keeps the first two channels of interleaved frames.
std::vector<float> KeepTwoChannels(const float* in, std::size_t frames, int channels) {
    const int kept = std::min(channels, 2);
    std::vector<float> out(frames * static_cast<std::size_t>(kept));
    for (std::size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < kept; ++c) {
            out[f * kept + c] = in[f * channels + c];
        }
    }
    return out;
}

ClipResult DecodeWavData(std::span<const std::uint8_t> data, std::string name) {
    auto fail = [&](const std::string& why) { return ClipResult::Fail("WAV " + name + ": " + why); };
    if (Result framing = CheckRiff(data); !framing) {
        return fail(framing.Message());
    }
    MemoryFile file{data};
    SF_VIRTUAL_IO io = SndFileIo();
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> sound(sf_open_virtual(&io, SFM_READ, &info, &file), &sf_close);
    if (sound == nullptr) {
        return fail(sf_strerror(nullptr));
    }
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) {
        return fail("not a WAVE file");
    }
    if (auto why = UnusableFormat(info.channels, info.samplerate)) {
        return fail(*why);
    }
    if (info.frames <= 0) {
        return fail("no samples");
    }
    const std::int64_t channels = info.channels;
    if (auto why = Oversized(static_cast<std::uint64_t>(info.frames), channels, data.size())) {
        return fail(*why);
    }
    std::vector<float> samples(static_cast<std::size_t>(info.frames * channels));
    sf_count_t done = 0;
    while (done < info.frames) {
        const sf_count_t want = std::min<sf_count_t>(info.frames - done, 4096);
        const sf_count_t got = sf_readf_float(sound.get(), samples.data() + done * channels, want);
        if (got <= 0) {
            break;
        }
        done += got;
    }
    if (done == 0) {
        return fail(std::string("no samples decode: ") + sf_strerror(sound.get()));
    }
    samples.resize(static_cast<std::size_t>(done * channels));
    for (float& v : samples) {
        v = CleanSample(v);
    }
    if (channels > 2) {
        samples = KeepTwoChannels(samples.data(), static_cast<std::size_t>(done), info.channels);
    }
    return AudioClipPtr(
        AudioClip::FromSamples(std::move(name), std::min(info.channels, 2), info.samplerate, std::move(samples)));
}

std::string VorbisError(long code) {
    switch (code) {
    case OV_EREAD:
        return "the data could not be read";
    case OV_ENOTVORBIS:
        return "not a Vorbis stream";
    case OV_EVERSION:
        return "a Vorbis version this decoder does not know";
    case OV_EBADHEADER:
        return "damaged Vorbis headers";
    case OV_EBADLINK:
        return "a damaged stream section";
    case OV_HOLE:
        return "gaps in the data";
    default:
        return "decoder error " + std::to_string(code);
    }
}

ClipResult DecodeVorbisData(std::span<const std::uint8_t> data, std::string name) {
    auto fail = [&](const std::string& why) { return ClipResult::Fail("OGG " + name + ": " + why); };
    std::uint64_t endFrames = 0;
    if (Result framing = CheckOggEnd(data, endFrames); !framing) {
        return fail(framing.Message());
    }
    MemoryFile file{data};
    OggVorbis_File vorbis{};
    if (const int opened = ov_open_callbacks(&file, &vorbis, nullptr, 0, VorbisIo()); opened != 0) {
        // A failed open has released what it set up and leaves nothing to clear: ov_clear is owed
        // only after a successful one.
        return fail(VorbisError(opened));
    }
    const std::unique_ptr<OggVorbis_File, int (*)(OggVorbis_File*)> open(&vorbis, &ov_clear);
    if (const long streams = ov_streams(&vorbis); streams != 1) {
        return fail(std::to_string(streams) + " chained streams, not one");
    }
    const vorbis_info* info = ov_info(&vorbis, 0);
    if (info == nullptr) {
        return fail("no stream information");
    }
    if (auto why = UnusableFormat(info->channels, info->rate)) {
        return fail(*why);
    }
    // The decoder's length and the last page's, both bounded before anything is reserved.
    const ogg_int64_t total = ov_pcm_total(&vorbis, 0);
    if (total <= 0) {
        return fail("no samples");
    }
    for (std::uint64_t declared : {static_cast<std::uint64_t>(total), endFrames}) {
        if (auto why = Oversized(declared, info->channels, data.size())) {
            return fail(*why);
        }
    }
    const int kept = std::min(info->channels, 2);
    std::vector<float> samples(static_cast<std::size_t>(total * kept));
    std::int64_t done = 0;
    long error = 0;
    // Each hole is a damaged page skipped, so there are fewer of them than bytes: the cap only guards
    // against a decoder that would report one for ever.
    std::size_t holes = 0;
    while (done < total) {
        const int want = static_cast<int>(std::min<std::int64_t>(total - done, 4096));
        float** pcm = nullptr;
        int section = 0;
        const long got = ov_read_float(&vorbis, &pcm, want, &section);
        if (got == OV_HOLE && ++holes <= data.size()) {
            continue; // what follows the gap still decodes
        }
        if (got <= 0) {
            error = got;
            break;
        }
        // Never past the declared length, whatever the decoder hands back.
        const std::int64_t frames = std::min<std::int64_t>(got, want);
        for (std::int64_t f = 0; f < frames; ++f) {
            for (int c = 0; c < kept; ++c) {
                samples[static_cast<std::size_t>((done + f) * kept + c)] = CleanSample(pcm[c][f]);
            }
        }
        done += frames;
    }
    if (done == 0) {
        return fail("no samples decode: " + (error == 0 ? std::string("the stream ends first") : VorbisError(error)));
    }
    samples.resize(static_cast<std::size_t>(done * kept));
    return AudioClipPtr(
        AudioClip::FromSamples(std::move(name), kept, static_cast<int>(info->rate), std::move(samples)));
}

} // namespace

ResultOf<AudioClipPtr> AudioClip::DecodeWav(std::span<const std::uint8_t> data, std::string name) {
    return DecodeWavData(data, std::move(name));
}

ResultOf<AudioClipPtr> AudioClip::DecodeOgg(std::span<const std::uint8_t> data, std::string name) {
    return DecodeVorbisData(data, std::move(name));
}

ResultOf<AudioClipPtr> AudioClip::Decode(std::span<const std::uint8_t> data, std::string name) {
    if (data.size() >= 4 && std::memcmp(data.data(), "RIFF", 4) == 0) {
        return DecodeWav(data, std::move(name));
    }
    if (data.size() >= 4 && std::memcmp(data.data(), "OggS", 4) == 0) {
        return DecodeOgg(data, std::move(name));
    }
    return ResultOf<AudioClipPtr>::Fail("audio " + name + ": neither WAV nor OGG data");
}

ResultOf<AudioClipPtr> DecodeAudioClip(std::span<const std::uint8_t> data, std::string name) {
    return AudioClip::Decode(data, std::move(name));
}

ResultOf<AudioClipPtr> AudioClip::Load(const std::string& path, std::string name) {
    auto bytes = ReadAllBytes(path);
    if (!bytes) {
        return ResultOf<AudioClipPtr>::Fail(bytes.Message());
    }
    if (name.empty()) {
        name = std::filesystem::path(path).stem().string();
    }
    auto clip = Decode(*bytes, name);
    if (!clip) {
        Log::Error("Sound " + path + ": " + clip.Message() + "; playing it silent");
        return Silent(std::move(name));
    }
    return clip;
}

namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

} // namespace

std::vector<std::uint8_t> EncodeWav16(std::span<const float> samples, int channels, int sampleRate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutU32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    PutU16(out, 1); // PCM
    PutU16(out, static_cast<std::uint16_t>(channels));
    PutU32(out, static_cast<std::uint32_t>(sampleRate));
    PutU32(out, static_cast<std::uint32_t>(sampleRate * channels * 2));
    PutU16(out, static_cast<std::uint16_t>(channels * 2));
    PutU16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, dataBytes);
    for (float s : samples) {
        const float c = std::clamp(s, -1.0f, 1.0f);
        PutU16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767.0f))));
    }
    return out;
}

} // namespace eng
