#pragma once
// CPU particles: emission by rate and bursts, start lifetime/speed/size/colour, size and colour over
// life, gravity, sphere/cone/box shapes, world or local simulation space, play and stop, and
// texture-sheet animation. Simulated in Update on game time; drawn as camera-facing quads with the
// renderer's first material (the additive default when none is set).

#include <vector>

#include "platform/data/math_json.h"
#include "platform/math/random.h"
#include "platform/render/renderer.h"

namespace eng {

enum class ParticleShape : std::uint8_t { Sphere, Cone, Box };
enum class SimulationSpace : std::uint8_t { Local, World };

struct ParticleBurst {
    float time = 0;
    int count = 10;
    ENG_FIELDS(time, count)
};

struct ParticleSettings {
    float duration = 5;
    bool looping = true;
    bool playOnAwake = true;
    MinMaxValue startLifetime = MinMaxValue::FromConstant(1);
    MinMaxValue startSpeed = MinMaxValue::FromConstant(5);
    MinMaxValue startSize = MinMaxValue::FromConstant(1);
    Color startColor = Color::White();
    // World units per second squared times this, downwards.
    float gravityModifier = 0;
    SimulationSpace simulationSpace = SimulationSpace::Local;
    int maxParticles = 1000;
    float rateOverTime = 10;
    std::vector<ParticleBurst> bursts;
    ParticleShape shape = ParticleShape::Cone;
    float radius = 1; // sphere and cone base
    float angle = 25; // cone half-angle, degrees; particles leave along +Z
    Vector3 boxSize{1, 1, 1};
    // Multipliers over normalised age; empty curves and gradients leave the start values alone.
    AnimationCurve sizeOverLifetime;
    Gradient colorOverLifetime;
    // Texture-sheet animation: tiles of the main texture played over each particle's life.
    int sheetTilesX = 1;
    int sheetTilesY = 1;
    float sheetCycles = 1;
    std::uint64_t seed = 1;
    ENG_FIELDS(duration, looping, playOnAwake, startLifetime, startSpeed, startSize, startColor, gravityModifier,
               simulationSpace, maxParticles, rateOverTime, bursts, shape, radius, angle, boxSize, sizeOverLifetime,
               colorOverLifetime, sheetTilesX, sheetTilesY, sheetCycles, seed)
};

class ParticleSystem final : public Renderer {
public:
    ParticleSettings settings;
    ENG_FIELDS(settings)

    void Awake() override;
    void Update() override;
    void Collect(DrawCollector& out) override;

    void Play();
    // Stops emitting; live particles finish their lives (or vanish at once with `clear`).
    void Stop(bool clear = false);
    void Clear() { particles_.clear(); }
    void Emit(int count);
    // Advances the simulation by `dt` seconds (Update calls it with the frame's delta).
    void Simulate(float dt);
    bool IsPlaying() const { return playing_; }
    bool IsEmitting() const { return playing_ && !stopped_; }
    int ParticleCount() const { return static_cast<int>(particles_.size()); }
    float Time() const { return time_; }

    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float age;
        float lifetime;
        float size;
        Color color;
    };
    const std::vector<Particle>& Particles() const { return particles_; }

private:
    void Spawn();
    std::vector<Particle> particles_;
    Random rng_{1};
    bool playing_ = false;
    bool stopped_ = false;
    float time_ = 0;
    float emitCarry_ = 0;
    std::size_t nextBurst_ = 0;
};

} // namespace eng
