/*
 * Steps an engine particle system by hand and redraws its particles as canvas quads. Start settles
 * which system to use and disables that component; from then on Update advances it and marks the
 * mesh dirty. PopulateMesh chooses the texture rectangle and hands the live particles to
 * BuildQuads, which gets each one's sheet frame and appends its quad. System() is asked again on
 * each use, so a system destroyed later just ends the drawing.
 */
#include "widgets/ui_particle_system.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/base/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/math/mathf.h"
#include "platform/render/sprite_library.h"
#include "widgets/ui_particles.h"

namespace Torvik {

void UIParticleSystem::Start() {
    // A reference that is already set and alive is kept; the object is searched only without one.
    if (System() == nullptr) {
        currentParticleSystem = SceneObject().GetComponent<eng::ParticleSystem>();
    }
    eng::ParticleSystem* system = System();
    if (system == nullptr) {
        eng::Log::Error(Name() + ": UIParticleSystem: no particle system on its object");
        SetEnabled(false);
        return;
    }
    system->SetEnabled(false);
}

void UIParticleSystem::Update() {
    if (eng::ParticleSystem* system = System()) {
        system->Simulate(eng::Time::UnscaledDeltaTime());
        SetVerticesDirty();
    }
}

eng::Rect UIParticleSystem::SheetFrame(int tilesX, int tilesY, float cycles, float lifeSpent, const eng::Rect& uv) {
    tilesX = std::max(tilesX, 1);
    tilesY = std::max(tilesY, 1);
    const int frames = tilesX * tilesY;
    if (frames == 1) {
        return uv;
    }
    // Only the fraction of the cycles played counts. With 4 x 2 tiles, 2 cycles and 0.8 of the
    // life spent: 1.6 becomes 0.6, times 8 frames is 4.8, so frame 4, which is column 0 of row 1.
    float progress = lifeSpent * cycles;
    progress -= std::floor(progress);
    const int frame = std::clamp(static_cast<int>(progress * static_cast<float>(frames)), 0, frames - 1);
    const float w = 1.0f / static_cast<float>(tilesX), h = 1.0f / static_cast<float>(tilesY);
    const float left = w * static_cast<float>(frame % tilesX);
    const int row = frame / tilesX;
    const float bottom = h * static_cast<float>(row);
    return {uv.x + left * uv.width, uv.y + bottom * uv.height, w * uv.width, h * uv.height};
}

void UIParticleSystem::BuildQuads(const eng::ParticleSettings& settings,
                                  const std::vector<eng::ParticleSystem::Particle>& particles,
                                  const eng::Matrix4x4& worldToLocal, const eng::Rect& uv, eng::Color color,
                                  std::vector<eng::UiVertex>& quads) {
    const bool world = settings.simulationSpace == eng::SimulationSpace::World;
    const bool sizeCurve = settings.sizeOverLifetime.Length() > 0;
    const bool colorCurve =
        !settings.colorOverLifetime.colorKeys.empty() || !settings.colorOverLifetime.alphaKeys.empty();
    for (const eng::ParticleSystem::Particle& p : particles) {
        // A lifetime of 0 counts as fully spent, which also avoids dividing by it.
        const float spent = p.lifetime > 0 ? eng::Mathf::Clamp01(p.age / p.lifetime) : 1.0f;
        const eng::Vector3 at = world ? worldToLocal.MultiplyPoint3x4(p.position) : p.position;
        // The quad takes half extents: size 20 at a curve value of 0.5 gives 5 each way.
        const float half = p.size * (sizeCurve ? settings.sizeOverLifetime.Evaluate(spent) : 1.0f) * 0.5f;
        eng::Color c = p.color * color;
        if (colorCurve) {
            c = c * settings.colorOverLifetime.Evaluate(spent);
        }
        const eng::Rect frame = SheetFrame(settings.sheetTilesX, settings.sheetTilesY, settings.sheetCycles, spent, uv);
        AddParticleQuad(quads, at, {half, half}, 0, frame, c);
    }
}

void UIParticleSystem::PopulateMesh(std::vector<eng::UiVertex>& quads) {
    const eng::ParticleSystem* system = System();
    if (system == nullptr || !SceneObject().ActiveInHierarchy()) {
        return;
    }
    // The whole texture stays in use when no sprite is set or the library does not find it.
    eng::Rect uv{0, 0, 1, 1};
    if (!particleSprite.empty()) {
        if (std::shared_ptr<eng::Sprite> s = eng::SpriteLibrary::Get(particleSprite.path)) {
            uv = s->uv;
        }
    }
    BuildQuads(system->settings, system->Particles(), Transform().WorldToLocalMatrix(), uv, DrawColor(), quads);
}

} // namespace Torvik
