#pragma once
// The lighter UI particle: quads that travel from a start point towards an end point over their life,
// shaped by curves of their age. UiParticle emits its own quads from its rectangle.
//
// Ageing uses unscaled time; the drift of the end point by wind and gravity uses scaled time, so a
// paused game freezes the drift but not the travel. Drift and wobble are in units of 100 canvas units
// per canvas scale factor, so they look alike at every screen size.

#include <vector>

#include "platform/core/event.h"
#include "platform/data/math_json.h"
#include "platform/math/curve.h"
#include "platform/math/gradient.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_asset.h"
#include "widgets/ui_particles.h"

namespace Torvik {

class UiSimpleParticle : public UiParticleGraphic {
public:
    struct Quad {
        float lifetime = 1; // seconds
        float age = 0;      // 0..1
        float noise = 0;    // -1..1, drawn at creation
        float size = 1;
        eng::Color color = eng::Color::White();
        eng::Vector3 start;
        eng::Vector3 end;
        eng::Vector3 right; // unit vector across the path, in the canvas plane
        eng::Vector3 position;
    };

    eng::Vector2 startLife{1, 1}; // random range of the lifetime, seconds
    eng::Vector2 startSize{1, 1}; // random range of the size
    eng::Gradient colorOverLife;  // white when empty
    eng::AnimationCurve sizeOverLife = SizeCurve();
    // Rotation in radians is this value × 360 (as authored content expects).
    eng::AnimationCurve rotateOverLife = eng::AnimationCurve::Linear(0, 0, 1, 0);
    eng::AnimationCurve velocityOverLife = eng::AnimationCurve::Linear(0, 0, 1, 1); // fraction of the path
    eng::AnimationCurve windOverLife = eng::AnimationCurve::Linear(0, 0, 1, 0);
    eng::AnimationCurve gravityOverLife = eng::AnimationCurve::Linear(0, 0, 1, 0);
    // Wobble across the path over the travelled fraction, back and forth outside its keys.
    eng::AnimationCurve noiseOverLife = NoiseCurve();
    std::vector<Quad> quads;
    eng::Event<> OnQuadStop;     // a quad reached the end of its life
    eng::Event<> OnParticleStop; // the last quad did

    UiSimpleParticle() { quads.reserve(128); }

    void Update() override;

    // A white quad flying from startPoint to the origin.
    void Add(eng::Vector3 startPoint);
    // Size = a draw from startSize × quadSize.
    void Add(eng::Vector3 startPoint, eng::Vector3 endPoint, eng::Color quadColor, float quadSize);
    // Removes every quad without raising events.
    void Clear();

    // Appends the quads of ages 0..1; `color` is the graphic's draw colour.
    void BuildQuads(const eng::Rect& rect, const eng::Rect& textureRect, eng::Color color,
                    std::vector<eng::UiVertex>& out) const;

    template <class V>
    void VisitFields(V& v) {
        VisitSimple(*this, v);
    }
    template <class V>
    void VisitFields(V& v) const {
        VisitSimple(*this, v);
    }

protected:
    void PopulateMesh(std::vector<eng::UiVertex>& out) override;

    template <class Self, class V>
    static void VisitSimple(Self& self, V& v) {
        VisitParticleGraphic(self, v);
        v("startLife", self.startLife);
        v("startSize", self.startSize);
        v("colorOverLife", self.colorOverLife);
        v("sizeOverLife", self.sizeOverLife);
        v("rotateOverLife", self.rotateOverLife);
        v("velocityOverLife", self.velocityOverLife);
        v("windOverLife", self.windOverLife);
        v("gravityOverLife", self.gravityOverLife);
        v("noiseOverLife", self.noiseOverLife);
    }

private:
    static eng::AnimationCurve SizeCurve();
    static eng::AnimationCurve NoiseCurve();
};

// A UiSimpleParticle that emits its own quads from its rectangle at a rate and in bursts: each flies
// from a point P ⊙ insideScale to P ⊙ outsideScale, P drawn over the rectangle (Volume) or on its
// edge (Eadge). Play restarts the rate timer, so the first rate emission comes one interval later.
class UiParticle final : public UiSimpleParticle {
public:
    bool playOnAwake = true;
    eng::Gradient startColor; // sampled at a random position per quad
    EmitFrom emitFrom = EmitFrom::Volume;
    eng::Vector2 insideScale{0.5f, 0.5f};
    eng::Vector2 outsideScale{1.5f, 1.5f};
    float rateOverTime = 10;          // per second; <= 0 only bursts
    std::vector<eng::Vector3> bursts; // see BurstCounter

    void Start() override;
    void Update() override;

    void Play();
    void Stop(bool clearAll);
    bool IsPlaying() const { return playing_; }
    void SetIsPlaying(bool playing);

    template <class V>
    void VisitFields(V& v) {
        VisitAll(*this, v);
    }
    template <class V>
    void VisitFields(V& v) const {
        VisitAll(*this, v);
    }

private:
    void Emit();
    template <class Self, class V>
    static void VisitAll(Self& self, V& v) {
        VisitSimple(self, v);
        v("playOnAwake", self.playOnAwake);
        v("startColor", self.startColor);
        v("emitFrom", self.emitFrom);
        v("insideScale", self.insideScale);
        v("outsideScale", self.outsideScale);
        v("rateOverTime", self.rateOverTime);
        v("bursts", self.bursts);
    }

    bool playing_ = false;
    UnscaledStopwatch rateTimer_;
    BurstCounter burst_;
};

} // namespace Torvik
