/*
 * Simulates particle quads and turns them into canvas vertices. Add puts a quad in the shared
 * quads list, Update ages, moves and removes quads, and PopulateMesh passes the survivors to
 * BuildQuads. Changes to the list mark the vertices dirty so that the mesh is rebuilt. UiParticle
 * feeds the same list through Emit while playing, then runs the base Update, playing or not.
 */
#include "widgets/ui_simple_particle.h"

#include "framework/helpers/math_ex.h"
#include "platform/core/time.h"
#include "platform/math/random.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace Torvik {

// --- UiSimpleParticle ---

eng::AnimationCurve UiSimpleParticle::SizeCurve() {
    eng::AnimationCurve c;
    c.AddKey(0, 0);
    c.AddKey(0.5f, 1);
    c.AddKey(1, 0);
    return c;
}

// Ping-pong wrapping matters when velocityOverLife leaves 0..1: a travelled fraction of 1.2 reads
// the curve at 0.8.
eng::AnimationCurve UiSimpleParticle::NoiseCurve() {
    eng::AnimationCurve c = eng::AnimationCurve::Linear(0, 0, 1, 1);
    c.preWrapMode = eng::WrapMode::PingPong;
    c.postWrapMode = eng::WrapMode::PingPong;
    return c;
}

void UiSimpleParticle::Update() {
    if (quads.empty()) {
        return;
    }
    const float dt = eng::Time::UnscaledDeltaTime();
    const float scaledDt = eng::Time::DeltaTime();
    const eng::Canvas* canvas = Canvas();
    const float scaleFactor = canvas != nullptr && canvas->ScaleFactor() > 0 ? canvas->ScaleFactor() : 1.0f;
    // A canvas scale factor of 2 gives s = 50; a missing canvas or non-positive factor counts as
    // 1.
    const float s = 100 / scaleFactor;
    const std::size_t stopped = KeepAlive(quads, [&](Quad& q) {
        q.age += dt / q.lifetime;
        // An age of exactly 1 survives, matching the range BuildQuads draws.
        if (q.age > 1) {
            return false;
        }
        // Drift accumulates in the end point, so it shows only in proportion to v: none at v = 0,
        // all of it at v = 1.
        q.end.y += s * gravityOverLife.Evaluate(q.age) * scaledDt;
        q.end.x += s * windOverLife.Evaluate(q.age) * scaledDt;
        const float v = velocityOverLife.Evaluate(q.age);
        // Unclamped, so a velocity curve above 1 overshoots the end. With the default noise curve,
        // noise -0.5, s 100 and v 0.5 shift the quad by -25 along right.
        q.position =
            eng::Vector3::LerpUnclamped(q.start, q.end, v) + q.right * (q.noise * s * noiseOverLife.Evaluate(v));
        return true;
    });
    SetVerticesDirty();
    // Reported after the pass over quads, so a handler calling Add or Clear cannot disturb it.
    ReportRemoved(stopped, quads, OnQuadStop, OnParticleStop);
}

void UiSimpleParticle::Add(eng::Vector3 startPoint) {
    Add(startPoint, {}, eng::Color::White(), 1);
}

void UiSimpleParticle::Add(eng::Vector3 startPoint, eng::Vector3 endPoint, eng::Color quadColor, float quadSize) {
    eng::Random& random = eng::Random::Global();
    Quad& q = quads.emplace_back();
    const float lifetime = random.Range(startLife.x, startLife.y);
    // Update divides by lifetime, so it must stay above zero.
    q.lifetime = lifetime > 0 ? lifetime : kShortestLifetime;
    q.noise = 2 * random.Value() - 1;
    q.size = random.Range(startSize.x, startSize.y) * quadSize;
    q.color = quadColor;
    q.start = startPoint;
    q.position = startPoint;
    q.end = endPoint;
    // Zero for a path of no length (Normalized() of a zero vector is zero).
    const eng::Vector2 across =
        eng::Vector2::Perpendicular({endPoint.x - startPoint.x, endPoint.y - startPoint.y}).Normalized();
    q.right = {across.x, across.y, 0};
    SetVerticesDirty();
}

void UiSimpleParticle::Clear() {
    quads.clear();
    SetVerticesDirty();
}

void UiSimpleParticle::BuildQuads(const eng::Rect& rect, const eng::Rect& textureRect, eng::Color color,
                                  std::vector<eng::UiVertex>& out) const {
    const eng::Vector2 half = HalfExtents(rect);
    for (const Quad& q : quads) {
        if (q.age < 0 || q.age > 1) {
            continue;
        }
        const float s = q.size * sizeOverLife.Evaluate(q.age);
        const eng::Color c = colorOverLife.Evaluate(q.age) * q.color * color;
        AddParticleQuad(out, q.position, half * s, rotateOverLife.Evaluate(q.age) * 360, textureRect, c);
    }
}

void UiSimpleParticle::PopulateMesh(std::vector<eng::UiVertex>& out) {
    eng::RectTransform* rt = RectTransform();
    if (rt == nullptr) {
        return;
    }
    BuildQuads(rt->Rect(), TextureRect(), DrawColor(), out);
}

// --- UiParticle ---

void UiParticle::Start() {
    if (playOnAwake) {
        Play();
    }
}

void UiParticle::Play() {
    rateTimer_.Restart();
    burst_.Restart();
    playing_ = true;
}

// Without clearAll, live quads finish their course because Update keeps ageing them.
void UiParticle::Stop(bool clearAll) {
    playing_ = false;
    if (clearAll) {
        Clear();
    }
}

void UiParticle::SetIsPlaying(bool playing) {
    if (playing) {
        Play();
    } else {
        Stop(false);
    }
}

void UiParticle::Update() {
    if (playing_) {
        // A non-positive rate gives interval 0, which fails the test below. Otherwise an Update
        // makes at most one rate emission, however long the frame.
        const float interval = rateOverTime > 0 ? 1 / rateOverTime : 0;
        if (interval > kTinyPositive && rateTimer_.Elapsed() > interval) {
            Emit();
            rateTimer_.Restart();
        }
        for (int n = burst_.Take(bursts); n > 0; --n) {
            Emit();
        }
    }
    UiSimpleParticle::Update();
}

void UiParticle::Emit() {
    eng::Random& random = eng::Random::Global();
    const eng::RectTransform* rt = RectTransform();
    const eng::Vector2 size = rt != nullptr ? rt->Rect().Size() : eng::Vector2{};
    eng::Vector2 p{1, 1};
    if (emitFrom == EmitFrom::Eadge) {
        p = MathEx::RandomOnRectEdge(size.x, size.y);
    } else if (emitFrom == EmitFrom::Volume) {
        // Centred on the local origin: a 200 by 100 rectangle gives x in -100..100 and y in
        // -50..50. With default scales, P (80, 20) flies from (40, 10) to (120, 30).
        p = {random.Range(-size.x * 0.5f, size.x * 0.5f), random.Range(-size.y * 0.5f, size.y * 0.5f)};
    }
    const eng::Vector2 from = eng::Vector2::Scale(p, insideScale);
    const eng::Vector2 to = eng::Vector2::Scale(p, outsideScale);
    Add({from.x, from.y, 0}, {to.x, to.y, 0}, startColor.Evaluate(random.Value()), 1);
}

} // namespace Torvik
