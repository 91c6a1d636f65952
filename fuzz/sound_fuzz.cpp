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
    const std::string shape = std::to_string(c.channels()) + " channels, " + std::to_string(c.sampleRate()) + " Hz, " +
                              std::to_string(c.frames()) + " frames";
    fuzz::Check(c.channels() == 1 || c.channels() == 2, "a clip with an unusable channel count", shape);
    fuzz::Check(c.sampleRate() > 0, "a clip without a rate", shape);
    fuzz::Check(c.samples().size() == static_cast<std::size_t>(c.frames()) * static_cast<std::size_t>(c.channels()),
                "the samples are not whole frames", shape);
    for (float s : c.samples()) {
        fuzz::Check(std::abs(s) <= 1.0f, "a sample outside [-1, 1]", shape);
    }
    return 0;
}
