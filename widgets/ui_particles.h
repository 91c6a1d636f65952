#pragma once
// Particle effects drawn inside a canvas as ordinary UI graphics, so they sort and clip like any other
// element. Every motion runs on unscaled time, so the effects keep going while the game is paused
// (time scale 0); the few places that read scaled time say so.
//
// UiParticleRenderer owns and draws particles; UiParticleEmitter feeds one at a rate and in bursts.
// UiSimpleParticle and UiParticle (ui_simple_particle.h) are the lighter start-to-end variant.
//
// Positions are in the graphic's local space (canvas units). The renderer moves its particles while
// it builds its mesh (BuildQuads, callable from tests); the motion advances at most once per frame
// however often the mesh is built.

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/time.h"
#include "platform/data/math_json.h"
#include "platform/math/min_max.h"
#include "platform/math/rect.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_asset.h"
#include "widgets/ui_juicy_button.h"

namespace eng {
class RectTransform;
}

namespace Torvik {

// "Smallest positive float" of the authored data: a sprite size, a rate interval at or below it
// counts as none.
inline constexpr float kTinyPositive = std::numeric_limits<float>::denorm_min();
// A lifetime at or below 0 is a content error: such a particle would die at once or never (and a
// presenter waiting for the last one would never finish), so it lives this long instead (seconds).
inline constexpr float kShortestLifetime = 0.001f;

// Seconds of unscaled time since the last restart.
class UnscaledStopwatch {
public:
    void Restart(double secondsAgo = 0) { start_ = eng::Time::UnscaledTime() - secondsAgo; }
    double Elapsed() const { return eng::Time::UnscaledTime() - start_; }

private:
    double start_ = 0;
};

enum class EmitShape : int { Rectangle = 0, Circle = 1 };
enum class EmitFrom : int { Volume = 0, Eadge = 1 };

// Appends one quad around `center` with half extents `half` turned by `radians`, corners and texture
// coordinates in the order bottom-left, top-left, top-right, bottom-right of `uv`.
void AddParticleQuad(std::vector<eng::UiVertex>& quads, eng::Vector3 center, eng::Vector2 half, float radians,
                     const eng::Rect& uv, eng::Color color);

// Timed bursts: x = seconds after play, y and z = smallest and largest count. At most one burst is
// taken per frame, so author them sorted by time.
struct BurstCounter {
    int index = 0;
    UnscaledStopwatch timer;
    void Restart() {
        index = 0;
        timer.Restart();
    }
    // How many to emit this frame: ceil of a uniform draw between y and z of the due burst (none
    // when the draw is not positive), 0 when no burst is due.
    int Take(const std::vector<eng::Vector3>& bursts);
};

// Keeps, in order, the items for which `keep` (which may change them) returns true; returns how many
// it removed. Handlers of the removal events run after it, so they may add or clear freely.
template <class T, class Keep>
std::size_t KeepAlive(std::vector<T>& items, Keep keep) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (keep(items[i])) {
            items[kept++] = items[i];
        }
    }
    const std::size_t removed = items.size() - kept;
    items.resize(kept);
    return removed;
}

// Raises `each` once per removed item, then `last` when nothing is left after those handlers ran
// (they may have added items, or cleared the survivors).
template <class T>
void ReportRemoved(std::size_t removed, const std::vector<T>& items, const eng::Event<>& each,
                   const eng::Event<>& last) {
    for (std::size_t i = 0; i < removed; ++i) {
        each.SafeInvoke();
    }
    if (removed > 0 && items.empty()) {
        last.SafeInvoke();
    }
}

// What the particle graphics share: one sprite and one quad size for every quad.
class UiParticleGraphic : public eng::Graphic {
public:
    eng::UiAsset sprite;     // texture and texture rectangle of every quad; none = the white texture
    eng::Vector2 spriteSize; // half extents at size 1; a component of 0 takes half the rectangle's

    bool HasOwnMesh() const override { return true; }
    eng::UiAsset OwnMeshTexture() const override { return sprite; }
    // spriteSize, with half the rectangle's width or height for a component not above kTinyPositive.
    eng::Vector2 HalfExtents(const eng::Rect& rect) const;
    // The sprite's outer texture rectangle; all 0 without a sprite.
    eng::Rect TextureRect() const;

protected:
    template <class Self, class V>
    static void VisitParticleGraphic(Self& self, V& v) {
        VisitGraphic(self, v);
        v("sprite", self.sprite);
        v("spriteSize", self.spriteSize);
    }
};

class UiParticleRenderer final : public UiParticleGraphic {
public:
    enum class MovementMode : int { Free = 0, GotoEnd = 1 };

    struct Particle {
        float lifetime = 1; // seconds
        float age = 0;      // fraction of the life spent, 0..1
        float size = 1;
        float roation = 0; // radians
        eng::Color color = eng::Color::White();
        eng::Vector3 startPoint;
        eng::Vector3 endPoint;
        eng::Vector3 startSpeed; // initial velocity, units per second
        eng::Vector3 position;   // the freely moving position
        eng::Vector3 velocity;   // smoothed displacement per frame
        eng::Vector4 noise;      // four draws in 0..1 made at creation
        MovementMode movementMode = MovementMode::Free;
    };

    // What one mesh build reads besides the particles and the curves.
    struct MeshFrame {
        float unscaledDeltaTime = 0; // seconds of free motion to integrate
        float deltaTime = 0;         // scaled seconds, for the smoothing of `velocity`
        eng::Rect rect;              // the graphic's rectangle
        eng::Rect textureRect{0, 0, 0, 0};
        eng::Color color = eng::Color::White(); // the graphic's draw colour
    };

    eng::MinMaxColor colorOverLife;
    eng::MinMaxValue sizeOverLife = eng::MinMaxValue::FromConstant(1);
    eng::MinMaxValue rotateOverLife;                                       // degrees
    eng::MinMaxValue velocityOverLife = eng::MinMaxValue::FromConstant(1); // factor of the start speed
    eng::MinMaxValue windOverLife;                                         // sideways drift, x
    eng::MinMaxValue gravityOverLife;                                      // vertical drift, y
    eng::MinMaxValue noiseAmplitude = FlatCurve();
    eng::MinMaxValue noiseFrequency;
    eng::MinMaxValue destinationFactor = FlatCurve(); // pull towards the end point, 0..1
    std::vector<Particle> particles;
    eng::Event<> OnParticleDead; // a particle died of age
    eng::Event<> OnFinished;     // the last particle died of age

    UiParticleRenderer() { particles.reserve(128); }

    void Update() override;

    // A Free particle, and a GotoEnd one drawn to `endPoint`. Rotation in radians; velocity in units
    // per second. A lifetime <= 0 becomes kShortestLifetime.
    void Add(float lifetime, float size, float rotation, eng::Color color, eng::Vector3 startPoint,
             eng::Vector3 velocity);
    void Add(float lifetime, float size, float rotation, eng::Color color, eng::Vector3 startPoint,
             eng::Vector3 velocity, eng::Vector3 endPoint);
    // Removes every particle without raising events.
    void Clear();

    // Moves the particles by one frame and appends their quads (ages 0..1 only).
    void BuildQuads(const MeshFrame& frame, std::vector<eng::UiVertex>& quads);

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
    static eng::MinMaxValue FlatCurve() {
        return eng::MinMaxValue::FromCurve(1, eng::AnimationCurve::Linear(0, 0, 1, 0));
    }
    Particle& NewParticle(float lifetime, float size, float rotation, eng::Color color, eng::Vector3 startPoint,
                          eng::Vector3 velocity);

    template <class Self, class V>
    static void VisitAll(Self& self, V& v) {
        VisitParticleGraphic(self, v);
        v("colorOverLife", self.colorOverLife);
        v("sizeOverLife", self.sizeOverLife);
        v("rotateOverLife", self.rotateOverLife);
        v("velocityOverLife", self.velocityOverLife);
        v("windOverLife", self.windOverLife);
        v("gravityOverLife", self.gravityOverLife);
        v("noiseAmplitude", self.noiseAmplitude);
        v("noiseFrequency", self.noiseFrequency);
        v("destinationFactor", self.destinationFactor);
    }

    std::int64_t movedFrame_ = -1; // the frame whose motion the particles already made
};

// A juicy button starts its emitters when it can be pressed and stops them when it cannot.
class UiParticleEmitter final : public eng::Behaviour, public IJuicyParticles {
public:
    void PlayParticles() override { Play(); }
    void StopEmitting() override { Stop(false); }

    // Directions drawn in place of the one from the shape's centre.
    struct OverrideDirection {
        bool active = false;
        eng::MinMaxValue x = eng::MinMaxValue::FromTwoConstants(-1, 1);
        eng::MinMaxValue y = eng::MinMaxValue::FromTwoConstants(-1, 1);
        ENG_FIELDS(active, x, y)
    };

    eng::Ref<UiParticleRenderer> particleRenderer; // none: the first one on this object or below
    bool playOnAwake = true;
    float duration = 5; // unscaled seconds of one play
    bool loop = true;
    // Evaluated at unscaled seconds since play, each with its own random blend.
    eng::MinMaxValue startLifetime = eng::MinMaxValue::FromConstant(2);
    eng::MinMaxColor startColor;
    eng::MinMaxValue startSize = eng::MinMaxValue::FromConstant(1);
    eng::MinMaxValue startRotation;                                   // radians
    eng::MinMaxValue startSpeed = eng::MinMaxValue::FromConstant(50); // units per second
    float rateOverTime = 10;                                          // per second; <= 0 only bursts
    std::vector<eng::Vector3> bursts;                                 // see BurstCounter
    EmitShape emitShape = EmitShape::Rectangle;
    // Position and size as fractions of the emitter's size. The position is used unscaled as the
    // centre C of the shape (and the direction is O - C); with the default (0, 0) that is the same.
    eng::Rect emitShapeRect{0, 0, 1, 1};
    eng::Vector3 emitShapeCircle{0, 0, 1}; // centre x, y (used like the rectangle's) and diameter
    EmitFrom emitFrom = EmitFrom::Volume;
    OverrideDirection overrideDirection;
    ENG_FIELDS(particleRenderer, playOnAwake, duration, loop, startLifetime, startColor, startSize, startRotation,
               startSpeed, rateOverTime, bursts, emitShape, emitShapeRect, emitShapeCircle, emitFrom, overrideDirection)

    void Start() override;
    void Update() override;

    // Plays from the start; with an end point every particle emitted flies to it.
    void Play();
    void Play(eng::Vector3 endPoint);
    // Stops emitting; with clearAll also removes the renderer's particles (without events).
    void Stop(bool clearAll);
    bool IsPlaying() const { return playing_; }
    // true plays, false stops emitting.
    void SetIsPlaying(bool playing);

private:
    void ResetAndPlay();
    void Emit();
    UiParticleRenderer* Target() const { return particleRenderer.Alive() ? particleRenderer.Get() : nullptr; }

    eng::RectTransform* rectTransform_ = nullptr;
    bool playing_ = false;
    UnscaledStopwatch playTimer_;
    UnscaledStopwatch rateTimer_;
    BurstCounter burst_;
    eng::Vector4 endPoint_; // w = 1: emitted particles fly to (x, y, z)
};

} // namespace Torvik
