// Build-time synthesiser of the game's sound effects and music loops.
//
//   sound_synth <recipes.json> <output resources dir>
//
// Every recipe becomes "<output>/<path>.wav" (16-bit mono). A file is rewritten only when its bytes
// change, so an unchanged recipe leaves the build up to date. Recipes (see sounds.json):
//   {"sampleRate": 44100, "sounds": [{"path": "Sounds/Player/Blade", "seconds": 0.3, "layers": [...]}]}
// A layer is one voice:
//   wave     sine | square | saw | triangle | noise
//   from, to start and end frequency in Hz (an exponential sweep; noise uses them as a low-pass
//            cut-off that sweeps the same way)
//   gain     peak amplitude, 0..1
//   start, length   seconds within the sound (length 0: to the end)
//   attack, release seconds of linear fade in and out
//   notes    optional melody: note names ("C4", "F#3", "Bb5") or "-" for a rest, separated by spaces;
//            each lasts `step` seconds and gets its own attack and release; the melody repeats to fill
//            the layer. With notes, from/to are ignored.
//   vibrato  depth in semitones of a 5 Hz wobble (0: none)
// Noise is seeded from the path, so every build writes the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/data/fields.h"
#include "platform/math/random.h"
#include "platform/storage/files.h"

namespace {

struct Layer {
    std::string wave = "sine";
    float from = 440;
    float to = 0; // 0: same as from
    float gain = 0.5f;
    float start = 0;
    float length = 0;
    float attack = 0.005f;
    float release = 0.05f;
    std::string notes;
    float step = 0.25f;
    float vibrato = 0;
    ENG_FIELDS(wave, from, to, gain, start, length, attack, release, notes, step, vibrato)
};

struct Sound {
    std::string path;
    float seconds = 0.5f;
    int sampleRate = 0; // 0: the file's default
    std::vector<Layer> layers;
    ENG_FIELDS(path, seconds, sampleRate, layers)
};

struct Recipes {
    int sampleRate = 44100;
    std::vector<Sound> sounds;
    ENG_FIELDS(sampleRate, sounds)
};

// Frequency of a note name such as "A4" (440 Hz), "C#5" or "Eb3"; 0 for a rest or an unknown name.
float NoteFrequency(const std::string& name) {
    static const int semitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (name.empty() || name == "-" || name[0] < 'A' || name[0] > 'G') {
        return 0;
    }
    int semitone = semitones[name[0] - 'A'];
    std::size_t i = 1;
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) {
        semitone += name[i] == '#' ? 1 : -1;
        ++i;
    }
    if (i >= name.size()) {
        return 0;
    }
    const int octave = std::atoi(name.c_str() + i);
    const int midi = 12 * (octave + 1) + semitone;
    return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
}

float Envelope(float t, float length, float attack, float release) {
    if (t < 0 || t > length) {
        return 0;
    }
    float e = 1;
    if (attack > 0 && t < attack) {
        e = t / attack;
    }
    if (release > 0 && t > length - release) {
        e = std::min(e, (length - t) / release);
    }
    return std::max(e, 0.0f);
}

class Oscillator {
public:
    Oscillator(const std::string& wave, std::uint64_t seed) : wave_(wave), random_(seed) {}

    // One sample at `frequency` Hz, advancing the phase by one frame of `rate`.
    float Next(float frequency, int rate) {
        const float p = phase_;
        phase_ += frequency / static_cast<float>(rate);
        phase_ -= std::floor(phase_);
        if (wave_ == "square") {
            return p < 0.5f ? 1.0f : -1.0f;
        }
        if (wave_ == "saw") {
            return 2.0f * p - 1.0f;
        }
        if (wave_ == "triangle") {
            return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
        }
        if (wave_ == "noise") {
            // White noise through a one-pole low-pass whose cut-off is the frequency.
            const float white = random_.Range(-1.0f, 1.0f);
            const float a = 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * frequency / static_cast<float>(rate));
            lowPass_ += a * (white - lowPass_);
            return std::clamp(lowPass_ * 2.0f, -1.0f, 1.0f);
        }
        return std::sin(2.0f * std::numbers::pi_v<float> * p);
    }

private:
    std::string wave_;
    eng::Random random_;
    float phase_ = 0;
    float lowPass_ = 0;
};

std::uint64_t Hash(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

std::vector<float> Render(const Sound& sound, int rate) {
    const auto frames = static_cast<std::size_t>(std::max(sound.seconds, 0.0f) * static_cast<float>(rate));
    std::vector<float> out(frames, 0.0f);
    std::uint64_t layerIndex = 0;
    for (const Layer& layer : sound.layers) {
        Oscillator osc(layer.wave, Hash(sound.path) + layerIndex++);
        const float length = layer.length > 0 ? layer.length : sound.seconds - layer.start;
        std::vector<float> notes;
        std::istringstream in(layer.notes);
        for (std::string n; in >> n;) {
            notes.push_back(NoteFrequency(n));
        }
        const float to = layer.to > 0 ? layer.to : layer.from;
        const auto first = static_cast<std::size_t>(std::max(layer.start, 0.0f) * static_cast<float>(rate));
        for (std::size_t f = first; f < frames; ++f) {
            const float t = static_cast<float>(f - first) / static_cast<float>(rate);
            if (t > length) {
                break;
            }
            float frequency;
            float envelope;
            if (!notes.empty()) {
                const float step = std::max(layer.step, 0.01f);
                const auto index = static_cast<std::size_t>(t / step);
                frequency = notes[index % notes.size()];
                envelope = Envelope(t - static_cast<float>(index) * step, step, layer.attack, layer.release);
                if (frequency <= 0) {
                    osc.Next(1.0f, rate);
                    continue;
                }
            } else {
                frequency = layer.from * std::pow(to / layer.from, length > 0 ? t / length : 0.0f);
                envelope = Envelope(t, length, layer.attack, layer.release);
            }
            if (layer.vibrato != 0) {
                frequency *=
                    std::pow(2.0f, layer.vibrato / 12.0f * std::sin(2.0f * std::numbers::pi_v<float> * 5.0f * t));
            }
            out[f] += layer.gain * envelope * osc.Next(frequency, rate);
        }
    }
    // Soft limit so that stacked layers never clip.
    for (float& s : out) {
        s = std::tanh(s);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sound_synth <recipes.json> <output dir>\n");
        return 2;
    }
    auto text = eng::ReadAllText(argv[1]);
    if (!text) {
        std::fprintf(stderr, "sound_synth: %s\n", text.Message().c_str());
        return 1;
    }
    Recipes recipes;
    if (eng::Result r = eng::FromJson(*text, recipes); !r) {
        std::fprintf(stderr, "sound_synth: %s: %s\n", argv[1], r.Message().c_str());
        return 1;
    }
    const std::filesystem::path root = argv[2];
    int written = 0;
    for (const Sound& sound : recipes.sounds) {
        if (sound.path.empty() || sound.layers.empty()) {
            std::fprintf(stderr, "sound_synth: a sound needs a path and at least one layer\n");
            return 1;
        }
        const int rate = sound.sampleRate > 0 ? sound.sampleRate : recipes.sampleRate;
        const std::vector<float> samples = Render(sound, rate);
        const std::vector<std::uint8_t> wav = eng::EncodeWav16(samples, 1, rate);
        const std::filesystem::path file = root / (sound.path + ".wav");
        auto old = eng::ReadAllBytes(file);
        if (old && *old == wav) {
            continue;
        }
        if (eng::Result r = eng::CreateDirectories(file.parent_path()); !r) {
            std::fprintf(stderr, "sound_synth: %s\n", r.Message().c_str());
            return 1;
        }
        if (eng::Result r = eng::WriteAllBytes(file, wav); !r) {
            std::fprintf(stderr, "sound_synth: %s\n", r.Message().c_str());
            return 1;
        }
        ++written;
    }
    std::printf("sound_synth: %zu sounds, %d written\n", recipes.sounds.size(), written);
    return 0;
}
