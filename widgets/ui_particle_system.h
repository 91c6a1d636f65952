#pragma once
// Draws the live particles of the engine particle system on the same object as UI quads, so a
// world-style effect sorts and clips inside the canvas and keeps running while the game is paused.
//
// On its first frame it takes the particle system over: the engine component is switched off, so it
// neither draws the particles itself nor simulates them on game time, and this graphic advances the
// simulation by the unscaled frame time instead. Without a particle system on its object it logs an
// error and switches itself off.
//
// The engine's particles do not turn, so every quad is upright; a square of side `size` in the
// graphic's local space (particle units are canvas units). The texture is particleSprite, else
// particleTexture, else the white texture.

#include <vector>

#include "platform/core/object.h"
#include "platform/data/math_json.h"
#include "platform/math/matrix4x4.h"
#include "platform/math/rect.h"
#include "platform/render/particle_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_asset.h"

namespace Torvik {

class UIParticleSystem final : public eng::Graphic {
public:
    eng::UiAsset particleTexture; // a whole texture: uv (0, 0, 1, 1)
    eng::UiAsset particleSprite;  // a sprite: its outer texture rectangle
    eng::Ref<eng::ParticleSystem> currentParticleSystem;

    void Start() override;
    void Update() override;

    // The texture rectangle of one frame of a texture sheet of tilesX × tilesY frames played `cycles`
    // times over a life, at the fraction `lifeSpent` (0..1) of it. Frames run along the bottom row
    // first, inside `uv`'s (0..1) space; a sheet of one frame returns `uv`.
    static eng::Rect SheetFrame(int tilesX, int tilesY, float cycles, float lifeSpent, const eng::Rect& uv);

    // Appends a quad per particle. `worldToLocal` converts world-space particles into the graphic's
    // space (ignored for local simulation); `color` is the graphic's draw colour.
    static void BuildQuads(const eng::ParticleSettings& settings,
                           const std::vector<eng::ParticleSystem::Particle>& particles,
                           const eng::Matrix4x4& worldToLocal, const eng::Rect& uv, eng::Color color,
                           std::vector<eng::UiVertex>& quads);

    bool HasOwnMesh() const override { return true; }
    eng::UiAsset OwnMeshTexture() const override { return particleSprite.empty() ? particleTexture : particleSprite; }

    template <class V>
    void VisitFields(V& v) {
        VisitAll(*this, v);
    }
    template <class V>
    void VisitFields(V& v) const {
        VisitAll(*this, v);
    }

protected:
    void PopulateMesh(std::vector<eng::UiVertex>& quads) override;

private:
    eng::ParticleSystem* System() const {
        return currentParticleSystem.Alive() ? currentParticleSystem.Get() : nullptr;
    }
    template <class Self, class V>
    static void VisitAll(Self& self, V& v) {
        VisitGraphic(self, v);
        v("particleTexture", self.particleTexture);
        v("particleSprite", self.particleSprite);
    }
};

} // namespace Torvik
