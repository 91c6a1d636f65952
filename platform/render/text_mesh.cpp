#include "platform/render/text_mesh.h"

#include <algorithm>

#include "platform/core/scene_object.h"

namespace eng {

Vector2 TextMesh::Size() {
    Font* f = font ? font.get() : Font::Default().get();
    return f != nullptr ? f->Measure(text, characterSize, lineSpacing) : Vector2::Zero();
}

void TextMesh::Collect(DrawCollector& out) {
    Font* f = font ? font.get() : Font::Default().get();
    if (f == nullptr || text.empty()) {
        return;
    }
    TextLayoutSettings s;
    s.fontSize = characterSize;
    s.lineSpacing = lineSpacing;
    s.alignH = alignment;
    Vector2 extent = f->Measure(text, characterSize, lineSpacing);
    s.boxSize = extent;
    // Rasterise at roughly the size the text covers on screen.
    float dist = (Transform().Position() - out.View().position).Magnitude();
    float pixelsPerUnit = out.View().targetSize.y / (2.0f * 0.577f * std::max(dist, 0.1f));
    s.pixelScale = std::clamp(pixelsPerUnit, 8.0f, 256.0f / std::max(characterSize, 1e-3f));
    TextLayout layout = f->Layout(text, s);
    Vector2 origin{0, 0};
    switch (anchor) {
    case TextMeshAnchor::UpperLeft:
        origin = {0, extent.y};
        break;
    case TextMeshAnchor::UpperCenter:
        origin = {extent.x * 0.5f, extent.y};
        break;
    case TextMeshAnchor::MiddleCenter:
        origin = {extent.x * 0.5f, extent.y * 0.5f};
        break;
    case TextMeshAnchor::LowerCenter:
        origin = {extent.x * 0.5f, 0};
        break;
    case TextMeshAnchor::LowerLeft:
        break;
    }
    const Matrix4x4& m = Transform().LocalToWorldMatrix();
    GeometryBatch g;
    g.state.shader = ShaderKind::Transparent;
    g.state.texture = f->Atlas().get();
    g.state.alphaOnlyTexture = true;
    g.state.depthWrite = false;
    g.state.cull = false;
    Color c = color * DrawMaterial(0)->Color();
    for (const PlacedGlyph& pg : layout.glyphs) {
        const Rect& r = pg.rect;
        auto P = [&](float x, float y) { return m.MultiplyPoint3x4({x - origin.x, y - origin.y, 0}); };
        g.AddQuad({P(r.XMin(), r.YMin()), {pg.uv.XMin(), pg.uv.YMin()}, c},
                  {P(r.XMin(), r.YMax()), {pg.uv.XMin(), pg.uv.YMax()}, c},
                  {P(r.XMax(), r.YMax()), {pg.uv.XMax(), pg.uv.YMax()}, c},
                  {P(r.XMax(), r.YMin()), {pg.uv.XMax(), pg.uv.YMin()}, c});
    }
    out.AddGeometry(std::move(g), Transform().Position(), 3000 + sortingOrder);
}

} // namespace eng
