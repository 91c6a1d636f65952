// Build-time synthesiser of the game's sound effects and music.
//
//   sound_synth <recipes.json> <output resources dir>
//
// Every recipe becomes "<output>/<path>.wav" (16-bit mono). A file is rewritten only when its bytes
// change, so an unchanged recipe leaves the build up to date; a ".wav" that no recipe writes any more
// is removed from the folders the recipes write into. Recipes (see sounds.json):
//   {"sampleRate": 44100, "loudness": -15, "ceiling": -1, "sounds": [{"path": "Sounds/Player/Blade",
//    "seconds": 0.3, "layers": [...]}]}
// Levels: every sound is scaled so that its loudest 100 ms reach `loudness` dBFS (RMS, with lows below
// 100 Hz weighed down and the presence range above 2 kHz up, as they are heard), unless its peak
// would then pass `ceiling` dBFS, in which case the peak sits at the ceiling; a sound may set its own
// `loudness`. `drive` (0: none) saturates the mix (tanh) before that, to tame peaks of transients.
// One-shots fade in over 2 ms and out over 5 ms so that they start and end at zero. In a sound with
// `"loop": true` every layer is rendered 100 ms longer and that overhang is cross-faded into the
// layer's start (tones by amplitude, noise by power), so the last sample runs on into the first. A
// layer is one voice:
//   wave     sine | square | saw | triangle (band-limited) | noise (white through a one-pole low-pass
//            at from..to) | white
//   from, to start and end frequency in Hz, an exponential sweep over the layer, or over `sweep`
//            seconds when set (then held)
//   gain     relative amplitude (the sound is levelled afterwards)
//   start, length   seconds within the sound (length 0: to the end)
//   attack, release seconds of linear fade in and out
//   decay, sustain  after the attack the level falls exponentially (time constant `decay` seconds,
//            0: no fall) towards `sustain` (0..1)
//   notes    optional melody: note names ("C4", "F#3", "Bb5") or "-" for a rest, separated by spaces;
//            each lasts `step` seconds and gets its own envelope; the melody repeats to fill the layer.
//            With notes, from/to are ignored.
//   vibrato  depth in semitones of a `vibratoRate` Hz (default 5) wobble
//   detune   cents of a second, detuned copy of the oscillator (0: none), for width
//   fm, fmIndex, fmDecay   phase modulation by a sine at `fm` times the frequency, of depth `fmIndex`
//            radians, falling with time constant `fmDecay` seconds (0: constant)
//   filter   lowpass | highpass | bandpass (two-pole, resonance `q`), cut-off `cutoff` Hz sweeping
//            exponentially to `cutoffTo` over the voice
// Music: a sound with a `music` member is a sequence instead of layers; its length follows the song:
//   {"tempo": 100, "stepsPerBeat": 4, "tail": 2, "echoSteps": 3, "echoFeedback": 0.3,
//    "instruments": {"bass": {layer fields, plus "hit": seconds a hit lasts whatever its written length,
//                   "echo": send 0..1 to the tempo-synced echo}},
//    "patterns": {"A": {"bass": "C2*4 - G2 _ [C3 -]*2", "kick": "X . x ."}},
//    "song": "Intro A*2 B End"}
// A pattern line has one token per step: a note, a chord ("C4+E4+G4"), "x" (a hit at the
// instrument's own `from`, 70 %) or "X" (full), "-" or "." (rest), "_" (hold the previous note one
// more step); "tok*n" lasts n steps, "[...]*n" repeats a group, "|" is ignored. A pattern lasts as many
// steps as its longest line; shorter lines repeat to fill it. The song plays patterns in order
// ("name*n" repeats one), then `tail` seconds let the last notes ring out.
// Noise is seeded from the path, so every build writes the same bytes. Each sound's peak, RMS and
// loudness are printed.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/data/fields.h"
#include "platform/math/random.h"
#include "platform/storage/files.h"

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

struct Voice {
    std::string wave = "sine";
    float from = 440;
    float to = 0; // 0: same as from
    float sweep = 0;
    float gain = 0.5f;
    float start = 0;
    float length = 0;
    float attack = 0.005f;
    float decay = 0;
    float sustain = 0;
    float release = 0.05f;
    std::string notes;
    float step = 0.25f;
    float vibrato = 0;
    float vibratoRate = 5;
    float detune = 0;
    float fm = 0;
    float fmIndex = 0;
    float fmDecay = 0;
    std::string filter;
    float cutoff = 1000;
    float cutoffTo = 0; // 0: same as cutoff
    float q = 0.707f;
    float hit = 0;
    float echo = 0;
    ENG_FIELDS(wave, from, to, sweep, gain, start, length, attack, decay, sustain, release, notes, step, vibrato,
               vibratoRate, detune, fm, fmIndex, fmDecay, filter, cutoff, cutoffTo, q, hit, echo)
};

struct Music {
    float tempo = 120;
    int stepsPerBeat = 4;
    float tail = 2;
    float echoSteps = 3;
    float echoFeedback = 0.3f;
    std::map<std::string, Voice> instruments;
    std::map<std::string, std::map<std::string, std::string>> patterns;
    std::string song;
    ENG_FIELDS(tempo, stepsPerBeat, tail, echoSteps, echoFeedback, instruments, patterns, song)
};

struct Sound {
    std::string path;
    float seconds = 0.5f;
    int sampleRate = 0;            // 0: the file's default
    std::optional<float> loudness; // none: the file's
    float drive = 0;
    bool loop = false;
    std::vector<Voice> layers;
    std::optional<Music> music;
    ENG_FIELDS(path, seconds, sampleRate, loudness, drive, loop, layers, music)
};

struct Recipes {
    int sampleRate = 44100;
    float loudness = -15;
    float ceiling = -1;
    std::vector<Sound> sounds;
    ENG_FIELDS(sampleRate, loudness, ceiling, sounds)
};

float FromDecibels(float db) {
    return std::pow(10.0f, db / 20.0f);
}
float ToDecibels(float amplitude) {
    return 20.0f * std::log10(std::max(amplitude, 1e-9f));
}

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
    if (i >= name.size() || name[i] < '0' || name[i] > '9') {
        return 0;
    }
    const int octave = std::atoi(name.c_str() + i);
    const int midi = 12 * (octave + 1) + semitone;
    return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
}

// Linear fade in over `attack`, exponential fall towards `sustain`, linear fade out over the last
// `release` seconds of `length`.
float Envelope(const Voice& v, float t, float length) {
    if (t < 0 || t > length) {
        return 0;
    }
    float e = 1;
    if (v.attack > 0 && t < v.attack) {
        e = t / v.attack;
    } else if (v.decay > 0) {
        const float s = std::clamp(v.sustain, 0.0f, 1.0f);
        e = s + (1 - s) * std::exp(-(t - v.attack) / v.decay);
    }
    if (v.release > 0 && t > length - v.release) {
        e *= (length - t) / v.release;
    }
    return std::max(e, 0.0f);
}

enum class Wave { Sine, Square, Saw, Triangle, Noise, White };

Wave ParseWave(const std::string& name) {
    if (name == "square") {
        return Wave::Square;
    }
    if (name == "saw") {
        return Wave::Saw;
    }
    if (name == "triangle") {
        return Wave::Triangle;
    }
    if (name == "noise") {
        return Wave::Noise;
    }
    if (name == "white") {
        return Wave::White;
    }
    return Wave::Sine;
}

// Correction of a unit step at phase 0 for a wave advancing `dt` cycles per sample, which removes most
// of the aliasing of the naive saw and square.
float PolyBlep(float p, float dt) {
    if (p < dt) {
        const float x = p / dt;
        return x + x - x * x - 1.0f;
    }
    if (p > 1.0f - dt) {
        const float x = (p - 1.0f) / dt;
        return x * x + x + x + 1.0f;
    }
    return 0;
}

class Oscillator {
public:
    Oscillator(Wave wave, std::uint64_t seed) : wave_(wave), random_(seed) {}

    // One sample at `frequency` Hz with the phase moved by `offset` cycles, advancing the phase by one
    // frame of `rate`.
    float Next(float frequency, int rate, float offset = 0) {
        const float dt = std::min(frequency / static_cast<float>(rate), 0.5f);
        float p = phase_ + offset;
        p -= std::floor(p);
        phase_ += dt;
        phase_ -= std::floor(phase_);
        switch (wave_) {
        case Wave::Square: {
            float q = p + 0.5f;
            q -= std::floor(q);
            return (p < 0.5f ? 1.0f : -1.0f) + PolyBlep(p, dt) - PolyBlep(q, dt);
        }
        case Wave::Saw:
            return 2.0f * p - 1.0f - PolyBlep(p, dt);
        case Wave::Triangle:
            return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
        case Wave::Noise: {
            const float a = 1.0f - std::exp(-kTwoPi * frequency / static_cast<float>(rate));
            lowPass_ += a * (random_.Range(-1.0f, 1.0f) - lowPass_);
            return std::clamp(lowPass_ * 2.0f, -1.0f, 1.0f);
        }
        case Wave::White:
            return random_.Range(-1.0f, 1.0f);
        case Wave::Sine:
            break;
        }
        return std::sin(kTwoPi * p);
    }

private:
    Wave wave_;
    eng::Random random_;
    float phase_ = 0;
    float lowPass_ = 0;
};

// Two-pole state-variable filter in trapezoidal form: stable for every cut-off below Nyquist.
class Filter {
public:
    enum class Kind { None, LowPass, HighPass, BandPass };

    explicit Filter(const std::string& kind)
        : kind_(kind == "lowpass"    ? Kind::LowPass
                : kind == "highpass" ? Kind::HighPass
                : kind == "bandpass" ? Kind::BandPass
                                     : Kind::None) {}

    bool Active() const { return kind_ != Kind::None; }

    float Process(float in, float cutoff, float q, int rate) {
        if (cutoff != cutoff_ || q != q_) {
            // The tangent is the costly part: a fixed cut-off computes it once.
            cutoff_ = cutoff;
            q_ = q;
            const float limit = 0.45f * static_cast<float>(rate);
            const float g =
                std::tan(std::numbers::pi_v<float> * std::clamp(cutoff, 10.0f, limit) / static_cast<float>(rate));
            k_ = 1.0f / std::max(q, 0.1f);
            a1_ = 1.0f / (1.0f + g * (g + k_));
            a2_ = g * a1_;
            a3_ = g * a2_;
        }
        const float k = k_;
        const float a1 = a1_;
        const float a2 = a2_;
        const float a3 = a3_;
        const float v3 = in - ic2_;
        const float v1 = a1 * ic1_ + a2 * v3;
        const float v2 = ic2_ + a2 * ic1_ + a3 * v3;
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        switch (kind_) {
        case Kind::LowPass:
            return v2;
        case Kind::HighPass:
            return in - k * v1 - v2;
        case Kind::BandPass:
            return v1;
        case Kind::None:
            break;
        }
        return in;
    }

private:
    Kind kind_;
    float cutoff_ = -1;
    float q_ = -1;
    float k_ = 0;
    float a1_ = 0;
    float a2_ = 0;
    float a3_ = 0;
    float ic1_ = 0;
    float ic2_ = 0;
};

std::uint64_t Hash(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

// One voice at a time-varying pitch: oscillators (two when detuned), modulator and filter.
class VoiceRenderer {
public:
    VoiceRenderer(const Voice& v, std::uint64_t seed, int rate)
        : v_(v), rate_(rate), wave_(ParseWave(v.wave)), osc_(wave_, seed), twin_(wave_, seed ^ 0x9e3779b97f4a7c15ull),
          filter_(v.filter), detuneRatio_(std::pow(2.0f, v.detune / 1200.0f)) {}

    // Sample at time `t` within a voice of `length` seconds whose pitch is `frequency` Hz.
    float Next(float frequency, float t, float length) {
        if (v_.vibrato != 0) {
            frequency *= std::pow(2.0f, v_.vibrato / 12.0f * std::sin(kTwoPi * v_.vibratoRate * t));
        }
        float offset = 0;
        if (v_.fm > 0 && v_.fmIndex != 0) {
            const float index = v_.fmDecay > 0 ? v_.fmIndex * std::exp(-t / v_.fmDecay) : v_.fmIndex;
            offset = index / kTwoPi * std::sin(kTwoPi * modPhase_);
            modPhase_ += frequency * v_.fm / static_cast<float>(rate_);
            modPhase_ -= std::floor(modPhase_);
        }
        float s = osc_.Next(frequency, rate_, offset);
        if (v_.detune != 0) {
            s = 0.5f * (s + twin_.Next(frequency * detuneRatio_, rate_, offset));
        }
        if (filter_.Active()) {
            const float to = v_.cutoffTo > 0 ? v_.cutoffTo : v_.cutoff;
            const float cutoff =
                to == v_.cutoff ? to
                                : v_.cutoff * std::pow(to / v_.cutoff, length > 0 ? std::min(t / length, 1.0f) : 0.0f);
            s = filter_.Process(s, cutoff, v_.q, rate_);
        }
        return s;
    }

    // Frequency of a sweep from `from` to `to` at time `t` of a voice of `length` seconds.
    float Swept(float from, float to, float t, float length) const {
        if (to == from) {
            return from;
        }
        const float span = v_.sweep > 0 ? v_.sweep : length;
        return from * std::pow(to / from, span > 0 ? std::min(t / span, 1.0f) : 0.0f);
    }

private:
    const Voice& v_;
    int rate_;
    Wave wave_;
    Oscillator osc_;
    Oscillator twin_;
    Filter filter_;
    float detuneRatio_;
    float modPhase_ = 0;
};

std::vector<float> NoteList(const std::string& text) {
    std::vector<float> notes;
    std::istringstream in(text);
    for (std::string n; in >> n;) {
        notes.push_back(NoteFrequency(n));
    }
    return notes;
}

void RenderLayer(const Voice& layer, std::uint64_t seed, float seconds, int rate, std::vector<float>& out) {
    VoiceRenderer voice(layer, seed, rate);
    const float length = layer.length > 0 ? layer.length : seconds - layer.start;
    const std::vector<float> notes = NoteList(layer.notes);
    const float from = std::max(layer.from, 1.0f);
    const float to = layer.to > 0 ? layer.to : from;
    const auto first = static_cast<std::size_t>(std::max(layer.start, 0.0f) * static_cast<float>(rate));
    for (std::size_t f = first; f < out.size(); ++f) {
        const float t = static_cast<float>(f - first) / static_cast<float>(rate);
        if (t > length) {
            break;
        }
        if (notes.empty()) {
            out[f] += layer.gain * Envelope(layer, t, length) * voice.Next(voice.Swept(from, to, t, length), t, length);
            continue;
        }
        const float step = std::max(layer.step, 0.01f);
        const auto index = static_cast<std::size_t>(t / step);
        const float frequency = notes[index % notes.size()];
        const float local = t - static_cast<float>(index) * step;
        if (frequency <= 0) {
            voice.Next(1.0f, local, step);
            continue;
        }
        out[f] += layer.gain * Envelope(layer, local, step) * voice.Next(frequency, local, step);
    }
}

// A pattern line as one entry per step: the frequencies struck there (empty: nothing new), a hold
// flag and a velocity.
struct Step {
    std::vector<float> frequencies;
    bool hold = false;
    float velocity = 1;
};

// Repeats and lengths beyond this are typing errors, not music (a bar has 16 steps).
constexpr int kMaxRepeats = 1024;

// Expands "[a b]*2" groups and "tok*n" lengths into one token per step.
std::vector<std::string> ExpandTokens(const std::string& text, std::size_t& pos) {
    std::vector<std::string> tokens;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == ' ' || c == '|' || c == '\t') {
            ++pos;
            continue;
        }
        int count = 1;
        std::vector<std::string> group;
        if (c == ']') {
            break;
        }
        if (c == '[') {
            ++pos;
            group = ExpandTokens(text, pos);
            ++pos; // ']'
        } else {
            const std::size_t end = text.find_first_of(" |\t[]*", pos);
            group.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
            pos = end == std::string::npos ? text.size() : end;
        }
        if (pos < text.size() && text[pos] == '*') {
            ++pos;
            count = std::clamp(std::atoi(text.c_str() + pos), 1, kMaxRepeats);
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                ++pos;
            }
        }
        if (c == '[') {
            for (int i = 0; i < count; ++i) {
                tokens.insert(tokens.end(), group.begin(), group.end());
            }
        } else {
            tokens.push_back(group.front());
            tokens.insert(tokens.end(), static_cast<std::size_t>(count - 1), "_");
        }
    }
    return tokens;
}

std::vector<Step> ParseLine(const std::string& text, const Voice& instrument) {
    std::size_t pos = 0;
    std::vector<Step> steps;
    for (const std::string& token : ExpandTokens(text, pos)) {
        Step step;
        if (token == "_") {
            step.hold = true;
        } else if (token == "x" || token == "X") {
            step.frequencies.push_back(std::max(instrument.from, 1.0f));
            step.velocity = token == "X" ? 1.0f : 0.7f;
        } else if (token != "-" && token != ".") {
            std::istringstream chord(token);
            for (std::string note; std::getline(chord, note, '+');) {
                if (const float f = NoteFrequency(note); f > 0) {
                    step.frequencies.push_back(f);
                }
            }
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

// "layer 2: unknown wave "sqaure"".
std::string Unknown(const std::string& where, const char* what, const std::string& name) {
    std::string text = where;
    text.append(": unknown ").append(what).append(" \"").append(name).append("\"");
    return text;
}

// What a recipe may get wrong without the JSON reader noticing: names of waves, filters and notes,
// and unclosed groups. Empty when the sound is fine.
std::string Problem(const Sound& sound) {
    static const std::set<std::string> waves = {"sine", "square", "saw", "triangle", "noise", "white"};
    static const std::set<std::string> filters = {"", "lowpass", "highpass", "bandpass"};
    const auto note = [](const std::string& token) {
        std::istringstream chord(token);
        int notes = 0;
        for (std::string n; std::getline(chord, n, '+'); ++notes) {
            if (NoteFrequency(n) <= 0) {
                return false;
            }
        }
        return notes > 0;
    };
    const auto voice = [&](const Voice& v, const std::string& where) -> std::string {
        if (!waves.contains(v.wave)) {
            return Unknown(where, "wave", v.wave);
        }
        if (!filters.contains(v.filter)) {
            return Unknown(where, "filter", v.filter);
        }
        std::istringstream in(v.notes);
        for (std::string n; in >> n;) {
            if (n != "-" && NoteFrequency(n) <= 0) {
                return Unknown(where, "note", n);
            }
        }
        return {};
    };
    for (std::size_t i = 0; i < sound.layers.size(); ++i) {
        if (std::string p = voice(sound.layers[i], "layer " + std::to_string(i + 1)); !p.empty()) {
            return p;
        }
    }
    if (!sound.music) {
        return {};
    }
    for (const auto& [name, v] : sound.music->instruments) {
        if (std::string p = voice(v, "instrument " + name); !p.empty()) {
            return p;
        }
    }
    for (const auto& [pattern, lines] : sound.music->patterns) {
        for (const auto& [instrument, line] : lines) {
            std::string where = "pattern ";
            where.append(pattern).append(", ").append(instrument);
            int depth = 0;
            for (const char c : line) {
                depth += c == '[' ? 1 : c == ']' ? -1 : 0;
                if (depth < 0) {
                    break;
                }
            }
            if (depth != 0) {
                return where.append(": unbalanced [ ]");
            }
            std::size_t pos = 0;
            for (const std::string& token : ExpandTokens(line, pos)) {
                const bool mark = token == "_" || token == "x" || token == "X" || token == "-" || token == ".";
                if (!mark && !note(token)) {
                    return Unknown(where, "note", token);
                }
            }
        }
    }
    return {};
}

// Renders one note of an instrument into `out` from frame `first`, lasting `held` seconds before its
// release.
void RenderNote(const Voice& v, float frequency, float velocity, float held, std::uint64_t seed, int rate,
                std::size_t first, std::vector<float>& out) {
    VoiceRenderer voice(v, seed, rate);
    const float length = (v.hit > 0 ? v.hit : held) + std::max(v.release, 0.0f);
    // The instrument's own sweep, moved to the note's pitch.
    const float from = std::max(v.from, 1.0f);
    const float ratio = v.to > 0 ? v.to / from : 1.0f;
    const auto frames = static_cast<std::size_t>(length * static_cast<float>(rate));
    for (std::size_t i = 0; i < frames && first + i < out.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float f = voice.Swept(frequency, frequency * ratio, t, length);
        out[first + i] += v.gain * velocity * Envelope(v, t, length) * voice.Next(f, t, length);
    }
}

std::vector<float> RenderMusic(const Sound& sound, int rate) {
    const Music& m = *sound.music;
    const float step = 60.0f / std::max(m.tempo, 1.0f) / static_cast<float>(std::max(m.stepsPerBeat, 1));
    struct Placed {
        std::string pattern;
        std::size_t firstStep;
        std::size_t steps;
    };
    std::vector<Placed> order;
    std::size_t total = 0;
    std::istringstream song(m.song);
    for (std::string entry; song >> entry;) {
        const std::size_t star = entry.find('*');
        const std::string name = entry.substr(0, star);
        const int repeats =
            star == std::string::npos ? 1 : std::clamp(std::atoi(entry.c_str() + star + 1), 1, kMaxRepeats);
        const auto pattern = m.patterns.find(name);
        if (pattern == m.patterns.end()) {
            std::fprintf(stderr, "sound_synth: %s: no pattern \"%s\"\n", sound.path.c_str(), name.c_str());
            return {};
        }
        std::size_t steps = 0;
        for (const auto& [instrument, line] : pattern->second) {
            const auto found = m.instruments.find(instrument);
            if (found == m.instruments.end()) {
                std::fprintf(stderr, "sound_synth: %s: no instrument \"%s\"\n", sound.path.c_str(), instrument.c_str());
                return {};
            }
            steps = std::max(steps, ParseLine(line, found->second).size());
        }
        for (int r = 0; r < repeats; ++r) {
            order.push_back({name, total, steps});
            total += steps;
        }
    }
    const auto frameOf = [&](std::size_t s) {
        return static_cast<std::size_t>(static_cast<double>(s) * static_cast<double>(step) * rate);
    };
    const std::size_t frames =
        frameOf(total) + static_cast<std::size_t>(std::max(m.tail, 0.0f) * static_cast<float>(rate));
    std::vector<float> dry(frames, 0.0f);
    std::vector<float> send(frames, 0.0f);
    std::uint64_t seed = Hash(sound.path);
    for (const auto& [name, v] : m.instruments) {
        std::vector<float> part(frames, 0.0f);
        for (const Placed& placed : order) {
            const auto line = m.patterns.at(placed.pattern).find(name);
            if (line == m.patterns.at(placed.pattern).end()) {
                continue;
            }
            const std::vector<Step> steps = ParseLine(line->second, v);
            if (steps.empty()) {
                continue;
            }
            for (std::size_t s = 0; s < placed.steps; ++s) {
                const Step& struck = steps[s % steps.size()];
                if (struck.frequencies.empty()) {
                    continue;
                }
                std::size_t held = 1;
                while (s + held < placed.steps && steps[(s + held) % steps.size()].hold) {
                    ++held;
                }
                for (const float f : struck.frequencies) {
                    RenderNote(v, f, struck.velocity, static_cast<float>(held) * step, ++seed, rate,
                               frameOf(placed.firstStep + s), part);
                }
            }
        }
        for (std::size_t i = 0; i < frames; ++i) {
            dry[i] += part[i];
            send[i] += part[i] * v.echo;
        }
    }
    // Tempo-synced feedback echo, darkened a little on every repeat.
    const auto delay = static_cast<std::size_t>(std::max(m.echoSteps, 0.0f) * step * static_cast<float>(rate));
    if (delay > 0) {
        const float feedback = std::clamp(m.echoFeedback, 0.0f, 0.9f);
        float smooth = 0;
        for (std::size_t i = delay; i < frames; ++i) {
            smooth += 0.5f * (send[i - delay] - smooth);
            send[i] += feedback * smooth;
        }
        for (std::size_t i = delay; i < frames; ++i) {
            dry[i] += send[i - delay];
        }
    }
    return dry;
}

// The layers over `seconds`; a loop renders `overlap` seconds more of every layer and cross-fades that
// overhang into the layer's start, so that the last sample runs on into the first.
std::vector<float> RenderLayers(const Sound& sound, float seconds, float overlap, int rate) {
    const auto frames = static_cast<std::size_t>(std::max(seconds, 0.0f) * static_cast<float>(rate));
    const auto extra = static_cast<std::size_t>(std::max(overlap, 0.0f) * static_cast<float>(rate));
    std::vector<float> out(frames, 0.0f);
    std::vector<float> layerOut;
    std::uint64_t layerIndex = 0;
    for (const Voice& layer : sound.layers) {
        layerOut.assign(frames + extra, 0.0f);
        RenderLayer(layer, Hash(sound.path) + layerIndex++, seconds + overlap, rate, layerOut);
        // Noise meets unrelated noise, so its halves keep their power; a tone meets itself at about the
        // same phase, so its halves keep their amplitude.
        const Wave wave = ParseWave(layer.wave);
        const bool noise = wave == Wave::Noise || wave == Wave::White;
        for (std::size_t i = 0; i < std::min(extra, frames); ++i) {
            const float x = static_cast<float>(i) / static_cast<float>(extra);
            const float fadeIn = noise ? std::sin(std::numbers::pi_v<float> / 2 * x) : x;
            const float fadeOut = noise ? std::cos(std::numbers::pi_v<float> / 2 * x) : 1 - x;
            layerOut[i] = layerOut[i] * fadeIn + layerOut[frames + i] * fadeOut;
        }
        for (std::size_t i = 0; i < frames; ++i) {
            out[i] += layerOut[i];
        }
    }
    return out;
}

struct Levels {
    float peak = 0;
    float rms = 0;
    float loudness = 0; // RMS of the loudest 100 ms, weighted by hearing
};

Levels Measure(const std::vector<float>& s, int rate) {
    Levels l;
    double sum = 0;
    for (float x : s) {
        l.peak = std::max(l.peak, std::abs(x));
        sum += static_cast<double>(x) * x;
    }
    if (s.empty()) {
        return l;
    }
    l.rms = static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
    // Loudness is heard, not summed: the lows count less and the presence range more (a small phone
    // speaker hardly plays below 100 Hz).
    std::vector<float> weighted(s.size());
    Filter lows("highpass");
    Filter presence("highpass");
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float x = lows.Process(s[i], 100.0f, 0.5f, rate);
        weighted[i] = x + 0.6f * presence.Process(x, 2000.0f, 0.707f, rate);
    }
    const std::size_t window = std::clamp<std::size_t>(static_cast<std::size_t>(rate / 10), 1, s.size());
    double running = 0;
    double loudest = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        running += static_cast<double>(weighted[i]) * weighted[i];
        if (i >= window) {
            running -= static_cast<double>(weighted[i - window]) * weighted[i - window];
        }
        if (i + 1 >= window) {
            loudest = std::max(loudest, running);
        }
    }
    l.loudness = static_cast<float>(std::sqrt(std::max(loudest, 0.0) / static_cast<double>(window)));
    return l;
}

std::vector<float> Render(const Sound& sound, const Recipes& recipes, int rate) {
    std::vector<float> out;
    if (sound.music) {
        out = RenderMusic(sound, rate);
    } else {
        out = RenderLayers(sound, sound.seconds, sound.loop ? 0.1f : 0.0f, rate);
    }
    if (sound.drive > 0) {
        for (float& s : out) {
            s = std::tanh(sound.drive * s) / std::tanh(sound.drive);
        }
    }
    if (!sound.loop && !out.empty()) {
        const std::size_t in = std::min(out.size(), static_cast<std::size_t>(rate / 500));
        const std::size_t fade = std::min(out.size(), static_cast<std::size_t>(rate / 200));
        for (std::size_t i = 0; i < in; ++i) {
            out[i] *= static_cast<float>(i) / static_cast<float>(in);
        }
        for (std::size_t i = 0; i < fade; ++i) {
            out[out.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
        }
    }
    const Levels levels = Measure(out, rate);
    if (levels.peak > 0) {
        const float target = FromDecibels(sound.loudness.value_or(recipes.loudness));
        const float gain = std::min(target / levels.loudness, FromDecibels(recipes.ceiling) / levels.peak);
        for (float& s : out) {
            s *= gain;
        }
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
    std::set<std::filesystem::path> files;
    for (const Sound& sound : recipes.sounds) {
        if (sound.path.empty() || (sound.layers.empty() && !sound.music)) {
            std::fprintf(stderr, "sound_synth: a sound needs a path and at least one layer or a song\n");
            return 1;
        }
        if (const std::string problem = Problem(sound); !problem.empty()) {
            std::fprintf(stderr, "sound_synth: %s: %s\n", sound.path.c_str(), problem.c_str());
            return 1;
        }
        const int rate = sound.sampleRate > 0 ? sound.sampleRate : recipes.sampleRate;
        const std::vector<float> samples = Render(sound, recipes, rate);
        if (samples.empty()) {
            std::fprintf(stderr, "sound_synth: %s renders nothing\n", sound.path.c_str());
            return 1;
        }
        const Levels l = Measure(samples, rate);
        std::printf("  %-36s %6.2f s  peak %6.1f dB  rms %6.1f dB  loudness %6.1f dB\n", sound.path.c_str(),
                    static_cast<double>(samples.size()) / rate, static_cast<double>(ToDecibels(l.peak)),
                    static_cast<double>(ToDecibels(l.rms)), static_cast<double>(ToDecibels(l.loudness)));
        const std::vector<std::uint8_t> wav = eng::EncodeWav16(samples, 1, rate);
        const std::filesystem::path file = root / (sound.path + ".wav");
        files.insert(file);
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
    // A renamed or removed recipe must not leave its old clip behind: the game lists folders (music by
    // tags), so a stale file would still play.
    std::set<std::filesystem::path> folders;
    for (const auto& file : files) {
        folders.insert(file.parent_path());
    }
    int removed = 0;
    for (const auto& folder : folders) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (entry.is_regular_file() && entry.path().extension() == ".wav" && !files.contains(entry.path())) {
                std::filesystem::remove(entry.path(), ec);
                ++removed;
            }
        }
    }
    std::printf("sound_synth: %zu sounds, %d written, %d stale removed\n", recipes.sounds.size(), written, removed);
    return 0;
}
