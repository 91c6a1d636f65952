#include "platform/render/line_renderer.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/core/time.h"

namespace eng {

DrawState EffectState(const Material& m) {
    DrawState s = DrawStateFor(m);
    s.depthWrite = false;
    s.cull = false;
    return s;
}

namespace {

const Material& EffectMaterial(const Renderer& r) {
    const Material* m = r.MaterialCount() > 0 ? r.DrawMaterial(0) : nullptr;
    return m != nullptr && r.MaterialCount() > 0 ? *m : *Material::Default(ShaderKind::Transparent);
}

} // namespace

void AppendRibbon(GeometryBatch& g, const std::vector<RibbonPoint>& pts, Vector3 eye) {
    if (pts.size() < 2) {
        return;
    }
    const auto base = static_cast<std::uint32_t>(g.vertices.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // Tangent from the neighbours; the ribbon's side is perpendicular to it and to the view.
        Vector3 prev = pts[i > 0 ? i - 1 : i].position;
        Vector3 next = pts[i + 1 < pts.size() ? i + 1 : i].position;
        Vector3 tangent = next - prev;
        Vector3 side = Vector3::Cross(tangent, eye - pts[i].position).Normalized();
        if (side.SqrMagnitude() == 0) {
            side = Vector3::Cross(tangent, Vector3::Up()).Normalized();
        }
        side *= pts[i].width * 0.5f;
        g.vertices.push_back({pts[i].position - side, {pts[i].u, 0}, pts[i].color});
        g.vertices.push_back({pts[i].position + side, {pts[i].u, 1}, pts[i].color});
    }
    for (std::uint32_t i = 0; i + 1 < pts.size(); ++i) {
        std::uint32_t a = base + i * 2;
        g.indices.insert(g.indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
}

void LineRenderer::SetPosition(int i, Vector3 p) {
    if (i >= 0 && i < PositionCount()) {
        positions[static_cast<std::size_t>(i)] = p;
    }
}

Vector3 LineRenderer::GetPosition(int i) const {
    return i >= 0 && i < PositionCount() ? positions[static_cast<std::size_t>(i)] : Vector3::Zero();
}

void LineRenderer::Collect(DrawCollector& out) {
    if (positions.size() < 2) {
        return;
    }
    std::vector<RibbonPoint> pts;
    const std::size_t n = positions.size() + (loop ? 1 : 0);
    pts.reserve(n);
    const Matrix4x4& m = Transform().LocalToWorldMatrix();
    Vector3 center = Vector3::Zero();
    for (std::size_t i = 0; i < n; ++i) {
        Vector3 p = positions[i % positions.size()];
        if (!useWorldSpace) {
            p = m.MultiplyPoint3x4(p);
        }
        float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0;
        pts.push_back({p, startWidth + (endWidth - startWidth) * t, Color::LerpUnclamped(startColor, endColor, t), t});
        center += p;
    }
    const eng::Material& mat = EffectMaterial(*this);
    GeometryBatch g;
    g.state = EffectState(mat);
    Color tint = mat.Color();
    AppendRibbon(g, pts, out.View().position);
    for (auto& v : g.vertices) {
        v.color = v.color * tint;
    }
    out.AddGeometry(std::move(g), center / static_cast<float>(n), mat.RenderQueue() + sortingOrder);
}

void TrailRenderer::LateUpdate() {
    const double now = Time::GetTime();
    while (!points_.empty() && now - points_.front().born > time) {
        points_.pop_front();
    }
    if (!emitting) {
        return;
    }
    Vector3 p = Transform().Position();
    if (points_.empty() || Vector3::Distance(points_.back().position, p) >= minVertexDistance) {
        points_.push_back({p, now});
    }
}

void TrailRenderer::Collect(DrawCollector& out) {
    if (points_.empty()) {
        return;
    }
    const double now = Time::GetTime();
    std::vector<RibbonPoint> pts;
    pts.reserve(points_.size() + 1);
    // Oldest first; the head follows the object between recorded points.
    for (const Point& p : points_) {
        float age = time > 0 ? static_cast<float>((now - p.born) / time) : 1.0f;
        float t = std::clamp(age, 0.0f, 1.0f);
        pts.push_back({p.position, startWidth + (endWidth - startWidth) * t, Color::Lerp(startColor, endColor, t), 0});
    }
    if (emitting) {
        pts.push_back({Transform().Position(), startWidth, startColor, 0});
    }
    for (std::size_t i = 0; i < pts.size(); ++i) {
        pts[i].u = pts.size() > 1 ? static_cast<float>(i) / static_cast<float>(pts.size() - 1) : 0;
    }
    const eng::Material& mat = EffectMaterial(*this);
    GeometryBatch g;
    g.state = EffectState(mat);
    AppendRibbon(g, pts, out.View().position);
    for (auto& v : g.vertices) {
        v.color = v.color * mat.Color();
    }
    out.AddGeometry(std::move(g), Transform().Position(), mat.RenderQueue() + sortingOrder);
}

} // namespace eng
