#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/math/mathf.h"

namespace eng {

namespace {

constexpr float kGravity = 9.81f;

// A soft white dot: what particles look like when their material has no texture.
const std::shared_ptr<Texture2D>& SoftDot() {
    static const std::shared_ptr<Texture2D> tex = [] {
        constexpr int n = 32;
        auto t = std::make_shared<Texture2D>(n, n, Color32{255, 255, 255, 0});
        t->name = "ParticleDot";
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
                float a = Mathf::Clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
                t->SetPixel(x, y, Color32{255, 255, 255, static_cast<std::uint8_t>(std::lround(a * a * 255))});
            }
        }
        return t;
    }();
    return tex;
}

} // namespace

void ParticleSystem::Awake() {
    rng_.Seed(settings.seed);
    if (settings.playOnAwake) {
        Play();
    }
}

void ParticleSystem::Update() {
    Simulate(Time::DeltaTime());
}

void ParticleSystem::Play() {
    if (!playing_ || stopped_) {
        time_ = 0;
        emitCarry_ = 0;
        nextBurst_ = 0;
    }
    playing_ = true;
    stopped_ = false;
    std::stable_sort(settings.bursts.begin(), settings.bursts.end(),
                     [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
}

void ParticleSystem::Stop(bool clear) {
    stopped_ = true;
    if (clear) {
        particles_.clear();
    }
}

void ParticleSystem::Spawn() {
    if (static_cast<int>(particles_.size()) >= settings.maxParticles) {
        return;
    }
    const ParticleSettings& s = settings;
    Vector3 pos, dir;
    switch (s.shape) {
    case ParticleShape::Sphere:
        dir = rng_.OnUnitSphere();
        pos = dir * (s.radius * std::cbrt(rng_.Value()));
        break;
    case ParticleShape::Box:
        pos = {rng_.Range(-0.5f, 0.5f) * s.boxSize.x, rng_.Range(-0.5f, 0.5f) * s.boxSize.y,
               rng_.Range(-0.5f, 0.5f) * s.boxSize.z};
        dir = Vector3::Forward();
        break;
    case ParticleShape::Cone: {
        Vector2 disc = rng_.InsideUnitCircle();
        pos = {disc.x * s.radius, disc.y * s.radius, 0};
        // The direction opens with the distance from the axis, up to the half-angle at the rim.
        float spread = std::tan(Mathf::Clamp(s.angle, 0.0f, 89.0f) * Mathf::Deg2Rad);
        dir = Vector3{disc.x * spread, disc.y * spread, 1}.Normalized();
        break;
    }
    }
    Particle p;
    p.lifetime = std::max(s.startLifetime.Evaluate(rng_, time_ / std::max(s.duration, 1e-3f)), 1e-3f);
    p.size = s.startSize.Evaluate(rng_);
    p.color = s.startColor;
    p.age = 0;
    const float speed = s.startSpeed.Evaluate(rng_);
    if (s.simulationSpace == SimulationSpace::World) {
        const Matrix4x4& m = Transform().LocalToWorldMatrix();
        p.position = m.MultiplyPoint3x4(pos);
        p.velocity = Transform().TransformDirection(dir) * speed;
    } else {
        p.position = pos;
        p.velocity = dir * speed;
    }
    particles_.push_back(p);
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) {
        Spawn();
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) {
        return;
    }
    // Age and move.
    const Vector3 gravityWorld{0, -kGravity * settings.gravityModifier, 0};
    const Vector3 gravity = settings.simulationSpace == SimulationSpace::World
                                ? gravityWorld
                                : Transform().InverseTransformDirection(gravityWorld);
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!IsEmitting()) {
        return;
    }
    // Emit over [time_, time_ + dt), wrapping the cycle when looping.
    float remaining = dt;
    const float duration = std::max(settings.duration, 0.01f);
    while (remaining > 0 && IsEmitting()) {
        const float left = duration - time_;
        const float step = std::min(remaining, std::max(left, 0.0f));
        emitCarry_ += settings.rateOverTime * step;
        while (emitCarry_ >= 1) {
            Spawn();
            emitCarry_ -= 1;
        }
        const float end = time_ + step;
        while (nextBurst_ < settings.bursts.size() && settings.bursts[nextBurst_].time <= end) {
            if (settings.bursts[nextBurst_].time >= time_ || time_ == 0) {
                Emit(settings.bursts[nextBurst_].count);
            }
            ++nextBurst_;
        }
        time_ = end;
        remaining -= step;
        if (time_ >= duration) {
            if (settings.looping) {
                time_ = 0;
                nextBurst_ = 0;
            } else {
                stopped_ = true;
            }
        }
    }
}

void ParticleSystem::Collect(DrawCollector& out) {
    if (particles_.empty()) {
        return;
    }
    const eng::Material* m = MaterialCount() > 0 ? DrawMaterial(0) : Material::Default(ShaderKind::Additive).get();
    GeometryBatch g;
    g.state = DrawStateFor(*m);
    if (g.state.texture == nullptr) {
        g.state.texture = SoftDot().get();
    }
    g.state.depthWrite = false;
    g.state.cull = false;
    const bool local = settings.simulationSpace == SimulationSpace::Local;
    const Matrix4x4& model = Transform().LocalToWorldMatrix();
    // Billboards: the camera's right and up.
    const Matrix4x4 camToWorld = out.View().view.Inverse();
    const Vector3 right = camToWorld.MultiplyVector(Vector3::Right()).Normalized();
    const Vector3 up = camToWorld.MultiplyVector(Vector3::Up()).Normalized();
    const int tilesX = std::max(settings.sheetTilesX, 1), tilesY = std::max(settings.sheetTilesY, 1);
    const int tiles = tilesX * tilesY;
    const bool sizeCurve = settings.sizeOverLifetime.Length() > 0;
    const bool colorCurve =
        !settings.colorOverLifetime.colorKeys.empty() || !settings.colorOverLifetime.alphaKeys.empty();
    g.vertices.reserve(particles_.size() * 4);
    g.indices.reserve(particles_.size() * 6);
    Vector3 center = Vector3::Zero();
    for (const Particle& p : particles_) {
        const float t = Mathf::Clamp01(p.age / p.lifetime);
        const float size = p.size * (sizeCurve ? settings.sizeOverLifetime.Evaluate(t) : 1.0f) * 0.5f;
        Color c = p.color * m->Color();
        if (colorCurve) {
            c = c * settings.colorOverLifetime.Evaluate(t);
        }
        Vector3 pos = local ? model.MultiplyPoint3x4(p.position) : p.position;
        center += pos;
        Rect uv{0, 0, 1, 1};
        if (tiles > 1) {
            int frame =
                std::min(static_cast<int>(t * settings.sheetCycles * static_cast<float>(tiles)) % tiles, tiles - 1);
            int fx = frame % tilesX, fy = frame / tilesX;
            // Frames run left to right, top row first.
            const float tileW = 1.0f / static_cast<float>(tilesX), tileH = 1.0f / static_cast<float>(tilesY);
            uv = {static_cast<float>(fx) * tileW, 1.0f - static_cast<float>(fy + 1) * tileH, tileW, tileH};
        }
        Vector3 r = right * size, u = up * size;
        g.AddQuad({pos - r - u, {uv.XMin(), uv.YMin()}, c}, {pos - r + u, {uv.XMin(), uv.YMax()}, c},
                  {pos + r + u, {uv.XMax(), uv.YMax()}, c}, {pos + r - u, {uv.XMax(), uv.YMin()}, c});
    }
    out.AddGeometry(std::move(g), center / static_cast<float>(particles_.size()), m->RenderQueue() + sortingOrder);
}

} // namespace eng
