// Sound file bytes (WAV or OGG, told by the data) through the clip decoder: it refuses them or
// yields a clip of one or two channels at a positive rate whose samples are whole frames in [-1, 1].

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/audio/audio_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    eng::ResultOf<eng::AudioClipPtr> clip = eng::AudioClip::Decode({data, size}, "fuzz");
    if (!clip) {
        return 0;
    }
    const eng::AudioClip& c = **clip;
    const std::string shape = std::to_string(c.Channels()) + " channels, " + std::to_string(c.SampleRate()) + " Hz, " +
                              std::to_string(c.Frames()) + " frames";
    fuzz::Check(c.Channels() == 1 || c.Channels() == 2, "a clip with an unusable channel count", shape);
    fuzz::Check(c.SampleRate() > 0, "a clip without a rate", shape);
    fuzz::Check(c.Samples().size() == static_cast<std::size_t>(c.Frames()) * static_cast<std::size_t>(c.Channels()),
                "the samples are not whole frames", shape);
    for (float s : c.Samples()) {
        fuzz::Check(std::abs(s) <= 1.0f, "a sample outside [-1, 1]", shape);
    }
    return 0;
}
