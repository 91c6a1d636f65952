/*
 * Emits, ages, moves and draws UI particles. An emitter's Update decides how many particles are
 * due from its rate timer and its bursts, and Emit draws the random start values and passes them
 * to the renderer's Add. The renderer's Update only ages particles and removes the dead; their
 * motion happens in BuildQuads, while the mesh is built. Update therefore marks the mesh dirty
 * whenever there are particles, since without a rebuild they would age but stand still. The timers
 * run on unscaled time and restart together on each play or loop.
 */
#include "widgets/ui_particles.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/helpers/math_ex.h"
#include "platform/core/scene_object.h"
#include "platform/math/mathf.h"
#include "platform/math/random.h"
#include "platform/render/sprite_library.h"
#include "platform/ui/rect_transform.h"

namespace Torvik {

namespace {

// The emitter's first rate emission comes at once: its rate timer starts this long ago (seconds).
constexpr double kLongAgo = 99999;

// Takes the cosine and sine ready made, so the four corners of a quad share one computation. A
// quarter turn (cs 0, sn 1) takes (1, 0) to (0, 1).
eng::Vector2 Rotate(eng::Vector2 v, float cs, float sn) {
    return {v.x * cs - v.y * sn, v.x * sn + v.y * cs};
}

} // namespace

void AddParticleQuad(std::vector<eng::UiVertex>& quads, eng::Vector3 center, eng::Vector2 half, float radians,
                     const eng::Rect& uv, eng::Color color) {
    const float cs = std::cos(radians), sn = std::sin(radians);
    auto corner = [&](float sx, float sy, float u, float v) {
        const eng::Vector2 d = Rotate({sx * half.x, sy * half.y}, cs, sn);
        quads.push_back({{center.x + d.x, center.y + d.y, center.z}, {u, v}, color});
    };
    corner(-1, -1, uv.XMin(), uv.YMin());
    corner(-1, 1, uv.XMin(), uv.YMax());
    corner(1, 1, uv.XMax(), uv.YMax());
    corner(1, -1, uv.XMax(), uv.YMin());
}

eng::Vector2 UiParticleGraphic::HalfExtents(const eng::Rect& rect) const {
    // Each axis falls back on its own: spriteSize (0, 8) in a 100 x 40 rectangle gives (50, 8).
    return {spriteSize.x > kTinyPositive ? spriteSize.x : rect.width * 0.5f,
            spriteSize.y > kTinyPositive ? spriteSize.y : rect.height * 0.5f};
}

eng::Rect UiParticleGraphic::TextureRect() const {
    const std::shared_ptr<eng::Sprite> s = eng::SpriteLibrary::Get(sprite.path);
    return s ? s->uv : eng::Rect{0, 0, 0, 0};
}

int BurstCounter::Take(const std::vector<eng::Vector3>& bursts) {
    // Once the last burst is taken the index stays past the end, and nothing more comes until
    // Restart.
    if (index < 0 || index >= static_cast<int>(bursts.size())) {
        return 0;
    }
    const eng::Vector3 b = bursts[static_cast<std::size_t>(index)];
    if (timer.Elapsed() < b.x) {
        return 0;
    }
    // The burst is used up before its count is drawn, so one that yields 0 is not tried again. Two
    // bursts due at the same moment come out on successive calls.
    ++index;
    const float n = eng::Random::Global().Range(b.y, b.z);
    return n > 0 ? static_cast<int>(std::ceil(n)) : 0;
}

// --- UiParticleRenderer ---

void UiParticleRenderer::Update() {
    // Nothing to redraw here: the Update that removed the last particle, or Clear, has already
    // marked the mesh dirty.
    if (particles.empty()) {
        return;
    }
    const float dt = eng::Time::UnscaledDeltaTime();
    const std::size_t died = KeepAlive(particles, [dt](Particle& p) {
        // Age is a fraction of the life, so a 2 second particle gains 0.25 in a step of 0.5
        // seconds. NewParticle keeps the lifetime above 0 for this division.
        p.age += dt / p.lifetime;
        return p.age <= 1;
    });
    SetVerticesDirty();
    ReportRemoved(died, particles, OnParticleDead, OnFinished);
}

UiParticleRenderer::Particle& UiParticleRenderer::NewParticle(float lifetime, float size, float rotation,
                                                              eng::Color color, eng::Vector3 startPoint,
                                                              eng::Vector3 velocity) {
    eng::Random& random = eng::Random::Global();
    // This reference, which is also returned, holds only until the vector next grows or is
    // cleared, so callers must finish with it at once.
    Particle& p = particles.emplace_back();
    p.lifetime = lifetime > 0 ? lifetime : kShortestLifetime;
    p.size = size;
    p.roation = rotation;
    p.color = color;
    p.startPoint = startPoint;
    p.position = startPoint;
    p.startSpeed = velocity;
    // Drawn once and kept for life, so the curves get the same blend every frame and a particle
    // does not flicker. BuildQuads uses x for size, y for rotation, z for colour and w for motion
    // and wobble.
    p.noise = {random.Value(), random.Value(), random.Value(), random.Value()};
    return p;
}

void UiParticleRenderer::Add(float lifetime, float size, float rotation, eng::Color color, eng::Vector3 startPoint,
                             eng::Vector3 velocity) {
    NewParticle(lifetime, size, rotation, color, startPoint, velocity);
    SetVerticesDirty();
}

void UiParticleRenderer::Add(float lifetime, float size, float rotation, eng::Color color, eng::Vector3 startPoint,
                             eng::Vector3 velocity, eng::Vector3 endPoint) {
    Particle& p = NewParticle(lifetime, size, rotation, color, startPoint, velocity);
    p.endPoint = endPoint;
    p.movementMode = MovementMode::GotoEnd;
    SetVerticesDirty();
}

void UiParticleRenderer::Clear() {
    particles.clear();
    SetVerticesDirty();
}

void UiParticleRenderer::BuildQuads(const MeshFrame& frame, std::vector<eng::UiVertex>& quads) {
    const eng::Vector2 half = HalfExtents(frame.rect);
    const float dt = frame.unscaledDeltaTime;
    // At time scale 0 this is 0, and the smoothed velocity then keeps its last value while the
    // particles still move.
    const float smoothing = eng::Mathf::Clamp01(2 * frame.deltaTime);
    for (Particle& p : particles) {
        if (p.age < 0 || p.age > 1) {
            continue;
        }
        const float t = p.age, w = p.noise.w;
        const eng::Vector3 old = p.position;
        p.position += p.startSpeed * (dt * velocityOverLife.Evaluate(t, w));
        p.position.x += dt * windOverLife.Evaluate(t, w) * 10;
        p.position.y += dt * gravityOverLife.Evaluate(t, w) * 10;

        // The pull and the wobble below change only this drawn copy. The free position carries on
        // without them, so they do not add up from frame to frame.
        eng::Vector3 d = p.position;
        if (p.movementMode == MovementMode::GotoEnd) {
            // The factor acts twice, on the target and on the pull towards it. On one axis with
            // start 0, end 100, free position 20 and factor 0.5, the target is 50 and the particle
            // is drawn at 35. At factor 1 it sits exactly on the end point.
            const float f = destinationFactor.Evaluate(t, w);
            const eng::Vector2 target =
                eng::Vector2::LerpUnclamped({p.startPoint.x, p.startPoint.y}, {p.endPoint.x, p.endPoint.y}, f);
            d.x = eng::Mathf::LerpUnclamped(p.position.x, target.x, f);
            d.y = eng::Mathf::LerpUnclamped(p.position.y, target.y, f);
        }
        p.velocity = eng::Vector3::LerpUnclamped(p.velocity, d - old, smoothing);

        const eng::Vector2 heading{p.velocity.x, p.velocity.y};
        const float amplitude = noiseAmplitude.Evaluate(t, w) * heading.Magnitude();
        if (amplitude != 0) {
            // Maps noise of about 0..1 to about -1..1, so the wobble goes to both sides of the
            // heading. The particle's own w picks its place in the noise, so neighbours do not
            // sway in step.
            const float n = 2 * eng::Mathf::PerlinNoise(noiseFrequency.Evaluate(t, w) * t, w * 10) - 1;
            // Normalized() gives zero for a zero heading, so a particle at rest does not wobble.
            const eng::Vector2 side = eng::Vector2::Perpendicular(heading).Normalized() * (amplitude * n * 10);
            d.x += side.x;
            d.y += side.y;
        }

        const float s = sizeOverLife.Evaluate(t, p.noise.x) * p.size;
        // The curve is in degrees and the start rotation in radians, so only the curve is
        // converted.
        const float angle = rotateOverLife.Evaluate(t, p.noise.y) * eng::Mathf::Deg2Rad + p.roation;
        const eng::Color c = colorOverLife.Evaluate(t, p.noise.z) * p.color * frame.color;
        AddParticleQuad(quads, d, half * s, angle, frame.textureRect, c);
    }
}

void UiParticleRenderer::PopulateMesh(std::vector<eng::UiVertex>& quads) {
    eng::RectTransform* rt = RectTransform();
    if (rt == nullptr) {
        return;
    }
    // The two times start at 0, and with those BuildQuads leaves position and velocity as they
    // are.
    MeshFrame frame;
    // A second build in one frame (a particle added after the painter ran) draws without moving.
    if (movedFrame_ != eng::Time::FrameCount()) {
        movedFrame_ = eng::Time::FrameCount();
        frame.unscaledDeltaTime = eng::Time::UnscaledDeltaTime();
        frame.deltaTime = eng::Time::DeltaTime();
    }
    frame.rect = rt->Rect();
    frame.textureRect = TextureRect();
    frame.color = DrawColor();
    BuildQuads(frame, quads);
}

// --- UiParticleEmitter ---

void UiParticleEmitter::Start() {
    rectTransform_ = SceneObject().GetComponent<eng::RectTransform>();
    if (Target() == nullptr) {
        particleRenderer = SceneObject().GetComponentInChildren<UiParticleRenderer>(true);
    }
    if (playOnAwake) {
        Play();
    }
}

void UiParticleEmitter::ResetAndPlay() {
    playTimer_.Restart();
    burst_.Restart();
    rateTimer_.Restart(kLongAgo);
    playing_ = true;
}

void UiParticleEmitter::Play() {
    // Clears w, the mark Emit tests, so an end point from an earlier play is forgotten.
    endPoint_ = {};
    ResetAndPlay();
}

void UiParticleEmitter::Play(eng::Vector3 endPoint) {
    endPoint_ = {endPoint.x, endPoint.y, endPoint.z, 1};
    ResetAndPlay();
}

void UiParticleEmitter::Stop(bool clearAll) {
    playing_ = false;
    if (clearAll) {
        if (UiParticleRenderer* r = Target()) {
            r->Clear();
        }
    }
}

void UiParticleEmitter::SetIsPlaying(bool playing) {
    if (playing) {
        Play();
    } else {
        Stop(false);
    }
}

void UiParticleEmitter::Update() {
    if (!playing_) {
        return;
    }
    if (playTimer_.Elapsed() > duration) {
        if (loop) {
            // Not Play, which would drop the end point. Each loop has its bursts again and starts
            // with a rate emission at once.
            ResetAndPlay();
        } else {
            playing_ = false; // this frame still emits
        }
    }
    // A rate of 10 gives 0.1 seconds. At most one particle per Update comes from the rate, however
    // long the frame took.
    const float interval = rateOverTime > 0 ? 1 / rateOverTime : 0;
    if (interval > kTinyPositive && rateTimer_.Elapsed() > interval) {
        Emit();
        rateTimer_.Restart();
    }
    for (int n = burst_.Take(bursts); n > 0; --n) {
        Emit();
    }
}

void UiParticleEmitter::Emit() {
    UiParticleRenderer* target = Target();
    if (target == nullptr) {
        return;
    }
    eng::Random& random = eng::Random::Global();
    const eng::Vector2 size = rectTransform_ != nullptr ? rectTransform_->Rect().Size() : eng::Vector2{};
    const auto t = static_cast<float>(playTimer_.Elapsed());
    eng::Vector2 center, offset;
    if (emitShape == EmitShape::Circle) {
        center = {emitShapeCircle.x, emitShapeCircle.y};
        eng::Vector2 unit;
        if (emitFrom == EmitFrom::Volume) {
            unit = random.InsideUnitCircle();
        } else {
            const float a = random.Range(0.0f, 2 * eng::Mathf::PI);
            unit = {std::cos(a), std::sin(a)};
        }
        // The diameter is a fraction of each side, so a 200 x 100 emitter with diameter 1 gives an
        // ellipse reaching 100 sideways and 50 up and down.
        offset = eng::Vector2::Scale(size * (emitShapeCircle.z * 0.5f), unit);
    } else {
        center = emitShapeRect.Position();
        // A 200 x 100 emitter with shape size (0.5, 1) gives a 100 x 100 box, so offsets run from
        // -50 to 50 on both axes.
        const eng::Vector2 box = eng::Vector2::Scale(size, emitShapeRect.Size());
        if (emitFrom == EmitFrom::Volume) {
            offset = {random.Range(-box.x * 0.5f, box.x * 0.5f), random.Range(-box.y * 0.5f, box.y * 0.5f)};
        } else {
            offset = MathEx::RandomOnRectEdge(box.x, box.y);
        }
    }
    const eng::Vector2 direction = overrideDirection.active ? eng::Vector2{overrideDirection.x.Evaluate(random, t),
                                                                           overrideDirection.y.Evaluate(random, t)}
                                                            : offset - center;
    const float lifetime = startLifetime.Evaluate(random, t);
    const float particleSize = startSize.Evaluate(random, t);
    const float rotation = startRotation.Evaluate(random, t);
    // Drawn before the call because C++ leaves the order of evaluating arguments open; this fixes
    // which draw comes first.
    const float colorAt = random.Value();
    const eng::Color color = startColor.Evaluate(colorAt, random.Value());
    const eng::Vector2 start = center + offset;
    // Only the heading of the direction counts: (3, 4) at speed 50 becomes (30, 40), and a zero
    // direction gives a particle with no start velocity.
    const eng::Vector2 velocity = direction.Normalized() * startSpeed.Evaluate(random, t);
    if (endPoint_.w >= 0.5f) {
        target->Add(lifetime, particleSize, rotation, color, {start.x, start.y, 0}, {velocity.x, velocity.y, 0},
                    {endPoint_.x, endPoint_.y, endPoint_.z});
    } else {
        target->Add(lifetime, particleSize, rotation, color, {start.x, start.y, 0}, {velocity.x, velocity.y, 0});
    }
}

} // namespace Torvik
