#pragma once
// Ribbons through points, facing the camera: laser beams, aim lines, debug paths (LineRenderer), and
// the fading ribbon an object leaves behind as it moves (TrailRenderer). Both draw with their first
// material (the unlit alpha-blended default when none is set); u runs 0..1 along the ribbon.

#include <deque>
#include <vector>

#include "platform/data/math_json.h"
#include "platform/render/renderer.h"

namespace eng {

class LineRenderer final : public Renderer {
public:
    // Points in world space, or in this object's space when useWorldSpace is off.
    std::vector<Vector3> positions;
    bool useWorldSpace = true;
    bool loop = false;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor = Color::White();
    Color endColor = Color::White();
    ENG_FIELDS(positions, useWorldSpace, loop, startWidth, endWidth, startColor, endColor)

    int PositionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int n) { positions.resize(static_cast<std::size_t>(std::max(n, 0))); }
    void SetPosition(int i, Vector3 p);
    Vector3 GetPosition(int i) const;

    void Collect(DrawCollector& out) override;
};

class TrailRenderer final : public Renderer {
public:
    // Seconds a point stays.
    float time = 0.5f;
    // A new point is added once the object moved this far from the last one.
    float minVertexDistance = 0.1f;
    float startWidth = 0.2f; // at the object
    float endWidth = 0.0f;   // at the oldest point
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};
    bool emitting = true;
    ENG_FIELDS(time, minVertexDistance, startWidth, endWidth, startColor, endColor, emitting)

    void LateUpdate() override;
    void Collect(DrawCollector& out) override;
    void Clear() { points_.clear(); }
    int PositionCount() const { return static_cast<int>(points_.size()); }

private:
    struct Point {
        Vector3 position;
        double born;
    };
    std::deque<Point> points_;
};

// Appends a camera-facing ribbon through `points` (width and colour interpolated by the parameter
// along it) to `g`. Shared by lines, trails and particles' stretched modes.
struct RibbonPoint {
    Vector3 position;
    float width;
    Color color;
    float u;
};
void AppendRibbon(GeometryBatch& g, const std::vector<RibbonPoint>& points, Vector3 eye);
DrawState EffectState(const Material& m);

} // namespace eng
